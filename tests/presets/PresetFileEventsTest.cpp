// A preset library following the disk between scans: scripts of file-system events told to the
// library (as an observer would, in batches) and what they do to the rows and the preset lists;
// events while a scan runs; a library owned elsewhere; the files of a sound-set install applied
// in one transaction; and the inotify observer on real folders end to end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AM_FolderWatcher.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFile = AM_FilesystemObserver::kFile;
constexpr int kFolder = AM_FilesystemObserver::kFolder;

class PresetFileEventsTest : public trx_test::LibraryTest {
 protected:
  void SetUp() override {
    writePreset(local() / "Bass" / "Deep.qvp", "Author:\n'Ann'\n\nCharacter:\n'Warm'\n");
    setUpLibrary();
    // The rows of deleted files go at the end of their batch here; the wait for a file to come
    // back has tests of its own.
    library().setFileRemovalDelay(0);
    handle()->addListener(&mList, mTimer);
    mList.calls.clear();
  }
  void TearDown() override { handle()->removeListener(&mList); }

  // One batch of events, as an observer tells them.
  template <class Events>
  std::vector<std::string> batch(Events&& events, bool inconclusive = false) {
    mList.calls.clear();
    library().beginEvents();
    events();
    library().endEvents(inconclusive);
    return mList.calls;
  }
  std::string rows() const {
    return mainShell("SELECT presetID, name, path, author FROM presets ORDER BY presetID;");
  }
  std::int64_t idOf(const std::string& name) const {
    return outside("SELECT presetID FROM presets WHERE name='" + name + "';");
  }
  // Ticks the timer until the condition holds (or fails the test after 20 seconds).
  template <class Condition>
  void tickUntil(Condition&& condition, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << what;
      mTimer.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  trx_test::RecordingList mList;
  AM_TimerLoop mTimer;
};

using Calls = std::vector<std::string>;

TEST_F(PresetFileEventsTest, APresetCopiedInTwiceIsAddedOnceAndOtherFilesAreIgnored) {
  const fs::path copy = writePreset(local() / "Bass" / "Copy.qvp", "Author:\n'Bo'\n");
  std::ofstream(local() / "Bass" / "readme.txt") << "#AM=Trommelux\n#cm=main\n";
  const fs::path module = local() / "Bass" / "Lfo.qvp";
  std::ofstream(module) << "/*@Meta\n\n*/\n#AM=Trommelux\n#cm=LFO\n";

  EXPECT_EQ(batch([&] { library().created(copy, kFile); }), (Calls{"presets", "contents"}));
  EXPECT_EQ(batch([&] { library().created(copy, kFile); }), Calls{"presets"})
      << "its row exists: read again (a file replaced by a safe save), not added";
  EXPECT_EQ(batch([&] {
              library().created(local() / "Bass" / "readme.txt", kFile);
              library().created(module, kFile);
              library().created(copy, 7);
            }),
            Calls{})
      << "a text file, a module preset and an unknown kind change nothing";
  EXPECT_EQ(rows(), "0|Deep|\\Local\\Bass|Ann\n1|Copy|\\Local\\Bass|Bo\n");
}

TEST_F(PresetFileEventsTest, RenamedMovedRewrittenAndRemovedFilesKeepOrLoseTheirRows) {
  const std::int64_t deep = idOf("Deep");
  library().replaceTagInRange(deep, 3);
  fs::rename(local() / "Bass" / "Deep.qvp", local() / "Bass" / "Dark.qvp");
  EXPECT_EQ(batch([&] {
              library().nameChanged(local() / "Bass" / "Deep.qvp", local() / "Bass" / "Dark.qvp",
                                    kFile);
            }),
            (Calls{"presets", "contents"}));
  EXPECT_EQ(idOf("Dark"), deep);

  fs::create_directories(user() / "Keep");
  fs::rename(local() / "Bass" / "Dark.qvp", user() / "Keep" / "Dark.qvp");
  batch(
      [&] { library().moved(local() / "Bass" / "Dark.qvp", user() / "Keep" / "Dark.qvp", kFile); });
  writePreset(user() / "Keep" / "Dark.qvp", "Author:\n'Cy'\n\nCharacter:\n'Bright'\n");
  batch([&] { library().modified(user() / "Keep" / "Dark.qvp", kFile); });
  EXPECT_EQ(rows(), "0|Dark|\\User\\Keep|Cy\n");
  EXPECT_EQ(mainShell("SELECT tagID FROM tagMap ORDER BY tagID;"), "3\n60001\n")
      << "the mark stays, the tags are read again";

  EXPECT_EQ(batch([&] { library().removed(local() / "Bass" / "Never.qvp", kFile); }),
            (Calls{"presets", "contents"}))
      << "a file that was not in the library still tells the lists";
  fs::remove(user() / "Keep" / "Dark.qvp");
  batch([&] { library().removed(user() / "Keep" / "Dark.qvp", kFile); });
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(mainShell("SELECT count(*) FROM tagMap;"), "0\n");
}

TEST_F(PresetFileEventsTest, FoldersMadeRenamedAndRemovedRebuildTheTreeAndTheRows) {
  writePreset(local() / "Pads" / "Air.qvp", "Author:\n'Di'\n");
  EXPECT_EQ(batch([&] { library().created(local() / "Pads", kFolder); }),
            (Calls{"folders true", "state 2"}))
      << "the folder cache rebuilt, then an add-mode scan";
  EXPECT_TRUE(library().dirCacheContains(local() / "Pads")) << "the folder cache was rebuilt";
  waitForScan();
  EXPECT_EQ(idOf("Air"), 1) << "the add-mode scan read the new folder";

  fs::rename(local() / "Pads", local() / "Airy");
  EXPECT_EQ(batch([&] { library().nameChanged(local() / "Pads", local() / "Airy", kFolder); }),
            Calls{"folders true"});
  EXPECT_EQ(mainShell("SELECT path FROM presets WHERE name='Air';"), "\\Local\\Airy\n");
  EXPECT_TRUE(library().dirCacheContains(local() / "Airy"));

  fs::remove_all(local() / "Airy");
  EXPECT_EQ(batch([&] { library().removed(local() / "Airy", kFolder); }),
            (Calls{"folders true", "contents"}));
  EXPECT_EQ(rows(), "0|Deep|\\Local\\Bass|Ann\n");
  EXPECT_FALSE(library().dirCacheContains(local() / "Airy"));
}

// Events were lost (the system's queue overflowed): the folders are walked again and a rebuild
// scan reads every file, so files whose events were lost are not missing afterwards.
TEST_F(PresetFileEventsTest, InconclusiveBatchRebuildsTheFoldersAndRescans) {
  fs::create_directories(local() / "Later");
  const fs::path file = writePreset(local() / "Later" / "X.qvp", "");
  const fs::path lost = writePreset(local() / "Later" / "Lost.qvp", "");
  trx_test::LogCapture log;
  EXPECT_EQ(batch([&] { library().created(file, kFile); }, true), Calls{"state 2"});
  EXPECT_TRUE(log.contains("NOTE: Encountered inconclusive filesystem event, rescan is required."));
  EXPECT_TRUE(library().dirCacheContains(local() / "Later"));
  waitForScan();
  EXPECT_EQ(mainShell("SELECT name FROM presets ORDER BY name;"), "Deep\nLost\nX\n");
}

// Events while a scan runs are not applied: each logs that it was blocked, the batch's end says
// the changes wait, and a rebuild scan reads them once the library is ready again.
TEST_F(PresetFileEventsTest, EventsDuringAScanWaitForARebuildScan) {
  ASSERT_TRUE(library().startRescan(false, true, 1));  // held a minute in its slow-scan wait
  const fs::path file = writePreset(local() / "Late.qvp", "");
  trx_test::LogCapture log;
  batch([&] {
    library().created(file, kFile);
    library().removed(local() / "Bass" / "Deep.qvp", kFile);
    library().modified(file, kFile);
    library().nameChanged(file, local() / "Later.qvp", kFile);
    library().moved(file, user() / "Late.qvp", kFile);
  });
  for (const std::string& line :
       {"-creation of '" + file.string() + "' blocked.",
        "-removal of '" + (local() / "Bass" / "Deep.qvp").string() + "' blocked.",
        "-modification of '" + file.string() + "' blocked.",
        "-renaming of '" + file.string() + "' to '" + (local() / "Later.qvp").string() +
            "' blocked.",
        "-moving of '" + file.string() + "' to '" + (user() / "Late.qvp").string() + "' blocked.",
        std::string("NOTE: file system changes blocked by database scan.")})
    EXPECT_TRUE(log.contains(line)) << line;
  EXPECT_TRUE(library().rescanPending());
  EXPECT_EQ(idOf("Deep"), 0) << "nothing was applied";

  library().abortScanAndWait();
  mList.calls.clear();
  tickUntil([&] { return !library().rescanPending(); }, "the rebuild scan starts");
  EXPECT_EQ(mList.count("folders true"), 1u);
  waitForScan();
  EXPECT_EQ(mainShell("SELECT name FROM presets ORDER BY presetID;"), "Deep\nLate\n");
}

TEST_F(PresetFileEventsTest, ALibraryOwnedByAnotherProcessIgnoresEvents) {
  AM_Presets::Database other(databasePath());
  other.addRoot("\\Local", local());
  other.impl().setUp(tagList(), nksMap(), false, false, false);
  ASSERT_FALSE(other.impl().holdsLock());
  const fs::path file = writePreset(local() / "New.qvp", "");
  trx_test::LogCapture log;
  other.impl().beginEvents();
  other.impl().created(file, kFile);
  other.impl().removed(local() / "Bass" / "Deep.qvp", kFile);
  other.impl().endEvents(false);
  EXPECT_EQ(rows(), "0|Deep|\\Local\\Bass|Ann\n");
  EXPECT_EQ(log.text(), "");
}

// An install with two changed files (one of them not in the library) and three new ones.
TEST_F(PresetFileEventsTest, AppliedInstallReportsProgressPerFileAndKeepsMarks) {
  library().replaceTagInRange(idOf("Deep"), 2);
  writePreset(local() / "Bass" / "Deep.qvp", "Author:\n'New'\n");
  const std::vector<fs::path> changed{local() / "Bass" / "Deep.qvp", local() / "Bass" / "Not.qvp"};
  std::vector<fs::path> added;
  for (const char* name : {"One", "Two", "Three"})
    added.push_back(writePreset(local() / "Set" / (std::string(name) + ".qvp"), ""));
  std::vector<std::pair<int, int>> progress;
  library().applyFileChanges(changed, added,
                             [&](int last, int current) { progress.emplace_back(last, current); });
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{4, 0}, {4, 1}, {4, 2}, {4, 3}}));
  EXPECT_EQ(rows(),
            "0|Deep|\\Local\\Bass|New\n1|One|\\Local\\Set|\n2|Two|\\Local\\Set|\n"
            "3|Three|\\Local\\Set|\n");
  EXPECT_EQ(mainShell("SELECT presetID, tagID FROM tagMap ORDER BY presetID, tagID;"), "0|2\n");
}

