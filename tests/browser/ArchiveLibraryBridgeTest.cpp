// The preset library during a sound-set install, through the bridge the install job uses: busy
// with an update scan's flag and status while the job runs (also across the library's timer
// steps), the job's files put into the library, ready and told afterwards, also when the end
// meets another process's write lock.
#include <gtest/gtest.h>

#include "../presets/LibraryTestSupport.h"
#include "ArchiveLibraryBridge.h"
#include "OtherLibraryLock.h"

namespace archive_library_bridge_test_cpp {
namespace {

// The set-up library, heard by a recording list on a timer loop of its own, and the bridge the
// install job would use over it.
class ArchiveLibraryBridgeTest : public trx_test::LibraryTest {
 protected:
  ArchiveLibraryBridgeTest() : library(setUpLibrary()), bridge(library) {
    handle()->addListener(&list, timer);
  }
  ~ArchiveLibraryBridgeTest() override { handle()->removeListener(&list); }

  AM_Presets::Database::Impl& library;
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  ArchiveLibraryBridge bridge;
};

TEST_F(ArchiveLibraryBridgeTest, TheLibraryIsBusyDuringTheInstallAndReadyAfterIt) {
  bridge.markBusy();
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 2);
  for (int i = 0; i < 3; ++i) library.onTimer();  // the flag is ours, not another owner's
  EXPECT_EQ(library.status(), AM_Presets::kStatusWalking);
  EXPECT_EQ(library.publishedStatus(), AM_Presets::kStatusWalking);
  EXPECT_FALSE(library.startRescan(false, false, 0));  // the scanner stands aside
  EXPECT_THROW(bridge.markBusy(), std::runtime_error);

  const auto preset = writePreset(user() / "Installed" / "A.qvp", "Author: Set");
  std::vector<std::pair<int, int>> steps;
  bridge.applyFileChanges({}, {preset},
                          [&](int last, int current) { steps.emplace_back(last, current); });
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 0}}));

  list.calls.clear();
  bridge.markReady();
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
  EXPECT_EQ(library.status(), AM_Presets::kStatusReady);
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name='A';"), 1);
  EXPECT_EQ(list.count("state 6"), 1u);
  EXPECT_EQ(list.count("installed"), 1u);
  library.onTimer();
  EXPECT_EQ(library.status(), AM_Presets::kStatusReady);
  bridge.markBusy();  // ready again for the next install
  bridge.markReady();
}

TEST_F(ArchiveLibraryBridgeTest, AnEndThatMeetsAnotherWritersLockEndsOnceTheLockIsGone) {
  bridge.markBusy();
  list.calls.clear();
  // Another process holds the library's write lock for as long as the editor waits for it.
  const std::string holderOutput = trx_test::besideOtherLibraryLock(databasePath(), folder(), [&] {
    EXPECT_NO_THROW(bridge.markReady());
    library.onTimer();
    EXPECT_EQ(library.status(), AM_Presets::kStatusWalking) << "the install has not ended";
    EXPECT_EQ(list.count("installed"), 0u);
  });
  EXPECT_EQ(holderOutput, "released\n");
  library.onTimer();
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
  EXPECT_EQ(library.status(), AM_Presets::kStatusReady);
  EXPECT_EQ(library.publishedStatus(), AM_Presets::kStatusReady);
  EXPECT_EQ(list.count("installed"), 1u);
  library.onTimer();
  EXPECT_EQ(library.status(), AM_Presets::kStatusReady) << "not taken for another owner's scan";
  EXPECT_EQ(list.count("installed"), 1u);
}

}  // namespace
}  // namespace archive_library_bridge_test_cpp
