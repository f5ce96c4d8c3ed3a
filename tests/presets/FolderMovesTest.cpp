// Favourite and junk marks, IDs and tags of presets whose folder a user renames or moves: on a
// watching library (real folders, the system's watcher, the moves made by rename(2) and by mv),
// with another process setting marks meanwhile, and through a rebuild scan that finds the files
// under other folders.
#include <gtest/gtest.h>

#include <cstdio>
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
      const bool quiet = !library().scanRunning() && !library().hasScanThread() &&
                         !library().rescanPending() &&
                         library().publishedStatus() == library().status() &&
                         !library().fileEventsWaiting();
      quietSteps = quiet ? quietSteps + 1 : 0;
      if (quietSteps == 2) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the library did not settle";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
    startAfresh();
    fs::remove_all(folder() / "Outside");
    fs::create_directories(folder() / "Outside");
    writeLibrary();
    setUpLibrary(true);
    handle()->addListener(&mList, mTimer);
    markLibrary();
    std::map<std::string, std::int64_t> metaTags;
    for (const Preset& preset : kPresets)
      metaTags[preset.file] = outside("SELECT coalesce(sum(tagID), 0) FROM tagMap WHERE presetID=" +
                                      std::to_string(mIDs[preset.file]) + " AND tagID >= 10000;");
    settle();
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

}  // namespace
}  // namespace folder_moves_test_cpp
