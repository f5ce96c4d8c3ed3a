// A sound-set drag that replaces the receiver of a running install: the job runs to its end on
// its worker, its context is finished once on the editor's thread (the library ready again,
// the lists told once), new drags answer "operation in progress" until then, and the editor of
// the replaced receiver is left alone. Also run under ThreadSanitizer.
#include "../ArchiveReceiverBench.h"
#include "AM_Sqlite.h"

namespace archive_receiver_hand_over_test_cpp {
namespace {

namespace fs = std::filesystem;

// Takes the library database's write lock on a connection of its own the moment an install
// marks the library busy. That happens inside the drop, before the install's worker starts, so
// the worker copies its files and then waits at its library step (which needs the write lock)
// until release: the job runs on, however fast or slow each thread is. The worker waits for
// another writer up to the library's worker busy time (10 s), the only bound left.
class WriteLockAtInstallStart : public trx_test::RecordingList {
 public:
  explicit WriteLockAtInstallStart(fs::path database) : mDatabase(std::move(database)) {}

  bool held() const { return mWriter != nullptr; }
  const std::string& error() const { return mError; }
  // Closing the connection rolls its transaction back; nothing here can throw.
  void release() { mWriter.reset(); }

 protected:
  void record(AM_Presets::Database* db, std::string call) override {
    const bool busy = call == "state " + std::to_string(AM_Presets::kStatusWalking);
    RecordingList::record(db, std::move(call));
    if (!busy || mTaken) return;
    mTaken = true;
    try {
      AM_Sqlite::Database writer = AM_Sqlite::openDatabase(mDatabase);
      AM_Sqlite::setBusyTimeout(writer, 10000);
      AM_Sqlite::exec(writer, "BEGIN IMMEDIATE;");
      mWriter = std::move(writer);
    } catch (const std::exception& e) {  // thrown here it would end the drop instead
      mError = e.what();
    }
  }

 private:
  fs::path mDatabase;
  AM_Sqlite::Database mWriter;
  bool mTaken = false;
  std::string mError;
};

class ArchiveReceiverHandOverTest : public trx_test::ArchiveReceiverBench {
 protected:
  ArchiveReceiverHandOverTest() { mLibrary->addListener(&libraryLock, *bench.viewMan); }
  // Let go before the bench waits for the left job to end.
  ~ArchiveReceiverHandOverTest() override {
    libraryLock.release();
    mLibrary->removeListener(&libraryLock);
  }

  WriteLockAtInstallStart libraryLock{databasePath()};
};

TEST_F(ArchiveReceiverHandOverTest, ASecondDragLetsTheRunningInstallFinishOnce) {
  std::vector<std::pair<std::string, std::string>> presets;
  for (int i = 0; i < 300; ++i)
    presets.emplace_back("Presets/Trommelux/Big/P" + std::to_string(i) + ".qvp", "Author: Set\n");
  const fs::path big = soundSetFolder("Big", presets);
  const fs::path next = soundSetArchive("Next", {{"Presets/Trommelux/Next/A.qvp", "a"}});

  AM_DragDrop::Session first = session({{AM_Clipboard::kFolder, {big}}});
  bench.viewMan->chooseDropReceiver(first);
  ASSERT_NE(bench.viewMan->dragDrop(first), nullptr);
  ASSERT_TRUE(libraryLock.held()) << "the library was not marked busy: " << libraryLock.error();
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
  libraryLock.release();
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
