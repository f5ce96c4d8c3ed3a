// The host side leaves the preset of a restored state from a thread of its own; the list applies
// it on the editor's timer. A real second thread writes while the editor thread ticks: every
// preset is applied at most once, never an older one after a newer one, and the last one wins.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AM_Object.h"
#include "AM_RootView.h"
#include "EditorBench.h"
#include "ModulePresetList.h"

namespace pending_preset_test_cpp {
namespace {

// The preset names the list shows (message 63), in order.
class ShownNames : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t, void* data) override {
    if (code == PresetListMessage::kPresetName && data)
      names.emplace_back(static_cast<const char*>(data));
  }
  std::vector<std::string> names;
};

class PendingPresetTest : public ::testing::Test {
 protected:
  PendingPresetTest() : list(*bench.viewMan, "Trommelux", "Presets", "main", 0) {
    list.createRootFolder();
    shown.setHost(bench.rootView()->host());
  }
  ~PendingPresetTest() override { shown.setHost(nullptr); }

  trx_test::EditorBench<> bench{{.product = "TrxPendingPreset", .module = "PCore"}};
  ModulePresetList list;
  ShownNames shown;
};

TEST_F(PendingPresetTest, TwoWritesBeforeATickApplyTheSecondOnce) {
  std::thread host([this] {
    list.setPendingPreset("First", ".qvp");
    list.setPendingPreset("Second", ".qvp");
  });
  host.join();
  list.onTimer();
  list.onTimer();
  EXPECT_EQ(shown.names, (std::vector<std::string>{"Second"}));
  EXPECT_EQ(list.currentExtension(), ".qvp");
}

TEST_F(PendingPresetTest, WritesDuringTicksAreAppliedOnceEachInOrder) {
  constexpr int kWrites = 20000;
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; i < kWrites; ++i) {
      list.setPendingPreset(std::to_string(i), ".qvp");
      if (i % 64 == 0) std::this_thread::yield();
    }
    done = true;
  });
  while (!done) list.onTimer();
  host.join();
  list.onTimer();

  ASSERT_FALSE(shown.names.empty());
  EXPECT_EQ(shown.names.back(), std::to_string(kWrites - 1));
  int previous = -1;
  for (const std::string& name : shown.names) {
    const int index = std::stoi(name);
    ASSERT_GT(index, previous) << "applied again or out of order";
    previous = index;
  }
}

}  // namespace
}  // namespace pending_preset_test_cpp
