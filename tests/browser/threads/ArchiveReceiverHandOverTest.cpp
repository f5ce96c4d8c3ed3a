// A sound-set drag that replaces the receiver of a running install: the job runs to its end on
// its worker, its context is finished once on the editor's thread (the library ready again,
// the lists told once), new drags answer "operation in progress" until then, and the editor of
// the replaced receiver is left alone. Also run under ThreadSanitizer.
#include "../ArchiveReceiverBench.h"

namespace archive_receiver_hand_over_test_cpp {
namespace {

namespace fs = std::filesystem;

class ArchiveReceiverHandOverTest : public trx_test::ArchiveReceiverBench {};

TEST_F(ArchiveReceiverHandOverTest, ASecondDragLetsTheRunningInstallFinishOnce) {
  // Large enough that the install still runs when the second drag comes.
  std::vector<std::pair<std::string, std::string>> presets;
  for (int i = 0; i < 300; ++i)
    presets.emplace_back("Presets/Trommelux/Big/P" + std::to_string(i) + ".qvp",
                         "Author: Set\n" + std::string(64 * 1024, 'x'));
  const fs::path big = soundSetFolder("Big", presets);
  const fs::path next = soundSetArchive("Next", {{"Presets/Trommelux/Next/A.qvp", "a"}});

  AM_DragDrop::Session first = session({{AM_Clipboard::kFolder, {big}}});
  bench.viewMan->chooseDropReceiver(first);
  ASSERT_NE(bench.viewMan->dragDrop(first), nullptr);
  std::shared_ptr<AM_FileArchive::ThreadContext> job = receiver()->context();
  ASSERT_TRUE(job);
  heard.lines.clear();

  AM_DragDrop::Session second = session({{AM_Clipboard::kSoundSet, {next}}});
  bench.viewMan->chooseDropReceiver(second);
  ASSERT_NE(receiver(), nullptr);
  EXPECT_FALSE(bench.viewMan->isArchiveOperationRunning()) << "the new receiver has no job";
  bench.viewMan->dragOver(second);
  if (second.response.text == "operation in progress") {
    EXPECT_EQ(second.response.kind, 0);
    mLog.clear();
    EXPECT_EQ(bench.viewMan->dragDrop(second), nullptr);
    EXPECT_TRUE(logged("ERROR: on drop blocked.")) << mLog.text();
  } else {
    ADD_FAILURE() << "the install ended before the second drag: " << second.response.text;
  }
  job.reset();

  // The editor ticks on: the left job ends, is finished once, and the library is ready again.
  tickUntil([&] {
    return AM_FileArchive::JobService::reapAbandoned() == 0 &&
           library().publishedStatus() == AM_Presets::kStatusReady && !library().scanRunning();
  });
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
  EXPECT_EQ(heard.count("198 0"), 1u) << "the lists were told once";
  EXPECT_TRUE(fs::exists(user / "Big/P299.qvp"));
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name GLOB 'P*';"), 300);
  EXPECT_TRUE(dialogs.messages().empty()) << "the replaced receiver shows nothing";

  // Now the waiting drag can be dropped.
  bench.viewMan->dragOver(second);
  EXPECT_EQ(second.response.text, "install '%1'");
  ASSERT_NE(bench.viewMan->dragDrop(second), nullptr);
  tickUntilInstalled();
  EXPECT_TRUE(fs::exists(user / "Next/A.qvp"));
}

}  // namespace
}  // namespace archive_receiver_hand_over_test_cpp
