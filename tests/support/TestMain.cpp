// The main of every test executable. Before each test it installs a scripted dialog provider
// that answers "no dialog could be shown", so that a test that forgets to script its dialogs
// gets the default answer instead of a real dialog waiting on the test display.
#include <gtest/gtest.h>

#include "AM_DialogProvider.h"

namespace {

class NoRealDialogs : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    mProvider = std::make_unique<AM_Platform::ScriptedDialogProvider>();
    AM_Platform::installDialogProvider(mProvider.get());
  }
  void OnTestEnd(const testing::TestInfo&) override {
    AM_Platform::installDialogProvider(nullptr);
    mProvider.reset();
  }

 private:
  std::unique_ptr<AM_Platform::ScriptedDialogProvider> mProvider;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new NoRealDialogs);
  return RUN_ALL_TESTS();
}