// A write of the install is refused half way (a trigger on the preset rows). Expected: nothing of
// the call stays, the failure is logged, and the library goes on.
TEST_F(PresetFileEventsTest, InstallThatFailsHalfWayRollsBackEverything) {
  const std::string before = rows();
  writePreset(local() / "Bass" / "Deep.qvp", "Author:\n'Changed'\n");
  outsideExec(
      "CREATE TRIGGER refuse BEFORE INSERT ON presets WHEN NEW.name = 'Two' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END;");
  const std::vector<fs::path> added{writePreset(local() / "One.qvp", ""),
                                    writePreset(local() / "Two.qvp", "")};
  trx_test::LogCapture log;
  int calls = 0;
  library().applyFileChanges({local() / "Bass" / "Deep.qvp"}, added, [&](int, int) { ++calls; });
  EXPECT_TRUE(log.contains("could not rescan presets, error: the row of '" +
                           (local() / "Two.qvp").string() + "' could not be written"))
      << log.text();
  EXPECT_EQ(calls, 2) << "the changed file and the first new one were done before the failure";
  EXPECT_EQ(rows(), before);
  library().addTag(idOf("Deep"), 60001);
  EXPECT_EQ(mainShell("SELECT count(*) FROM tagMap WHERE tagID=60001;"), "1\n")
      << "the connection is out of the transaction";
}

