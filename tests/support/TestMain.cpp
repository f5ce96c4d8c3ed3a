// The main of every test executable. Before each test it installs a scripted dialog provider
// that answers "no dialog could be shown", so that a test that forgets to script its dialogs
// gets the default answer instead of a real dialog waiting on the test display.
// The whole run gets a home folder of its own: preferences and key-store values a test writes
// stay out of the user's home, where other test processes (another suite, a second clone's
// run on the machine) and later runs would read them and change their outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "AM_DialogProvider.h"
#include "TempHome.h"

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
  // An X server that asks for a cookie still finds the user's.
  const char* home = std::getenv("HOME");
  if (home && *home && !std::getenv("XAUTHORITY")) {
    const std::filesystem::path cookie = std::filesystem::path(home) / ".Xauthority";
    std::error_code ec;
    if (std::filesystem::exists(cookie, ec)) ::setenv("XAUTHORITY", cookie.c_str(), 1);
  }
  const trx_test::TempHome privateHome;
  return RUN_ALL_TESTS();
}
