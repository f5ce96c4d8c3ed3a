// Favourite and junk marks, IDs and tags of presets whose folder a user renames or moves: on a
// watching library (real folders, the system's watcher, the moves made by rename(2) and by mv),
// with another process setting marks meanwhile, and through a rebuild scan that finds the files
// under other folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "AM_PresetUtilities.h"
#include "LibraryTestSupport.h"
#include "ProbeProcess.h"
#include "RunCommand.h"
#include "TestPaths.h"

namespace folder_moves_test_cpp {
namespace {

namespace fs = std::filesystem;

// A marked or tagged preset of the fixture: where it lies below the library folder, its mark
// (-1: none) and its meta comment.
struct Preset {
  std::string file;
  int mark;
  std::string meta;
};

const Preset kPresets[] = {
    {"Local/Bass/Deep.qvp", 1, "Author:\n'Ann'\n\nCharacter:\n'Warm'\n"},
    {"Local/Bass/Acid.qvp", 0, "Author:\n'Bo'\n"},
    {"Local/Bass/Round.qvp", 2, "Author:\n'Cy'\n\nFeatures:\n'Arp'\n"},
    {"Local/Bass/Inner/Low.qvp", 3, "Author:\n'Di'\n"},
    {"Local/Bass/Inner/Plain.qvp", -1, "Author:\n'Ed'\n"},
    {"Local/Leads/Saw.qvp", 4, "Author:\n'Flo'\n"},
    {"Local/Leads/Init.qvp", -1, "Author:\n'Gus'\n"},
    {"User/Pads/Air.qvp", 5, "Author:\n'Hal'\n\nCharacter:\n'Bright'\n"},
};

class FolderMovesTest : public trx_test::LibraryTest {
 protected:
  void writeLibrary() {
    for (const Preset& preset : kPresets) writePreset(folder() / preset.file, preset.meta);
  }
  // Sets the fixture's marks and remembers every preset's ID.
  void markLibrary() {
    for (const Preset& preset : kPresets) {
      const std::int64_t id = idOf(preset.file);
      ASSERT_GE(id, 0) << preset.file;
      mIDs[preset.file] = id;
      if (preset.mark >= 0) library().replaceTagInRange(id, preset.mark);
    }
  }
  // The ID of the row of a file below the library folder ("Local/Bass/Deep.qvp"), or -1.
  std::int64_t idOf(const std::string& file) const {
    const fs::path path(file);
    std::string databaseFolder;
    for (const auto& element : path.parent_path()) databaseFolder += "\\" + element.string();
    const std::string sql = "SELECT coalesce(max(presetID), -1) FROM presets WHERE path='" +
                            databaseFolder + "' AND name='" + path.stem().string() + "';";
    return outside(sql);
  }
  // "<id>|<mark>|<meta tags>" of a file's row, "missing" without one.
  std::string rowOf(const std::string& file) const {
    const std::int64_t id = idOf(file);
    if (id < 0) return "missing";
    const std::string ids = std::to_string(id);
    return ids + "|" +
           std::to_string(outside("SELECT coalesce(max(tagID), -1) FROM tagMap WHERE presetID=" +
                                  ids + " AND tagID < 10000;")) +
           "|" +
           std::to_string(outside("SELECT coalesce(sum(tagID), 0) FROM tagMap WHERE presetID=" +
                                  ids + " AND tagID >= 10000;"));
  }
  std::string expectedRow(const Preset& preset, std::int64_t metaTags) const {
    return std::to_string(mIDs.at(preset.file)) + "|" + std::to_string(preset.mark) + "|" +
           std::to_string(metaTags);
  }

