// trommelux-gui with a data folder and the product's engine shows the product's "Presets" list on
// the real preset library: its folder dump, the focus poll, and the core's preset texts in the
// trace; without a data folder the library commands refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunCommand.h"
#include "TestPaths.h"

namespace preset_list_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PresetListDriver : public testing::Test {
 protected:
  PresetListDriver()
      : mFolder(fs::temp_directory_path() / ("trx-list-driver-" + std::to_string(::getpid()))) {
    fs::create_directories(mFolder / "data" / "Scripts");
    std::ofstream(mFolder / "data" / "Scripts" / "main.txt")
        << "CONTROL type='Pane' name='Host' parent='root'\n";
  }
  ~PresetListDriver() override {
    std::error_code ignored;
    fs::remove_all(mFolder, ignored);
  }
  trx_test::CommandResult run(const std::string& script, bool data) {
    std::ofstream(mFolder / "list.script") << script;
    std::vector<std::string> arguments{trx_test::testPath("TRX_GUI_PROGRAM"),
                                       "--context",
                                       "memory",
                                       "--engine",
                                       "--setup",
                                       (mFolder / "data/Scripts/main.txt").string(),
                                       "--script",
                                       (mFolder / "list.script").string()};
    if (data) {
      arguments.push_back("--data");
      arguments.push_back((mFolder / "data").string());
    }
    return trx_test::runCommand(arguments);
  }
  fs::path mFolder;
};

TEST_F(PresetListDriver, TheDataFoldersListIsTheProductsOnTheLibrary) {
  const auto result = run("tick 4\nfolders before.txt\nfocus\nfolders after.txt\n", true);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string before = readText(mFolder / "before.txt");
  EXPECT_EQ(before.rfind("current \"...\" \"host\"\nshown \\Local\nselected \\\n", 0), 0u)
      << before;
  for (const char* line : {"\n  Local  \\Local  open\n", "\n  User  \\User  open\n",
                           "\n  Favourites  \\Favourites", "count=*"})
    EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;
  // Nothing else changed the library: the poll changes nothing.
  const std::string after = readText(mFolder / "after.txt");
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

}  // namespace
}  // namespace preset_list_driver_test_cpp
