// trommelux-gui with a data folder and the product's engine shows the product's "Presets" list on
// the real preset library: its folder dump, the focus poll, and the core's preset texts in the
// trace; without a data folder the library commands refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace preset_list_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

class PresetListDriver : public trx_gui_test::DriverFolderTest {
 protected:
  PresetListDriver() : DriverFolderTest("list-driver") {
    fs::create_directories(mFolder / "data" / "Scripts");
    std::ofstream(mFolder / "data" / "Scripts" / "main.txt")
        << "CONTROL type='Pane' name='Host' parent='root'\n";
  }
  trx_test::CommandResult run(const std::string& script, bool data, bool trace = false) {
    std::ofstream(mFolder / "list.script") << script;
    std::vector<std::string> arguments{trx_test::testPath("TRX_GUI_PROGRAM"),
                                       "--context",
                                       "memory",
                                       "--engine",
                                       "--setup",
                                       (mFolder / "data/Scripts/main.txt").string(),
                                       "--script",
                                       (mFolder / "list.script").string()};
    if (trace) {
      arguments.push_back("--trace");
      arguments.push_back((mFolder / "list.trace").string());
    }
    if (data) {
      arguments.push_back("--data");
      arguments.push_back((mFolder / "data").string());
    }
    return trx_test::runCommand(arguments);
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
  for (const char* command : {"focus\n", "folders out.txt\n"}) {
    SCOPED_TRACE(command);
    const auto result = run(command, false);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("needs --data"), std::string::npos) << result.output;
  }
}

TEST_F(PresetListDriver, SaveWritesTheEnginesStateAsAPresetOfTheList) {
  const auto result =
      run("tick 4\nsave '  Warm Pad  '\nsave A/B\ntick 2\nfolders after.txt\n", true, true);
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
