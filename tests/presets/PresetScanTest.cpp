// The scan of a preset library on real folders and a real database: what a walk collects and
// skips, the rows, tags and log lines of a full scan against a golden listing, the add mode,
// stop requests, folders that cannot be read, and writes that fail after the old rows were
// deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AM_PresetScan.h"
#include "InChildProcess.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace preset_scan_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Presets::Database;

class PresetScanTest : public trx_test::LibraryTest {
 protected:
  // The golden fixture: nested folders, a link back to the root, names a scan must skip, a
  // 0-byte preset, an NKS file, and the old mark lists of the first root.
  void writeFixtureTree() {
    writePreset(local() / "Bass" / "Deep.qvp",
                "Author:\n'Ann'\n\nBank:\n'Factory'\n\nCategories:\n'Bass: Sub, Low End'\n\n"
                "Character:\n'Warm, Dusty'\n");
    writePreset(local() / "Bass" / "Sub" / "Low.qvp",
                "Author:\n'[no Author]'\n\nBank:\n'[no Bank]'\n\nFeatures:\n'Arpeggio'\n");
    fs::create_directories(local() / "Lead");
    std::ofstream(local() / "Lead" / "Saw.fxp", std::ios::binary) << "CcnK\x01#AM=Trommelux\n";
    std::ofstream(local() / "Lead" / "Pad.nksf", std::ios::binary) << "RIFF";
    writePreset(local() / "default.qvp", "Author:\n'Nobody'\n");
    writePreset(local() / "._x.qvp", "");
    writePreset(local() / "X.QVP", "");
    std::ofstream(local() / "Empty.qvp", std::ios::binary);
    std::ofstream(local() / "Notes.txt") << "not a preset";
    fs::create_directory_symlink(local(), local() / "loop");
    std::ofstream(local() / "Favourites.db.txt", std::ios::binary) << "\\Bass\\\r\nDeep.qvp\r\n";
    std::ofstream(local() / "Junk.db.txt", std::ios::binary) << "\\Lead\\\nSaw.fxp\n";
    writePreset(user() / "Mine.qvp", "Usage:\n'Mod wheel opens'\n\nDescription:\n'Mine'\n");
  }

  // The log with the test folder as "<tmp>" and every decimal number with a point as "#".
  std::string normalisedLog(const std::string& text) const {
    std::string out = std::regex_replace(text, std::regex(folder().string()), "<tmp>");
    return std::regex_replace(out, std::regex("[0-9]+\\.[0-9]+"), "#");
  }
  std::string rows() const {
    return mainShell(
        "SELECT presetID, name, format, path, author, desc, use, bank FROM presets ORDER BY "
        "presetID; SELECT '--'; SELECT presetID, tagID FROM tagMap ORDER BY presetID, tagID; "
        "SELECT '--'; SELECT level, replace(fsPath, '" +
        folder().string() + "', '<tmp>'), dbPath FROM dirCache ORDER BY rowid;");
  }
};

// Deep: favourite mark 1 from "Favourites.db.txt", Bass:Sub (20001) once although the file also
// names it by its other name "Low End", Warm (60000); "Dusty" is known nowhere. Low: "[no
// Author]" and "[no Bank]" read as empty, Arp (50000) by its other name "Arpeggio". Saw: the junk
// mark from "Junk.db.txt". Not collected: "default.qvp", "._x.qvp", "X.QVP", the 0-byte
// "Empty.qvp", "Pad.nksf", "Notes.txt"; the link "loop" to the root is not followed.
const char kGoldenRows[] =
    "0|Deep|1|\\Local\\Bass|Ann|||Factory\n"
    "1|Low|1|\\Local\\Bass\\Sub||||\n"
    "2|Saw|4|\\Local\\Lead||||\n"
    "3|Mine|1|\\User||Mine|Mod wheel opens|\n"
    "--\n"
    "0|1\n"
    "0|20001\n"
    "0|60000\n"
    "1|50000\n"
    "2|0\n"
    "--\n"
    "0|\\|\\\n"
    "1|<tmp>/Local|\\Local\n"
    "2|<tmp>/Local/Bass|\\Local\\Bass\n"
    "3|<tmp>/Local/Bass/Sub|\\Local\\Bass\\Sub\n"
    "2|<tmp>/Local/Lead|\\Local\\Lead\n"
    "1|<tmp>/User|\\User\n";