  // Ticks the editor's timer until the library has followed the disk: no scan, nothing pending,
  // no file event left to apply (a removed file's row waits a second for its file to come
  // back), on two timer steps in a row.
  void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int quietSteps = 0;;) {
      mTimer.tick();
      const bool quiet =
          !library().scanRunning() && !library().hasScanThread() && !library().rescanPending() &&
          library().publishedStatus() == library().status() && !library().fileEventsWaiting();
      quietSteps = quiet ? quietSteps + 1 : 0;
      if (quietSteps == 2) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the library did not settle";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Ticks the editor's timer as a running editor does (every 25 ms) for at least the pause, and
  // on until the condition holds.
  void tickFor(std::chrono::milliseconds pause, const std::function<bool()>& until) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(60) + pause;
    for (;;) {
      mTimer.tick();
      if (std::chrono::steady_clock::now() - start >= pause && until()) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the library did not follow";
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  std::int64_t rowsBelow(const std::string& databaseFolder) const {
    return outside("SELECT count(*) FROM presets WHERE path = '" + databaseFolder +
                   "' OR path GLOB '" + databaseFolder + "\\*';");
  }
  // Every fixture preset at its place with its ID, mark and tags (an unmarked one below the
  // folder: its tags); answers how many marks came
  // back of the presets below the folder.
  int expectEveryRow(const std::map<std::string, std::int64_t>& metaTags,
                     const std::string& folder) {
    int marks = 0;
    for (const Preset& preset : kPresets) {
      const std::string expected = expectedRow(preset, metaTags.at(preset.file));
      if (preset.mark < 0 && preset.file.starts_with(folder + "/")) {
        // What an unmarked preset that left and came back keeps: its tags (they are in its file).
        const std::string row = rowOf(preset.file);
        EXPECT_EQ(row.substr(row.find('|')), expected.substr(expected.find('|'))) << preset.file;
        continue;
      }
      EXPECT_EQ(rowOf(preset.file), expected) << preset.file;
      if (preset.mark >= 0 && preset.file.starts_with(folder + "/") &&
          rowOf(preset.file) == expected)
        ++marks;
    }
    EXPECT_EQ(outside("SELECT count(*) FROM presets;"), std::int64_t(std::size(kPresets)));
    return marks;
  }
  std::map<std::string, std::int64_t> metaTagsOfLibrary() const {
    std::map<std::string, std::int64_t> metaTags;
    for (const Preset& preset : kPresets)
      metaTags[preset.file] =
          outside("SELECT coalesce(sum(tagID), 0) FROM tagMap WHERE presetID=" +
                  std::to_string(mIDs.at(preset.file)) + " AND tagID >= 10000;");
    return metaTags;
  }
  // The fixture written anew with an empty "Outside" beside the roots, set up watching, marked
  // and followed by the list; answers every preset's meta tags.
  std::map<std::string, std::int64_t> watchFreshLibrary() {
    startAfresh();
    fs::remove_all(folder() / "Outside");
    fs::create_directories(folder() / "Outside");
    writeLibrary();
    setUpLibrary(true);
    handle()->addListener(&mList, mTimer);
    markLibrary();
    std::map<std::string, std::int64_t> metaTags = metaTagsOfLibrary();
    settle();
    return metaTags;
  }
  static int marksBelow(const std::string& folder) {
    int marks = 0;
    for (const Preset& preset : kPresets)
      if (preset.mark >= 0 && preset.file.starts_with(folder + "/")) ++marks;
    return marks;
  }

  std::map<std::string, std::int64_t> mIDs;
  trx_test::RecordingList mList;
  AM_TimerLoop mTimer;
};

// What a move does to the fixture's files: the old and the new place of each moved file below
// the library folder.
std::string movedPlace(const std::string& file, const std::string& from, const std::string& to) {
  return file.starts_with(from + "/") ? to + file.substr(from.size()) : file;
}

int run(const std::vector<std::string>& command) { return trx_test::runCommand(command).exitCode; }

// Folders renamed and moved while the library watches them. Expected: every preset keeps its
// mark, its ID and its tags under its new path, and so do the presets that did not move; a
// rebuild scan afterwards keeps them too (the dump of the marks is not empty).
TEST_F(FolderMovesTest, RenamedAndMovedFoldersKeepEveryMarkIDAndTag) {
  struct Move {
    const char* name;
    // The moves in order, each from and to below the library folder (a place outside the
    // library is "Outside/..."), and whether mv makes them.
    std::vector<std::pair<std::string, std::string>> steps;
    bool byMv;
  };
  const Move moves[] = {
      {"renamed in place (rename)", {{"Local/Bass", "Local/My Bass"}}, false},
      {"renamed in place (mv)", {{"Local/Bass", "Local/My Bass"}}, true},
      {"moved into another folder", {{"Local/Bass", "Local/Leads/Bass"}}, true},
      {"moved to the other root", {{"Local/Bass", "User/Bass"}}, false},
      {"nested moves",
       {{"Local/Bass/Inner", "Local/Leads/Inner"}, {"Local/Bass", "Local/Leads/Inner/Bass"}},
       false},
      {"moved out and back",
       {{"Local/Bass", "Outside/Bass"}, {"Outside/Bass", "Local/Bass"}},
       true},
  };
  int kept = 0;
  int total = 0;
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    std::map<std::string, std::int64_t> metaTags = watchFreshLibrary();
    ASSERT_EQ(library().watchedFolderCount(), 6u) << "both roots and their four folders";

    std::map<std::string, std::string> place;
    for (const Preset& preset : kPresets) place[preset.file] = preset.file;
    for (const auto& [from, to] : move.steps) {
      if (move.byMv)
        ASSERT_EQ(run({"mv", (folder() / from).string(), (folder() / to).string()}), 0);
      else
        ASSERT_EQ(std::rename((folder() / from).c_str(), (folder() / to).c_str()), 0);
      for (auto& [file, now] : place) now = movedPlace(now, from, to);
    }
    settle();

    for (const Preset& preset : kPresets) {
      const std::string now = place[preset.file];
      ++total;
      const std::string expected = expectedRow(preset, metaTags[preset.file]);
      if (rowOf(now) == expected) ++kept;
      EXPECT_EQ(rowOf(now), expected) << preset.file << " now " << now;
    }
    // The rows follow the files: no row of an old place is left.
    EXPECT_EQ(outside("SELECT count(*) FROM presets;"), std::int64_t(std::size(kPresets)));

    ASSERT_TRUE(library().startRescan(false, false, 0));
    settle();
    for (const Preset& preset : kPresets)
      EXPECT_EQ(rowOf(place[preset.file]), expectedRow(preset, metaTags[preset.file]))
          << "after a rebuild: " << preset.file;
    handle()->removeListener(&mList);
  }
  std::printf("[ figures  ] rows kept with mark, ID and tags through folder moves: %d of %d\n",
              kept, total);
}

// The folders reorganised while the library was closed: the rebuild scan of the next start
// finds the presets under their new folders by name and content. Expected: each keeps its ID, its
// mark and its tags; a preset of the same name but another content, and a new file, get no mark;
// the new file gets an ID above every old one.
TEST_F(FolderMovesTest, FoldersMovedWhileClosedAreRecognisedByNameAndContent) {
  writeLibrary();
  setUpLibrary();
  markLibrary();
  closeLibrary();
  ASSERT_EQ(std::rename((local() / "Bass").c_str(), (local() / "Bass Renamed").c_str()), 0);
  fs::create_directories(user() / "Moved");
  ASSERT_EQ(std::rename((local() / "Leads").c_str(), (user() / "Moved" / "Leads").c_str()), 0);
  writePreset(user() / "Other" / "Deep.qvp", "Author:\n'Another Deep'\n");
  writePreset(user() / "Other" / "New.qvp", "Author:\n'New'\n");

  setUpLibrary(true);
  const std::map<std::string, std::string> now{{"Local/Bass", "Local/Bass Renamed"},
                                               {"Local/Leads", "User/Moved/Leads"}};
  for (const Preset& preset : kPresets) {
    std::string place = preset.file;
    for (const auto& [from, to] : now) place = movedPlace(place, from, to);
    const std::int64_t id = idOf(place);
    EXPECT_EQ(id, mIDs[preset.file]) << place;
    EXPECT_EQ(outside("SELECT coalesce(max(tagID), -1) FROM tagMap WHERE presetID=" +
                      std::to_string(id) + " AND tagID < 10000;"),
              preset.mark)
        << place;
  }
  EXPECT_EQ(rowOf("User/Other/Deep.qvp").substr(rowOf("User/Other/Deep.qvp").find('|')), "|-1|0")
      << "same name, other content: not the moved preset";
  std::int64_t highest = 0;
  for (const auto& [file, id] : mIDs) highest = std::max(highest, id);
  EXPECT_GT(idOf("User/Other/New.qvp"), highest);
  EXPECT_EQ(outside("SELECT count(*) FROM favDump;"), 0) << "every mark found its preset";
}

// A folder renamed while the library was closed, with one of its presets edited (one byte of
// its file changed) and one new preset written beside them. Expected: the edited preset is
// found by its name in the folder its unchanged siblings came from and keeps its ID and mark;
// the new one gets neither.
TEST_F(FolderMovesTest, AnEditedPresetOfAFolderRenamedWhileClosedKeepsItsMarkAndID) {
  writeLibrary();
  setUpLibrary();
  markLibrary();
  closeLibrary();
  ASSERT_EQ(std::rename((local() / "Bass").c_str(), (local() / "Bass Renamed").c_str()), 0);
  writePreset(local() / "Bass Renamed" / "Deep.qvp", "Author:\n'Anne'\n\nCharacter:\n'Warm'\n");
  writePreset(local() / "Bass Renamed" / "Fresh.qvp", "Author:\n'New'\n");
  setUpLibrary(true);
  for (const Preset& preset : kPresets) {
    const std::string place = movedPlace(preset.file, "Local/Bass", "Local/Bass Renamed");
    EXPECT_EQ(idOf(place), mIDs[preset.file]) << place;
    EXPECT_EQ(outside("SELECT coalesce(max(tagID), -1) FROM tagMap WHERE presetID=" +
                      std::to_string(idOf(place)) + " AND tagID < 10000;"),
              preset.mark)
        << place;
  }
  std::printf("[ figures  ] the edited preset's mark after its folder was renamed: %lld\n",
              static_cast<long long>(outside(
                  "SELECT coalesce(max(tagID), -1) FROM tagMap WHERE presetID=" +
                  std::to_string(idOf("Local/Bass Renamed/Deep.qvp")) + " AND tagID < 10000;")));
  const std::string fresh = rowOf("Local/Bass Renamed/Fresh.qvp");
  EXPECT_EQ(fresh.substr(fresh.find('|'), 4), "|-1|") << "a new preset gets no mark";
  for (const auto& [file, id] : mIDs) EXPECT_NE(idOf("Local/Bass Renamed/Fresh.qvp"), id);
}

// Another process (a second host with the library open) marks each preset of a folder once,
// through its IDs, while the folder is renamed (its new name sorts after a folder that sorted
// after it) and the library then rebuilds. Expected: each preset ends with the mark that process
// set, at its new path, and the presets of the other folder keep their IDs and marks.
TEST_F(FolderMovesTest, MarksSetByAnotherProcessDuringAMoveLandOnTheirPresets) {
  constexpr int kCount = 40;
  for (int i = 0; i < kCount; ++i)
    writePreset(local() / "Bass" / ("P" + std::to_string(i) + ".qvp"),
                "Author:\n'A" + std::to_string(i) + "'\n");
  for (int i = 0; i < 10; ++i)
    writePreset(local() / "Keys" / ("K" + std::to_string(i) + ".qvp"),
                "Author:\n'K" + std::to_string(i) + "'\n");
  setUpLibrary(true);
  handle()->addListener(&mList, mTimer);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < kCount; ++i) ids.push_back(idOf("Local/Bass/P" + std::to_string(i) + ".qvp"));
  std::vector<std::int64_t> keys;
  for (int i = 0; i < 10; ++i) {
    keys.push_back(idOf("Local/Keys/K" + std::to_string(i) + ".qvp"));
    library().replaceTagInRange(keys.back(), i % 9);
  }
  settle();