// The observer the set-up attaches with "Scan On Startup" on, on real folders: files a user
// copies, renames and deletes with a file manager, and a folder copied in with its presets.
TEST_F(PresetFileEventsTest, WatchedFoldersFollowAFileManager) {
  handle()->removeListener(&mList);
  closeLibrary();
  setUpLibrary(true);
  ASSERT_TRUE(library().hasFilesystemObserver());
  handle()->addListener(&mList, mTimer);
  tickUntil([&] { return library().watchedFolderCount() == 3; }, "Local, Local/Bass and User");

  writePreset(local() / "Bass" / "Copied.qvp", "Author:\n'Ed'\n");
  tickUntil([&] { return outside("SELECT count(*) FROM presets WHERE name='Copied';") == 1; },
            "the copied preset is added");
  const std::int64_t id = idOf("Copied");
  fs::rename(local() / "Bass" / "Copied.qvp", local() / "Bass" / "Renamed.qvp");
  tickUntil([&] { return outside("SELECT count(*) FROM presets WHERE name='Renamed';") == 1; },
            "the renamed preset keeps its row");
  EXPECT_EQ(idOf("Renamed"), id);

  const fs::path elsewhere = folder() / "Elsewhere";
  writePreset(elsewhere / "Folder" / "Inner.qvp", "");
  fs::rename(elsewhere / "Folder", user() / "Folder");
  tickUntil([&] { return outside("SELECT count(*) FROM presets WHERE name='Inner';") == 1; },
            "a folder moved in is read by an add-mode scan");
  waitForScan();
  tickUntil([&] { return library().watchedFolderCount() == 4; }, "and watched from then on");

  mList.calls.clear();
  fs::remove(local() / "Bass" / "Renamed.qvp");
  tickUntil([&] { return outside("SELECT count(*) FROM presets WHERE name='Renamed';") == 0; },
            "the deleted preset's row goes");
  EXPECT_EQ(mList.calls, (Calls{"presets", "contents"}));
}

}  // namespace