const char kGoldenLog[] =
    "scanPresetFile: skipping preset file <tmp>/Local/Empty.qvp with byte size 0.\n"
    "skipping scanning file <tmp>/Local/Lead/Pad.nksf\n"
    "scan directories in # sec.\n"
    "scan directories in # sec.\n"
    "Tag 'Categories:Bass:Low End' found twice in meta data of '\\Local\\Bass/Deep.qvp'. Will "
    "merge tags in database.\n"
    "[unknown] author name found.\n"
    "[no bank] bank name found.\n"
    "Dropping tag 'Character:Dusty' 1 times.\n"
    "\n"
    "preset scan completed in # seconds.\n";

// The log lines after the set-up's decision to scan, timing lines without their first number
// (the seconds since the set-up).
std::string scanLines(const std::string& log) {
  std::size_t at = log.find("Recovering database");
  at = at == std::string::npos ? 0 : log.find('\n', at) + 1;
  std::istringstream in(log.substr(at));
  std::string out;
  for (std::string line; std::getline(in, line);)
    out += (line.starts_with("#:") ? line.substr(2) : line) + "\n";
  return out;
}

TEST_F(PresetScanTest, FixtureTreeScansToTheGoldenRowsAndLog) {
  writeFixtureTree();
  trx_test::LogCapture log;
  setUpLibrary();
  EXPECT_EQ(rows(), kGoldenRows);
  EXPECT_EQ(scanLines(normalisedLog(log.text())), kGoldenLog) << log.text();
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
}

TEST_F(PresetScanTest, AddModeNumbersNewFilesAfterTheHighestRowAndLeavesTheOthers) {
  for (int i = 0; i < 42; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d.qvp", i);
    writePreset(local() / name, "Author:\n'A'\n");
  }
  setUpLibrary();
  ASSERT_EQ(mainShell("SELECT min(presetID), max(presetID), count(*) FROM presets;"), "0|41|42\n");
  library().replaceTagInRange(5, 2);
  writePreset(local() / "Q1.qvp", "Author:\n'New'\n");
  writePreset(local() / "Sub" / "Q2.qvp", "Author:\n'New'\n");
  std::ofstream(local() / "P05.qvp", std::ios::app) << "changed, but already in the library\n";

  ASSERT_TRUE(library().startRescan(false, false, 1));
  waitForScan();
  EXPECT_EQ(mainShell("SELECT presetID, name, path FROM presets WHERE presetID >= 40 ORDER BY "
                      "presetID;"),
            "40|P40|\\Local\n41|P41|\\Local\n42|Q1|\\Local\n43|Q2|\\Local\\Sub\n");
  EXPECT_EQ(mainShell("SELECT presetID, tagID FROM tagMap WHERE tagID < 10000;"), "5|2\n")
      << "rows already present keep their IDs and marks";
  EXPECT_EQ(library().nextPresetID(), 42);
}

// A stop request during the walk: the rows, tags and stored folders stay as they were and the
// scan flag says the scan was abandoned.
TEST_F(PresetScanTest, StopDuringTheWalkLeavesTheRowsAndMarksTheScanAbandoned) {
  writeFixtureTree();
  setUpLibrary();
  fs::create_directories(local() / "New");
  writePreset(local() / "New" / "Fresh.qvp", "Author:\n'B'\n");
  const std::string before = rows();
  library().requestScanStop();
  EXPECT_FALSE(library().runScan(AM_Presets::kSchemaCurrent, false, false, 0));
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(outside("SELECT scan FROM globals;"), AM_Presets::kScanAbandoned);
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
  EXPECT_FALSE(library().scanRunning());
  EXPECT_TRUE(library().scanEntries().empty()) << "the collected entries were released";
}

