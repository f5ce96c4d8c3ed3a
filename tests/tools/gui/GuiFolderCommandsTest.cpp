// trommelux-gui's "folder" and "presets" on the product's library: a library folder shows its
// own presets in natural order, and choosing it confines the author folders to it (a sibling
// whose name begins the same stays out); unknown folders and a missing data folder refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace gui_folder_commands_test_cpp {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class GuiFolderCommands : public trx_gui_test::LibraryDriverTest {
 protected:
  GuiFolderCommands() : LibraryDriverTest("folder-commands") {
    const struct {
      const char* file;
      const char* author;
    } presets[] = {{"Bass/Pad 2.qvp", "Mike"},
                   {"Bass/pad 10.qvp", "Mike"},
                   {"Bass/Pad 1.qvp", "bob"},
                   {"Bass/Soft/Deep.qvp", "Mike"},
                   {"Bass 2/Other.qvp", "Mike"}};
    for (const auto& preset : presets)
      writePreset(preset.file, std::string("/*@Meta\n\nAuthor:\n'") + preset.author +
                                   "'\n*/\n#AM=Trommelux\n#cm=main\n");
  }
  trx_test::CommandResult run(const std::string& script, bool data) {
    return runOnEngine("folders.script", script, {.data = data, .trace = "trace.txt"});
  }
  // The trace's lines of the two commands.
  Lines folderLines() {
    Lines lines;
    for (const std::string& line : trx_gui_test::fileLines(mFolder / "trace.txt"))
      if (line.rfind("folder ", 0) == 0 || line.rfind("preset", 0) == 0) lines.push_back(line);
    return lines;
  }
};

TEST_F(GuiFolderCommands, AFolderShowsItsPresetsAndConfinesTheAuthorFolders) {
  const auto result =
      run("tick 4\nfolder '\\Local\\Bass'\npresets\nfolder '\\Author\\Mike'\npresets\n"
          "folder '\\Local'\nfolder '\\Author\\Mike'\npresets\n",
          true);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(folderLines(), (Lines{"folder \\Local\\Bass", "presets \\Local\\Bass 3", "preset Pad 1",
                                  "preset Pad 2", "preset pad 10",
                                  // Below \Local\Bass: not the sibling "Bass 2".
                                  "folder \\Author\\Mike", "presets \\Author\\Mike 3",
                                  "preset Deep", "preset Pad 2", "preset pad 10", "folder \\Local",
                                  "folder \\Author\\Mike", "presets \\Author\\Mike 4",
                                  "preset Deep", "preset Other", "preset Pad 2", "preset pad 10"}));
}

TEST_F(GuiFolderCommands, UnknownFoldersAndAMissingLibraryAreRefused) {
  const auto nowhere = run("tick 4\nfolder '\\Local\\Nowhere'\n", true);
  EXPECT_EQ(nowhere.exitCode, 2);
  EXPECT_NE(nowhere.output.find("no folder \\Local\\Nowhere"), std::string::npos) << nowhere.output;
  const auto without = run("folder '\\Local'\n", false);
  EXPECT_EQ(without.exitCode, 2);
  EXPECT_NE(without.output.find("needs --data"), std::string::npos) << without.output;
}

}  // namespace
}  // namespace gui_folder_commands_test_cpp
