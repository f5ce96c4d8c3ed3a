// trommelux-soundset install as a real process: a sound set made with Python's zipfile goes into
// a data folder and its preset library (an SQLite file read with sqlite3), twice.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "TestPaths.h"

namespace sound_set_install_tool_test_cpp {
namespace {

namespace fs = std::filesystem;

trx_test::CommandResult tool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), trx_test::testPath("TRX_SOUNDSET_TOOL"));
  return trx_test::runCommand(arguments);
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST(SoundSetInstallTool, InstallsIntoTheDataFolderAndItsLibraryOnce) {
  trx_test::TempFolder temp{"install-tool"};
  const fs::path data = temp / "Trommelux.data";
  fs::create_directories(data / "Data");
  // The product's own tag list and NKS map.
  const fs::path scripts = trx_test::testPath("TRX_SCRIPTS_FOLDER");
  fs::create_directories(data / "Scripts");
  for (const char* name : {"Trommelux_Presets.tags", "Trommelux.nksmap"})
    fs::copy_file(scripts / name, data / "Scripts" / name);
  const fs::path set = temp / "Set.zip";
  trx_test::makeZip(set, {{"config.json", R"({"type": "qorv-soundset", "title": "Tool Set",
                            "sub_product": ["Trommelux"], "revision": 2})"},
                          {"Presets/Trommelux/Bass/Deep.qvp",
                           "/*@Meta\n\nAuthor: Set\n*/\n#AM=Trommelux\n#cm=main\n"}});

  const auto first = tool({"install", set.string(), "--data", data.string()});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_TRUE(contains(first.output, "soundsets installed")) << first.output;
  EXPECT_TRUE(fs::is_regular_file(data / "Receipts/Tool Set.json"));
  fs::path database;
  for (const auto& entry : fs::recursive_directory_iterator(data))
    if (entry.path().extension() == ".presetsdb") database = entry.path();
  ASSERT_FALSE(database.empty());
  const auto query = [&](const std::string& sql) {
    return trx_test::runCommand({"sqlite3", "-batch", database.string(), sql}).output;
  };
  EXPECT_EQ(query("SELECT name FROM presets;"), "Deep\n");
  EXPECT_EQ(query("SELECT scan FROM globals;"), "0\n");

  const auto second = tool({"install", set.string(), "--data", data.string()});
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_TRUE(contains(second.output, "soundset already installed")) << second.output;
  EXPECT_EQ(query("SELECT count(*) FROM presets;"), "1\n");

  const auto bad = tool({"install", (temp / "missing.zip").string(), "--data", data.string()});
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_TRUE(contains(bad.output, "install failed to load archive")) << bad.output;
  EXPECT_EQ(query("SELECT scan FROM globals;"), "0\n");
  EXPECT_EQ(tool({"install", set.string(), "--data", temp.root().string()}).exitCode, 2);
}

}  // namespace
}  // namespace sound_set_install_tool_test_cpp