// What cannot be read is passed over with a log line and the rest is scanned: a link that
// points to itself, and a folder without read permission (scanned by a process of an ordinary
// user, since root reads every folder). The marks of the presets in a folder that could not be
// read wait in the dump, and come back with the folder.
TEST_F(PresetScanTest, UnreadableEntriesArePassedOverAndTheRestScanned) {
  writeFixtureTree();
  writePreset(user() / "Locked" / "Kept.qvp", "");
  setUpLibrary();
  const auto keptMark = [this] {
    return mainShell(
        "SELECT m.tagID FROM presets p, tagMap m WHERE p.presetID = m.presetID AND "
        "p.name = 'Kept' AND m.tagID < 10000;");
  };
  library().replaceTagInRange(outside("SELECT presetID FROM presets WHERE name='Kept';"), 5);
  fs::create_symlink("self", user() / "self");
  writePreset(local() / "Later.qvp", "");
  {
    trx_test::LogCapture log;
    ASSERT_TRUE(library().startRescan(false, false, 0));
    waitForScan();
    EXPECT_TRUE(log.contains("skipping '" + (user() / "self").string() + "' in the preset folders"))
        << log.text();
    EXPECT_TRUE(log.contains("preset scan completed"));
  }
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name IN ('Later', 'Mine', 'Kept');"), 3);
  EXPECT_EQ(keptMark(), "5\n");
  closeLibrary();

  // The locked folder, scanned by an ordinary user.
  fs::permissions(folder(), fs::perms::all);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder()))
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
  fs::permissions(user() / "Locked", fs::perms::none);
  EXPECT_EQ(trx_test::runInChild(
                [this] {
                  setUpLibrary(true);  // "Scan On Startup": an update scan
                  const bool ready = library().status() == AM_Presets::kStatusReady;
                  closeLibrary();
                  return ready;
                },
                {.unprivileged = true}),
            trx_test::ChildOutcome::Passed);
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name='Kept';"), 0) << "not readable";
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name='Later';"), 1) << "the rest is";
  EXPECT_EQ(mainShell("SELECT path, name, tagID FROM favDump;"), "\\User\\Locked|Kept|5\n")
      << "the mark waits in the dump";

  fs::permissions(user() / "Locked", fs::perms::all);
  setUpLibrary(true);
  EXPECT_EQ(keptMark(), "5\n") << "and comes back with its folder";
  EXPECT_EQ(outside("SELECT count(*) FROM favDump;"), 0);
}

// Writing the rows of a rebuild fails after the old rows were deleted (a trigger refuses one
// write). Expected: the whole transaction rolls back, so rows, tags and marks are those before
// the scan and the dump of the marks is kept; the scan itself still ends ready and idle.
TEST_F(PresetScanTest, FailedWriteOfARebuildRollsBackToTheRowsAndMarksBefore) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* line;
  };
  const Case cases[] = {
      {"a preset row",
       "CREATE TRIGGER refuse BEFORE INSERT ON presets WHEN NEW.name = 'Bad' BEGIN "
       "SELECT RAISE(ABORT, 'refused'); END;",
       "Database::Impl::insertPresets(preset) - sqlite error:constraint failed"},
      {"a tag row",
       "CREATE TRIGGER refuse BEFORE INSERT ON tagMap WHEN NEW.tagID >= 10000 BEGIN "
       "SELECT RAISE(ABORT, 'refused'); END;",
       "Database::Impl::insertPresets(tags) - sqlite error:constraint failed"},
      {"a restored mark",
       "CREATE TRIGGER refuse BEFORE INSERT ON tagMap WHEN NEW.tagID < 10000 BEGIN "
       "SELECT RAISE(ABORT, 'refused'); END;",
       "the favourite marks could not be restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    writeFixtureTree();
    setUpLibrary();
    library().replaceTagInRange(3, 4);
    const std::string before = rows();
    writePreset(local() / "Bad.qvp", "Character:\n'Warm'\n");
    outsideExec(c.trigger);

    trx_test::LogCapture log;
    ASSERT_TRUE(library().startRescan(false, false, 0));
    waitForScan();
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(rows().substr(0, rows().find("--\n0|\\")), before.substr(0, before.find("--\n0|\\")))
        << "rows and tags as before";
    EXPECT_EQ(outside("SELECT count(*) FROM favDump;"), 3) << "the dump is kept";
    EXPECT_EQ(outside("SELECT scan FROM globals;"), AM_Presets::kScanIdle);
    EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
  }
}

