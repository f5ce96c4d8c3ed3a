// A preset library following the disk between scans: scripts of file-system events told to the
// library (as an observer would, in batches) and what they do to the rows and the preset lists;
// events while a scan runs; a library owned elsewhere; the files of a sound-set install applied
// in one transaction; and the inotify observer on real folders end to end.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "AM_FolderWatcher.h"
#include "AM_MetaCommentRewrite.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "PresetMetaData.h"
#include "RunCommand.h"

namespace preset_file_events_test_cpp {
namespace {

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
  // Ticks the timer until the condition holds (or fails the test after kLibraryWait).
  template <class Condition>
  void tickUntil(Condition&& condition, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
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

// Events were lost (the system's queue overflowed): a rebuild scan walks the folders and reads
// every file, so files whose events were lost are not missing afterwards.
TEST_F(PresetFileEventsTest, InconclusiveBatchRebuildsTheFoldersAndRescans) {
  fs::create_directories(local() / "Later");
  const fs::path file = writePreset(local() / "Later" / "X.qvp", "");
  const fs::path lost = writePreset(local() / "Later" / "Lost.qvp", "");
  trx_test::LogCapture log;
  EXPECT_EQ(batch([&] { library().created(file, kFile); }, true), Calls{"state 2"});
  EXPECT_TRUE(log.contains("NOTE: Encountered inconclusive filesystem event, rescan is required."));
  waitForScan();
  EXPECT_TRUE(library().dirCacheContains(local() / "Later"));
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
  // One rename(2) into another folder under another name: the row takes both.
  fs::rename(local() / "Bass" / "Renamed.qvp", user() / "Moved.qvp");
  const std::string row = "SELECT name, path FROM presets WHERE presetID=" + std::to_string(id);
  tickUntil([&] { return mainShell(row + " AND path='\\User';") != ""; },
            "the moved preset's row follows it");
  EXPECT_EQ(mainShell(row + ";"), "Moved|\\User\n");

  const fs::path elsewhere = folder() / "Elsewhere";
  writePreset(elsewhere / "Folder" / "Inner.qvp", "");
  fs::rename(elsewhere / "Folder", user() / "Folder");
  tickUntil([&] { return outside("SELECT count(*) FROM presets WHERE name='Inner';") == 1; },
            "a folder moved in is read by an add-mode scan");
  waitForScan();
  tickUntil([&] { return library().watchedFolderCount() == 4; }, "and watched from then on");

  mList.calls.clear();
  fs::remove(user() / "Moved.qvp");
  tickUntil([&] { return outside("SELECT count(*) FROM presets WHERE name='Moved';") == 0; },
            "the deleted preset's row goes");
  EXPECT_EQ(mList.calls, (Calls{"presets", "contents"}));
}

// A file deleted or renamed away keeps its row for a moment: a file of its name that comes back
// (a program saving safely) is read again under its ID with its mark; one that stays away loses
// its row. A preset renamed over another leaves one row, which keeps its ID and takes the moved
// preset's mark when it has none.
TEST_F(PresetFileEventsTest, RowsOfFilesThatGoAwayWaitForThemToComeBack) {
  library().setFileRemovalDelay(300000000ull);
  const fs::path deep = local() / "Bass" / "Deep.qvp";
  const std::int64_t id = idOf("Deep");
  library().replaceTagInRange(id, 3);
  const auto markOf = [this](const std::string& name) {
    return mainShell(
        "SELECT m.tagID FROM presets p, tagMap m WHERE m.presetID = p.presetID AND "
        "m.tagID < 10000 AND p.name = '" +
        name + "';");
  };

  // Deleted and written anew, as some editors save.
  fs::remove(deep);
  EXPECT_EQ(batch([&] { library().removed(deep, kFile); }), Calls{});
  EXPECT_EQ(idOf("Deep"), id) << "the row waits";
  writePreset(deep, "Author:\n'Bo'\n");
  batch([&] { library().created(deep, kFile); });
  EXPECT_EQ(rows(), "0|Deep|\\Local\\Bass|Bo\n");
  EXPECT_EQ(markOf("Deep"), "3\n");

  // Renamed to a backup name and written anew before the wait is over, without a creation
  // report (it came in a later batch): read again when the wait ends.
  fs::rename(deep, fs::path(deep) += ".bkp");
  writePreset(deep, "Author:\n'Cy'\n");
  batch([&] { library().nameChanged(deep, fs::path(deep) += ".bkp", kFile); });
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  mList.calls.clear();
  library().onTimer();
  EXPECT_EQ(mList.calls, Calls{"presets"});
  EXPECT_EQ(rows(), "0|Deep|\\Local\\Bass|Cy\n");
  EXPECT_EQ(markOf("Deep"), "3\n");

  // Renamed over another preset that has no mark.
  const fs::path copy = writePreset(local() / "Bass" / "Copy.qvp", "Author:\n'Di'\n");
  batch([&] { library().created(copy, kFile); });
  const std::int64_t copyID = idOf("Copy");
  fs::rename(deep, copy);
  EXPECT_EQ(batch([&] { library().nameChanged(deep, copy, kFile); }),
            (Calls{"presets", "contents"}));
  EXPECT_EQ(rows(), std::to_string(copyID) + "|Copy|\\Local\\Bass|Cy\n");
  EXPECT_EQ(markOf("Copy"), "3\n");

  // Deleted for good.
  fs::remove(copy);
  batch([&] { library().removed(copy, kFile); });
  EXPECT_EQ(idOf("Copy"), copyID);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  mList.calls.clear();
  library().onTimer();
  EXPECT_EQ(mList.calls, (Calls{"presets", "contents"}));
  EXPECT_EQ(rows(), "");
}

// The ways programs replace a preset file, run against the watching library: our own rewrite of
// the meta comment (the preset renamed to ".bkp", the new one written under a temporary name and
// renamed into place, the backup deleted), GNU sed's in-place edit (a temporary file renamed over
// the preset), vim's safe save (the preset renamed to "~", the new one written, the backup
// deleted), rsync's temporary ".name.XXXXXX" renamed over the preset, and a program that deletes
// the preset and writes it anew. Expected: one row per file, with its ID, its mark and the meta
// data of its new content; no row of a temporary or backup name.
TEST_F(PresetFileEventsTest, ProgramsReplacingPresetsLeaveOneRowEachWithItsMark) {
  handle()->removeListener(&mList);
  closeLibrary();
  const fs::path bass = local() / "Bass";
  const bool vim = fs::exists("/usr/bin/vim");
  const std::vector<std::string> names{"Ours", "Sed", "Rsync", "Recreated", "Vim"};
  for (const std::string& name : names) writePreset(bass / (name + ".qvp"), "Author:\n'Ann'\n");
  setUpLibrary(true);
  handle()->addListener(&mList, mTimer);
  tickUntil([&] { return library().watchedFolderCount() == 3; }, "Local, Local/Bass and User");
  std::map<std::string, std::int64_t> ids;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ids[names[i]] = idOf(names[i]);
    library().replaceTagInRange(ids[names[i]], int(i) + 1);
  }
  const std::string marksBefore =
      mainShell("SELECT presetID, tagID FROM tagMap WHERE tagID < 10000 ORDER BY presetID;");

  PresetMetaData meta = *library().presetMetaData(ids["Ours"]);
  meta.author = "Ours";
  ASSERT_TRUE(rewritePresetMetaComment(bass / "Ours.qvp", meta, library().taxonomy()));
  EXPECT_EQ(
      trx_test::runCommand({"sed", "-i", "s/'Ann'/'Sedna'/", (bass / "Sed.qvp").string()}).exitCode,
      0);
  const fs::path source = writePreset(folder() / "Incoming" / "Rsync.qvp", "Author:\n'Rsyncer'\n");
  const fs::path temporary = bass / ".Rsync.qvp.Xy12Ab";
  EXPECT_EQ(trx_test::runCommand({"cp", source.string(), temporary.string()}).exitCode, 0);
  EXPECT_EQ(trx_test::runCommand({"mv", "-f", temporary.string(), (bass / "Rsync.qvp").string()})
                .exitCode,
            0);
  EXPECT_EQ(trx_test::runCommand({"rm", (bass / "Recreated.qvp").string()}).exitCode, 0);
  writePreset(bass / "Recreated.qvp", "Author:\n'Anew'\n");
  if (vim) {
    EXPECT_EQ(trx_test::runCommand({"/usr/bin/vim", "-u", "NONE", "-N", "-es", "-c",
                                    "set nobackup writebackup backupcopy=no", "-c",
                                    "%s/'Ann'/'Vimmy'/", "-c", "wq", (bass / "Vim.qvp").string()})
                  .exitCode,
              0);
  }

  std::string expected = std::to_string(idOf("Deep")) + "|Deep|Ann\n";
  for (const auto& [name, author] :
       std::map<std::string, std::string>{{"Ours", "Ours"},
                                          {"Sed", "Sedna"},
                                          {"Rsync", "Rsyncer"},
                                          {"Recreated", "Anew"},
                                          {"Vim", vim ? "Vimmy" : "Ann"}})
    expected += std::to_string(ids[name]) + "|" + name + "|" + author + "\n";
  const auto presets = [this] {
    return mainShell("SELECT presetID, name, author FROM presets ORDER BY name;");
  };
  const auto sorted = [](std::string text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    text.clear();
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  tickUntil([&] { return presets() == sorted(expected); }, "every preset read again");
  // Past the wait of a removal: nothing goes later.
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < settle) {
    mTimer.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(presets(), sorted(expected));
  EXPECT_EQ(mainShell("SELECT presetID, tagID FROM tagMap WHERE tagID < 10000 ORDER BY presetID;"),
            marksBefore);
  EXPECT_FALSE(fs::exists(bass / "Ours.qvp.bkp"));
}

// Ten thousand presets copied into a watched folder at once by cp. Expected: the library holds
// every one of them afterwards, and no other row (the editor's timer steps apply them a bounded
// share at a time; the benchmark measures the steps).
TEST_F(PresetFileEventsTest, TenThousandFilesCopiedIntoAWatchedFolderAllArrive) {
  handle()->removeListener(&mList);
  closeLibrary();
  setUpLibrary(true);
  handle()->addListener(&mList, mTimer);
  tickUntil([&] { return library().watchedFolderCount() == 3; }, "Local, Local/Bass and User");
  const fs::path source = folder() / "Incoming";
  fs::create_directories(source);
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i)
    std::ofstream(source / std::string("P").append(std::to_string(i)).append(".qvp"),
                  std::ios::binary)
        << "/*@Meta\n\nAuthor:\n'A" << i << "'\n\n*/\n#AM=Trommelux\n#cm=main\n";
  ASSERT_EQ(trx_test::runCommand({"cp", "-r", (source / ".").string(), (local() / "Bass").string()})
                .exitCode,
            0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (outside("SELECT count(*) FROM presets;") < kFiles + 1 &&
         std::chrono::steady_clock::now() < deadline) {
    mTimer.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  waitForScan();  // events lost to an overflow would have started a rescan
  EXPECT_EQ(outside("SELECT count(*) FROM presets;"), kFiles + 1);
  EXPECT_EQ(outside("SELECT count(DISTINCT name) FROM presets WHERE name GLOB 'P*' AND author = "
                    "'A' || substr(name, 2);"),
            kFiles);
}

}  // namespace

}  // namespace
}  // namespace preset_file_events_test_cpp
