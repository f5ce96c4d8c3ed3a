// trommelux-soundset install as a real process: a sound set made with Python's zipfile goes into
// a data folder and its preset library (an SQLite file read with sqlite3), twice.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "ScopedEnv.h"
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

// A data folder with its Data entry and the product's own tag list and NKS map.
void makeDataFolder(const fs::path& data) {
  fs::create_directories(data / "Data");
  const fs::path scripts = trx_test::testPath("TRX_SCRIPTS_FOLDER");
  fs::create_directories(data / "Scripts");
  for (const char* name : {"Trommelux_Presets.tags", "Trommelux.nksmap"})
    fs::copy_file(scripts / name, data / "Scripts" / name);
}

// A description for the product; extra members are added last (a repeated key wins).
std::string description(const std::string& title, const std::string& extra = "") {
  return R"({"type": "qorv-soundset", "manufacturer": "Qorv", "main_product": "Trommelux",
    "sub_product": ["Trommelux"], "title": ")" +
         title + R"(", "revision": 2)" + extra + "}";
}

bool isEmptyOrMissing(const fs::path& folder) {
  return !fs::exists(folder) || fs::is_empty(folder);
}

TEST(SoundSetInstallTool, InstallsIntoTheDataFolderAndItsLibraryOnce) {
  trx_test::TempFolder temp{"install-tool"};
  const fs::path data = temp / "Trommelux.data";
  makeDataFolder(data);
  const fs::path set = temp / "Set.zip";
  trx_test::makeZip(set, {{"config.json", description("Tool Set")},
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

// The command line installs by the editor's rule: what a drop would refuse, it refuses, with
// the reason, status 1 and nothing written; and a set with nothing for the product is no success.
TEST(SoundSetInstallTool, RefusesWhatTheEditorRefusesAndSaysWhy) {
  trx_test::TempFolder temp{"install-refused"};
  const fs::path data = temp / "Trommelux.data";
  makeDataFolder(data);
  const std::string preset = "Presets/Trommelux/Bass/Deep.qvp";
  struct Case {
    const char* what;
    std::string config;
    const char* said;
  };
  const Case cases[] = {
      {"no main product", R"({"type": "qorv-soundset", "title": "T", "sub_product": ["Trommelux"],
        "revision": 1})",
       "hasn't required key 'main_product'"},
      {"another product", description("T", R"(, "main_product": "Tarvo2")"),
       "product Tarvo2 not compatible with product Trommelux"},
      {"another sub-product", description("T", R"(, "sub_product": ["Tarvo2"])"),
       "subproduct Trommelux not compatible with soundset 'T' subproducts 'Tarvo2'"},
      {"a newer product", description("T", R"(, "min_product_version": "99.0")"),
       "is smaller than required value 6488064"},
      {"a title of the wrong type", description("T", R"(, "title": 7)"),
       "key 'title' has the wrong type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path set = temp / "Set.zip";
    fs::remove(set);
    trx_test::makeZip(set, {{"config.json", c.config}, {preset, "bytes"}});
    const auto result = tool({"install", set.string(), "--data", data.string()});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(contains(result.output, c.said)) << result.output;
    EXPECT_TRUE(contains(result.output, "nothing installed")) << result.output;
    EXPECT_TRUE(isEmptyOrMissing(data / "Receipts"));
    EXPECT_FALSE(fs::exists(data / "Presets"));
  }

  // Fits the product, but holds nothing it installs: no success, no receipt.
  const fs::path meta = temp / "Meta.zip";
  trx_test::makeZip(
      meta, {{"config.json", description("Meta")}, {"Info.plist", "x"}, {"Readme.txt", "x"}});
  const auto nothing = tool({"install", meta.string(), "--data", data.string()});
  EXPECT_EQ(nothing.exitCode, 1) << nothing.output;
  EXPECT_TRUE(contains(nothing.output, "could not install soundset\n")) << nothing.output;
  EXPECT_TRUE(contains(nothing.output, "'Meta' holds nothing this product installs"))
      << nothing.output;
  EXPECT_TRUE(contains(nothing.output, "skipped: Readme.txt of 'Meta'")) << nothing.output;
  EXPECT_TRUE(isEmptyOrMissing(data / "Receipts"));
}

// Three files of 100 MB for a data folder on a file system of 200 MB: refused before the first
// byte, with the room it needs and has; no receipt is written.
TEST(SoundSetInstallTool, ASetTooLargeForTheDiskIsRefusedBeforeWriting) {
  trx_test::TempFolder temp{"install-full"};
  const fs::path data = temp / "Trommelux.data";
  const trx_test::SmallFileSystem small(data, "200m");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << small.error();
  makeDataFolder(data);
  // The user's presets and everything else of the install live in the data folder.
  const trx_test::ScopedEnv home("HOME", data.c_str());
  const fs::path set = temp / "Big.zip";
  const std::string hundred(100u << 20, '\0');
  trx_test::makeZip(set, {{"config.json", description("Big")},
                          {"Presets/Trommelux/Big/A.qvp", hundred},
                          {"Presets/Trommelux/Big/B.qvp", hundred},
                          {"Presets/Trommelux/Big/C.qvp", hundred}});
  const auto plan = tool({"plan", set.string(), data.string()});
  ASSERT_EQ(plan.exitCode, 0) << plan.output;
  ASSERT_TRUE(contains(plan.output, data.string())) << "the install would write elsewhere:\n"
                                                    << plan.output;
  const auto result = tool({"install", set.string(), "--data", data.string()});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(contains(result.output, "nothing installed, not enough room: the sound sets need "))
      << result.output;
  EXPECT_TRUE(isEmptyOrMissing(data / "Receipts"));
  for (const auto& name : trx_test::listTree(data))
    EXPECT_EQ(name.find(".qvp"), std::string::npos) << name;
  EXPECT_GT(fs::space(data).available, 150u << 20);
}

}  // namespace
}  // namespace sound_set_install_tool_test_cpp