TEST_F(PresetScanTest, SlowScanWaitsUpToAMinuteInWholeSeconds) {
  const struct {
    double elapsed;
    int wait;
  } cases[] = {{0.0, 60}, {12.7, 48}, {59.9, 1}, {60.0, 0}, {75.3, 0}, {-1.0, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_EQ(AM_Presets::slowScanWaitSeconds(c.elapsed), c.wait);
  }
}

// A chain of 300 nested folders: the walk keeps its own stack, so depth costs no thread stack;
// every folder gets its row, and the stored tree restores the same depth.
TEST_F(PresetScanTest, DeepFolderChainIsWalkedAndStoredWhole) {
  fs::path deepest = local();
  for (int i = 0; i < 300; ++i) deepest /= "d";
  fs::create_directories(deepest);
  writePreset(deepest / "Bottom.qvp", "Author:\n'Deep'\n");
  setUpLibrary();
  EXPECT_EQ(outside("SELECT count(*) FROM dirCache;"), 303) << "root, Local, 300 folders, User";
  EXPECT_EQ(outside("SELECT max(level) FROM dirCache;"), 301);
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name='Bottom' AND length(path) = 6 + "
                    "2 * 300;"),
            1);
  EXPECT_EQ(trx_test::treeDepth(*library().storedFolderTree()), 301);
}

// The progress a scan publishes over 3,000 files: 0 while the walk finds them, then one step per
// file read, never lower than before, 1 at the end; a second scan starts again at 0.
TEST_F(PresetScanTest, ProgressRisesFileByFileFromNothingToOne) {
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Bank%02d/P%04d.qvp", i / 100, i);
    writePreset(local() / name, "Author:\n'A'\n");
  }
  setUpLibrary();
  EXPECT_EQ(library().scanProgress(), 1.0f) << "no scan runs";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::vector<float> published;
    library().setScanProgressWatcher([&published](float p) { published.push_back(p); });
    ASSERT_TRUE(library().runScan(AM_Presets::kSchemaCurrent, false, false, 0));
    library().setScanProgressWatcher(nullptr);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.front(), 0.0f);
    EXPECT_EQ(published.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(published.begin(), published.end()));
    EXPECT_EQ(std::count_if(published.begin(), published.end(),
                            [](float p) { return p > 0.0f && p < 1.0f; }),
              kFiles - 1)
        << "one step per file read";
    EXPECT_EQ(library().scanProgress(), 1.0f);
  }
}

// A scan told to stop leaves no half-filled progress behind.
TEST_F(PresetScanTest, AStoppedScanLeavesTheProgressFull) {
  writeFixtureTree();
  setUpLibrary();
  std::vector<float> published;
  library().setScanProgressWatcher([&published](float p) { published.push_back(p); });
  library().requestScanStop();
  EXPECT_FALSE(library().runScan(AM_Presets::kSchemaCurrent, false, false, 0));
  library().setScanProgressWatcher(nullptr);
  EXPECT_EQ(published, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(library().scanProgress(), 1.0f);
}

}  // namespace

}  // namespace
}  // namespace preset_scan_test_cpp
