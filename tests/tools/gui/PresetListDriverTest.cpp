// trommelux-gui with a data folder and the product's engine shows the product's "Presets" list on
// the real preset library: its folder dump, the focus poll, and the core's preset texts in the
// trace; without a data folder the library commands refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace preset_list_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

class PresetListDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  PresetListDriver() : LibraryDriverTest("list-driver") {}
  trx_test::CommandResult run(const std::string& script, bool data,
                              const std::vector<std::string>& more = {}) {
    return runOnEngine("list.script", script, {.data = data, .root = false, .more = more});
  }
};

TEST_F(PresetListDriver, TheDataFoldersListIsTheProductsOnTheLibrary) {
  const auto result = run("tick 4\nfolders before.txt\nfocus\nfolders after.txt\n", true);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string before = readFileText(mFolder / "before.txt");
  EXPECT_EQ(before.rfind("current \"...\" \"host\"\nshown \\Local\nselected \\\n", 0), 0u)
      << before;
  for (const char* line : {"\n  Local  \\Local  open\n", "\n  User  \\User  open\n",
                           "\n  Favourites  \\Favourites", "count=*"})
    EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;
  // Nothing else changed the library: the poll changes nothing.
  const std::string after = readFileText(mFolder / "after.txt");
  EXPECT_EQ(after.substr(after.find("\n\\")), before.substr(before.find("\n\\")));
}

TEST_F(PresetListDriver, WithoutADataFolderTheLibraryCommandsRefuse) {
  for (const char* command : {"focus\n", "folders out.txt\n", "dropfolder \\Bank \\Local\n"}) {
    SCOPED_TRACE(command);
    const auto result = run(command, false);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("needs --data"), std::string::npos) << result.output;
  }
}

// "\Favourites" (a virtual folder: it leaves as a promise) dropped on "\Local", which already
// holds a folder of that name with a preset in it, answered each way, and not answered.
TEST_F(PresetListDriver, AFolderDroppedOnATakenNameDoesWhatTheAnswerSays) {
  struct Case {
    const char* answerLine;  // the script's answer, "" for none
    const char* chosen;      // as the trace shows it
    const char* wrote;       // the folder written in Local; "" for none
    bool oldStays, oldInTrash;
  };
  const Case cases[] = {
      {"answer Stop\n", "Stop", "", true, false},
      {"answer 'Keep Both'\n", "Keep Both", "Favourites 2", true, false},
      {"answer Replace\n", "Replace", "Favourites", false, true},
      {"", "closed", "", true, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const fs::path root = mFolder / ("root" + std::to_string(++index));
    const fs::path local = root / "plugins/Trommelux.data/Presets/Trommelux";
    fs::create_directories(local / "Favourites");
    std::ofstream(local / "Favourites/Old.qvp") << "old";
    const auto result =
        run(std::string("tick 4\n") + c.answerLine + "dropfolder '\\Favourites' '\\Local'\n", true,
            {"--root", root.string(), "--trace", (mFolder / "trace.txt").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> trace = trx_gui_test::fileLines(mFolder / "trace.txt");
    auto has = [&trace](const std::string& line) {
      return std::find(trace.begin(), trace.end(), line) != trace.end();
    };
    EXPECT_TRUE(has("dragfeedback 1 Copy To Local"));
    EXPECT_TRUE(has("dialog At '" + local.string() +
                    "' Folder 'Favourites' already exists. | What to do? | Replace / Keep Both / "
                    "Stop -> " +
                    c.chosen));
    EXPECT_TRUE(has(*c.wrote ? "drop taken" : "drop refused"));
    if (*c.wrote) {
      EXPECT_TRUE(has("wrote " + (local / c.wrote).string()));
      EXPECT_TRUE(fs::is_directory(local / c.wrote / "Favourite 1")) << "the promise was written";
    } else {
      EXPECT_FALSE(fs::exists(local / "Favourites 2"));
      EXPECT_FALSE(fs::exists(local / "Favourites/Favourite 1")) << "nothing was written";
    }
    EXPECT_EQ(fs::exists(local / "Favourites/Old.qvp"), c.oldStays);
    bool inTrash = false;
    std::error_code none;
    for (fs::recursive_directory_iterator it(root / ".local/share/Trash/files", none), end;
         !none && it != end; it.increment(none))
      inTrash = inTrash || it->path().filename() == "Old.qvp";
    EXPECT_EQ(inTrash, c.oldInTrash);
  }

  // An answer that names no button of the box ends the script.
  const fs::path root = mFolder / "root-wrong";
  fs::create_directories(root / "plugins/Trommelux.data/Presets/Trommelux/Favourites");
  const auto wrong = run("tick 4\nanswer Maybe\ndropfolder '\\Favourites' '\\Local'\n", true,
                         {"--root", root.string()});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.output.find("answer 'Maybe' names no button"), std::string::npos) << wrong.output;
  const auto nowhere = run("dropfolder '\\Favourites' '\\Local\\Nowhere'\n", true);
  EXPECT_EQ(nowhere.exitCode, 2);
  EXPECT_NE(nowhere.output.find("no folder \\Local\\Nowhere"), std::string::npos) << nowhere.output;
}

TEST_F(PresetListDriver, SaveWritesTheEnginesStateAsAPresetOfTheList) {
  const auto result = run("tick 4\nsave '  Warm Pad  '\nsave A/B\ntick 2\nfolders after.txt\n",
                          true, {"--trace", (mFolder / "list.trace").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string trace = readFileText(mFolder / "list.trace");
  EXPECT_NE(trace.find("save   Warm Pad   saved Warm Pad.qvp\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("save A/B failed\n"), std::string::npos) << trace;
  const std::string after = readFileText(mFolder / "after.txt");
  // The new preset is current, with its library ID, and its folder is on show.
  EXPECT_EQ(after.rfind("current \"Warm Pad\" \".qvp\" id=", 0), 0u) << after;
  EXPECT_NE(after.find("\nshown \\User\n"), std::string::npos) << after;

  const auto without = run("save Pad\n", false);
  EXPECT_EQ(without.exitCode, 2);
  EXPECT_NE(without.output.find("needs --data"), std::string::npos) << without.output;
}

}  // namespace
}  // namespace preset_list_driver_test_cpp