  trx_test::ProbeProcess probe({trx_test::testPath("TRX_LIBRARY_PROBE"), databasePath().string(),
                                tagList().string(), nksMap().string(), "--root", "\\Local",
                                local().string(), "--root", "\\User", user().string(), "serve"});
  ASSERT_EQ(probe.readLine().substr(0, 8), "setup=0 ");
  std::map<std::int64_t, std::string> set;
  std::thread writer([&] {
    for (int i = 0; i < kCount && probe.started(); ++i) {
      probe.ask("mark " + std::to_string(ids[std::size_t(i)]) + " " + std::to_string(1 + i % 8));
      set[ids[std::size_t(i)]] = probe.ask("markof " + std::to_string(ids[std::size_t(i)]));
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  });
  ScopeExit joinWriter{[&] {
    if (writer.joinable()) writer.join();
  }};
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(std::rename((local() / "Bass").c_str(), (local() / "Oct Bass").c_str()), 0);
  settle();
  mList.calls.clear();
  // While the other process writes, the rebuild may wait for a later timer step.
  EXPECT_TRUE(library().startRescan(false, false, 0) || library().rescanPending());
  settle();
  EXPECT_GE(mList.count("state 2"), 1u) << "the rebuild ran";
  writer.join();
  EXPECT_EQ(probe.ask("quit"), "");

  ASSERT_EQ(set.size(), ids.size());
  const auto markOf = [this](std::int64_t id) {
    return outside("SELECT coalesce(max(tagID), -1) FROM tagMap WHERE presetID=" +
                   std::to_string(id) + " AND tagID < 10000;");
  };
  for (int i = 0; i < kCount; ++i) {
    const std::string file = "Local/Oct Bass/P" + std::to_string(i) + ".qvp";
    EXPECT_EQ(idOf(file), ids[std::size_t(i)]) << file;
    EXPECT_EQ(set[ids[std::size_t(i)]], std::to_string(1 + i % 8)) << "read back by the writer";
    EXPECT_EQ(markOf(ids[std::size_t(i)]), 1 + i % 8) << file;
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(idOf("Local/Keys/K" + std::to_string(i) + ".qvp"), keys[std::size_t(i)]);
    EXPECT_EQ(markOf(keys[std::size_t(i)]), i % 9);
  }
  handle()->removeListener(&mList);
}

// A folder moved out of a running library and back after a pause (a file manager's cut and
// paste, an undo of a move), by mv in processes of their own, while the editor's timer ticks
// every 25 ms; meanwhile another process (a second host) marks a preset of another folder.
// Expected: the library follows the folder away (its rows go), and when it is back its presets
// have their IDs, marks and tags again; the other process's mark stays.
TEST_F(FolderMovesTest, AFolderMovedOutAndBackKeepsItsMarksWhateverThePause) {
  const std::chrono::milliseconds pauses[] = {std::chrono::milliseconds(0),
                                              std::chrono::milliseconds(1000),
                                              std::chrono::milliseconds(5000)};
  std::string figures;
  for (const std::chrono::milliseconds pause : pauses) {
    SCOPED_TRACE("pause " + std::to_string(pause.count()) + " ms");
    const std::map<std::string, std::int64_t> metaTags = watchFreshLibrary();

    trx_test::ProbeProcess probe({trx_test::testPath("TRX_LIBRARY_PROBE"), databasePath().string(),
                                  tagList().string(), nksMap().string(), "--root", "\\Local",
                                  local().string(), "--root", "\\User", user().string(), "serve"});
    ASSERT_EQ(probe.readLine().substr(0, 8), "setup=0 ");
    const std::string away = (folder() / "Outside" / "Bass").string();
    ASSERT_EQ(run({"mv", (local() / "Bass").string(), away}), 0);
    if (pause.count() > 0) {
      bool marked = false;
      tickFor(pause, [&] {
        // The other process writes while the folder is away.
        if (!marked)
          marked =
              probe.ask("mark " + std::to_string(mIDs["Local/Leads/Init.qvp"]) + " 7") == "marked";
        return marked && rowsBelow("\\Local\\Bass") == 0;
      });
      EXPECT_EQ(rowsBelow("\\Local\\Bass"), 0) << "the library saw the folder away";
    } else {
      EXPECT_EQ(probe.ask("mark " + std::to_string(mIDs["Local/Leads/Init.qvp"]) + " 7"), "marked");
    }
    ASSERT_EQ(run({"mv", away, (local() / "Bass").string()}), 0);
    settle();
    EXPECT_EQ(probe.ask("quit"), "");

    EXPECT_EQ(outside("SELECT coalesce(max(tagID), -1) FROM tagMap WHERE presetID=" +
                      std::to_string(mIDs["Local/Leads/Init.qvp"]) + " AND tagID < 10000;"),
              7)
        << "the other process's mark";
    outsideExec(
        "DELETE FROM tagMap WHERE presetID=" + std::to_string(mIDs["Local/Leads/Init.qvp"]) + ";");
    const int kept = expectEveryRow(metaTags, "Local/Bass");
    figures += " " + std::to_string(pause.count() / 1000.0).substr(0, 4) +
               " s: " + std::to_string(kept) + " of " + std::to_string(marksBelow("Local/Bass")) +
               ";";
    // And a rebuild afterwards keeps them.
    ASSERT_TRUE(library().startRescan(false, false, 0));
    settle();
    expectEveryRow(metaTags, "Local/Bass");
    handle()->removeListener(&mList);
  }
  std::printf("[ figures  ] marks after the folder was away for%s\n", figures.c_str());
}

// The folder leaves and comes back across a restart of the host: away while the library runs
// and back while it is closed; away while it runs, reopened while away and back while it runs;
// away while it is closed, reopened (the rebuild finds the presets gone) and back while it runs.
// Expected: the presets come back with their IDs, marks and tags each time.
TEST_F(FolderMovesTest, MarksOfAFolderThatLeftComeBackAcrossARestart) {
  enum When { Running, Closed };
  struct Case {
    const char* name;
    When leaves, returns;
    bool reopenWhileAway;
  };
  const Case cases[] = {
      {"away running, back closed", Running, Closed, false},
      {"away running, reopened away, back running", Running, Running, true},
      {"away closed, reopened away, back running", Closed, Running, true},
  };
  std::string figures;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::map<std::string, std::int64_t> metaTags = watchFreshLibrary();
    const std::string away = (folder() / "Outside" / "Bass").string();
    const auto close = [this] {
      if (handle()) handle()->removeListener(&mList);
      closeLibrary();
    };
    const auto reopen = [this, &close] {
      close();
      setUpLibrary(true);
      handle()->addListener(&mList, mTimer);
      settle();
    };

    if (each.leaves == Closed) close();
    ASSERT_EQ(run({"mv", (local() / "Bass").string(), away}), 0);
    if (each.leaves == Running) {
      tickFor(std::chrono::milliseconds(0), [&] { return rowsBelow("\\Local\\Bass") == 0; });
      close();
    }
    if (each.reopenWhileAway) {
      setUpLibrary(true);
      handle()->addListener(&mList, mTimer);
      settle();
      EXPECT_EQ(rowsBelow("\\Local\\Bass"), 0);
    }
    ASSERT_EQ(run({"mv", away, (local() / "Bass").string()}), 0);
    if (each.returns == Running) settle();
    reopen();
    const int kept = expectEveryRow(metaTags, "Local/Bass");
    figures += std::string(" ") + each.name + ": " + std::to_string(kept) + " of " +
               std::to_string(marksBelow("Local/Bass")) + ";";
    EXPECT_EQ(outside("SELECT count(*) FROM keptMarks;"), 0) << "every kept mark was given back";
    handle()->removeListener(&mList);
  }
  std::printf("[ figures  ] marks after a restart:%s\n", figures.c_str());
}

// Marks kept aside are bounded and end with the user's own delete: a preset deleted in the
// browser keeps nothing aside; with the table full, a preset moved out of the library (by mv)
// keeps its mark aside in place of the oldest, and no more than the limit are held.
TEST_F(FolderMovesTest, KeptMarksAreBoundedAndEndWithTheUsersDelete) {
  writeLibrary();
  setUpLibrary(true);
  handle()->addListener(&mList, mTimer);
  markLibrary();
  settle();
  EXPECT_EQ(outside("SELECT count(*) FROM sqlite_master WHERE name = 'keptMarks';"), 0)
      << "as an earlier release left the file: the table comes with the first mark kept";
  ASSERT_TRUE(library().removePreset(mIDs["Local/Bass/Deep.qvp"], false));
  ASSERT_EQ(run({"mv", (local() / "Bass" / "Acid.qvp").string(), folder().string()}), 0);
  settle();
  EXPECT_EQ(outside("SELECT count(*) FROM keptMarks;"), 1) << "the delete ended Deep's mark";
  EXPECT_EQ(outside("SELECT presetID FROM keptMarks;"), mIDs["Local/Bass/Acid.qvp"]);

  constexpr std::int64_t kLimit = AM_Presets::kKeptMarksLimit;
  outsideExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(kLimit + 500) +
              ") INSERT INTO keptMarks(name, format, size, hash, presetID, tagID) SELECT 'Old' || "
              "i, 1, 10, i, 100000 + i, 1 FROM n;");
  ASSERT_EQ(run({"mv", (local() / "Leads" / "Saw.qvp").string(), folder().string()}), 0);
  settle();
  EXPECT_EQ(outside("SELECT count(*) FROM keptMarks;"), kLimit);
  EXPECT_EQ(outside("SELECT count(*) FROM keptMarks WHERE presetID=" +
                    std::to_string(mIDs["Local/Leads/Saw.qvp"]) + " AND tagID=4;"),
            1)
      << "the newest is kept";
  EXPECT_EQ(outside("SELECT count(*) FROM keptMarks WHERE presetID=" +
                    std::to_string(mIDs["Local/Bass/Acid.qvp"]) + ";"),
            0)
      << "the oldest went";
  // Saw comes back: its mark and its ID with it.
  ASSERT_EQ(run({"mv", (folder() / "Saw.qvp").string(), (local() / "Leads").string()}), 0);
  settle();
  EXPECT_EQ(rowOf("Local/Leads/Saw.qvp"),
            std::to_string(mIDs["Local/Leads/Saw.qvp"]) + "|4|" +
                std::to_string(metaTagsOfLibrary().at("Local/Leads/Saw.qvp")));
  handle()->removeListener(&mList);
}

}  // namespace
}  // namespace folder_moves_test_cpp
