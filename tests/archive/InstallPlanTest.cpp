// Install receipts and install planning against a product data folder in a temporary HOME.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "AM_FileArchiveDir.h"
#include "AM_InstallPlan.h"
#include "AM_SoundSetConfig.h"
#include "AM_SoundSetReceipt.h"
#include "ArchiveTestSupport.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace install_plan_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using trx_test::TempFolder;

namespace {

// The log first: its temporary HOME must not be the data folder's.
class InstallPlanTest : public testing::Test {
 protected:
  // Members are built in the order they are declared, so the data folder is set up second and its
  // HOME is the one in force while a test runs.
  trx_test::LogCapture mLog;
  trx_test::TempDataFolder mData;
  TempFolder mTemp{"plan"};
};

// Checks the receipt in three ways: its content with jq, its layout as raw text, and its values by
// reading it back. The two times are seconds since 1970.
TEST_F(InstallPlanTest, ReceiptIsSortedIndentedJsonThatReadsBack) {
  ASSERT_TRUE(writeInstallReceipt("Qorv", "Trommelux", "Trommelux", 66051, "Bass Set", 3,
                                  1700000000, 1700000100));
  const auto path = receiptPath("Qorv", "Trommelux", "Bass Set");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, mData.dataFolder() / "Receipts" / "Bass Set.json");
  const std::string expected = R"({"title": "Bass Set", "revision": 3, "sub_product": "Trommelux",
    "min_product_version": 66051, "main_product": "Trommelux", "manufacturer": "Qorv",
    "LastInstallDateStarted": 1700000000, "LastInstallDateFinished": 1700000100})";
  trx_test::writeFile(mTemp / "expected.json", expected);
  // Both files go through jq with sorted keys, so this comparison sees values alone. It would miss
  // a wrong key order or indentation, which the raw text below is for.
  const auto ours = trx_test::runCommand({"jq", "-S", ".", path->string()});
  const auto theirs = trx_test::runCommand({"jq", "-S", ".", (mTemp / "expected.json").string()});
  ASSERT_EQ(ours.exitCode, 0) << ours.output;
  EXPECT_EQ(ours.output, theirs.output);
  const std::string raw = trx_test::readFile(*path);
  // Capital letters sort before small ones, and F before S, so LastInstallDateFinished has to be
  // the first key, indented by four spaces.
  EXPECT_EQ(raw.rfind("{\n    \"LastInstallDateFinished\": 1700000100,\n", 0), 0u) << raw;
  const auto back = readInstallReceipt("Qorv", "Trommelux", "Bass Set");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, nlohmann::json::parse(expected));
  const InstallWindow window = installWindowFromReceipt(back);
  EXPECT_EQ(window.started, 1700000000);
  EXPECT_EQ(window.finished, 1700000100);
}

// A receipt that is absent and one that cannot be parsed are different answers: the first gives an
// empty result, the second throws. Code that reads receipts has to be ready for both.
TEST_F(InstallPlanTest, ReceiptEdges) {
  EXPECT_FALSE(readInstallReceipt("Qorv", "Trommelux", "Never Installed"));
  EXPECT_FALSE(fs::exists(mData.dataFolder() / "Receipts"));  // reading creates no folder
  // The title becomes part of the file name, so one that leads out of the Receipts folder is
  // refused and the call answers false.
  EXPECT_FALSE(writeInstallReceipt("Qorv", "Trommelux", "T", 0, "../../evil", 1, 0, 0));
  EXPECT_FALSE(fs::exists(mData.dataFolder() / "evil.json"));
  // Cut off in the middle of a key, as a half-written file would be.
  trx_test::writeFile(mData.dataFolder() / "Receipts" / "Broken.json", "{\"LastInstall");
  EXPECT_THROW(readInstallReceipt("Qorv", "Trommelux", "Broken"), nlohmann::json::parse_error);
  // The start decides. With a start alone the window ends where it begins, 5 to 5. An end without
  // a start, a time stored as a string, or JSON that is no object gives 0 to 0, and none of them
  // throws.
  const struct {
    const char* receipt;
    std::int64_t started, finished;
  } windows[] = {
      {R"({"LastInstallDateStarted": 5})", 5, 5},
      {R"({"LastInstallDateFinished": 9})", 0, 0},
      {R"({"LastInstallDateStarted": "5"})", 0, 0},
      {"[]", 0, 0},
  };
  for (const auto& w : windows) {
    const auto window = installWindowFromReceipt(nlohmann::json::parse(w.receipt));
    EXPECT_EQ(window.started, w.started) << w.receipt;
    EXPECT_EQ(window.finished, w.finished) << w.receipt;
  }
  EXPECT_EQ(installWindowFromReceipt(std::nullopt).started, 0);
}

TEST_F(InstallPlanTest, FolderMapFollowsTheContentMapThenTheSubProducts) {
  const FolderMap map = makeFolderMap("Qorv", "Trommelux", {"Trommelux", "Extra"});
  // Seven folders for each of two sub products make 14 entries.
  ASSERT_EQ(map.entries.size(), 14u);
  const char* folders[] = {"Presets", "NKS Presets", "NKS Previews", "Documentation",
                           "Modules", "Wavetables",  "Tunefiles"};
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    // The sub product changes fastest. Entry 5, for example, has 5 / 2 = 2, NKS Previews, and 5 %
    // 2 = 1, Extra.
    EXPECT_EQ(map.entries[i].folderName, folders[i / 2]) << i;
    EXPECT_EQ(map.entries[i].subProduct, i % 2 ? "Extra" : "Trommelux") << i;
    EXPECT_EQ(map.entries[i].target.string().rfind(mData.dataFolder().string(), 0), 0u)
        << map.entries[i].target;
  }
  EXPECT_FALSE(fs::exists(map.entries[0].target));  // planning creates no folder
}

// Here the sub product's name finds the data folder, as no folder exists for the product TarvoKX
// itself. With the unknown sub product Other nothing can be resolved, and the map stays empty with
// a line in the log instead of an exception.
TEST_F(InstallPlanTest, TheBundledSecondProductUsesItsOwnProductFolder) {
  trx_test::TempDataFolder tarvo("Tarvo2");
  const FolderMap own = makeFolderMap("Qorv", "TarvoKX", {"Tarvo2"});
  ASSERT_EQ(own.entries.size(), 7u);
  EXPECT_EQ(own.entries[0].target.string().rfind(tarvo.dataFolder().string(), 0), 0u);
  // Emptied so that the line looked for below can only come from the second map.
  mLog.clear();
  const FolderMap other = makeFolderMap("Qorv", "TarvoKX", {"Other"});
  EXPECT_TRUE(other.entries.empty());  // there is no TarvoKX data folder
  EXPECT_TRUE(mLog.contains("FolderMap: Can't find mapping for sub-dir Presets."));
}

TEST_F(InstallPlanTest, MapPathTable) {
  const std::vector<std::string> subProducts{"Trommelux", "Extra"};
  const FolderMap map = makeFolderMap("Qorv", "Trommelux", subProducts);
  // Looks up the expected root in the map itself, so the table does not depend on where the
  // temporary folder lies.
  const auto target = [&](const char* folder, const char* subProduct = "Trommelux") {
    return map.find(folder, subProduct)->target;
  };
  // Presets and the NKS folders need the sub product as second element, and both names are cut
  // off: Presets/Trommelux/Bass/A.qvp leaves Bass/A.qvp. Modules, Wavetables and Tunefiles do
  // without it and go to the first sub product's target. For previews a .previews folder is put
  // before the file name, so Bass/A.ogg becomes Bass/.previews/A.ogg. Backslashes separate like
  // slashes, and names with an element leading upwards map to nothing.
  const struct {
    std::string name;
    bool installNks;
    std::optional<MappedPath> expected;
  } cases[] = {
      {"Presets/Trommelux/Bass/A.qvp", true, MappedPath{target("Presets"), "Bass/A.qvp"}},
      {"Presets/trommelux/Bass/A.qvp", true, std::nullopt},  // the map wants the exact name
      {"Presets/Extra/Trommelux/A.qvp", true,
       MappedPath{target("Presets", "Extra"), "Trommelux/A.qvp"}},  // first match from the left
      {"Presets\\Trommelux\\Bass\\A.qvp", true, MappedPath{target("Presets"), "Bass/A.qvp"}},
      {"Presets", true, std::nullopt},
      {"Presets/Trommelux", true, MappedPath{target("Presets"), ""}},
      {"NKS Presets/Trommelux/A.nksf", false, std::nullopt},
      {"NKS Presets/Trommelux/A.nksf", true, MappedPath{target("NKS Presets"), "A.nksf"}},
      {"NKS Previews/Trommelux/Bass/A.ogg", true,
       MappedPath{target("NKS Previews"), "Bass/.previews/A.ogg"}},
      {"NKS Previews/Trommelux/Bass", true, MappedPath{target("NKS Previews"), "Bass/.previews"}},
      {"Modules/Filters/A.qvm", false, MappedPath{target("Modules"), "Filters/A.qvm"}},
      {"Modules", false, MappedPath{target("Modules"), ""}},
      {"Tunefiles/just.tun", false, MappedPath{target("Tunefiles"), "just.tun"}},
      {"Wavetables/x.wav", false, MappedPath{target("Wavetables"), "x.wav"}},
      {"Other/x.qvp", true, std::nullopt},
      {"../Presets/Trommelux/x.qvp", true, std::nullopt},
      {"Modules/../../x", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mapped = map.mapPath(c.name, subProducts, c.installNks);
    // Ends the test on a mismatch, so the expected value read below is sure to exist whenever
    // there is a mapped one.
    ASSERT_EQ(mapped.has_value(), c.expected.has_value());
    if (mapped) {
      EXPECT_EQ(mapped->targetRoot, c.expected->targetRoot);
      EXPECT_EQ(mapped->relativePath, c.expected->relativePath);
    }
  }
  mLog.clear();
  // A sub product that is not in the list passed in maps to nothing, even though the map has a
  // target for it, and an error is logged.
  EXPECT_FALSE(map.mapPath("Presets/Trommelux/A.qvp", {"Elsewhere"}, true));
  EXPECT_TRUE(mLog.contains("ERROR[map]: no subproduct for path Presets/Trommelux/A.qvp"));
  // A name of 30,000 elements maps in one pass.
  std::string deep = "Presets/Trommelux";
  // After Presets and Trommelux are cut off, 30,000 folders and the file name remain, hence the
  // 30,001 counted below.
  for (int i = 0; i < 30000; ++i) deep += "/d";
  const auto mapped = map.mapPath(deep + "/A.qvp", subProducts, true);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(std::distance(mapped->relativePath.begin(), mapped->relativePath.end()), 30001);
}

TEST_F(InstallPlanTest, PlanCountsNewIdenticalAndDifferingFiles) {
  const FolderMap map = makeFolderMap("Qorv", "Trommelux", {"Trommelux"});
  const fs::path presets = map.find("Presets", "Trommelux")->target;
  const fs::path set = mTemp / "Set";
  trx_test::writeFile(set / "config.json",
                      R"({"type": "qorv-soundset", "sub_product": "Trommelux", "title": "S"})");
  // Puts a file into the set and, if an installed text is given, its counterpart with the given
  // time into the product's folder. Without one the preset is new to the product.
  const auto both = [&](const std::string& name, const std::string& archived,
                        const std::optional<std::string>& installed, fs::file_time_type when) {
    trx_test::writeFile(set / "Presets/Trommelux/Bass" / name, archived);
    if (!installed) return;
    trx_test::writeFile(presets / "Bass" / name, *installed);
    fs::last_write_time(presets / "Bass" / name, when);
  };
  const auto now = fs::file_time_type::clock::now();
  const auto old = now - std::chrono::hours(24 * 30);
  both("new.qvp", "new", std::nullopt, now);
  both("same.qvp", "same bytes", "same bytes", old);
  both("differs.qvp", "archived", "user edited", old);
  // Last written by the previous install: still compared, and an older revision is replaced.
  both("window.qvp", "archived", "written by the last install", now);
  both("window-same.qvp", "same in both", "same in both", now);
  // An empty folder the product lacks, unlike Bass, which exists there already. Leads has to be
  // planned, Bass must not be.
  fs::create_directories(set / "Presets/Trommelux/Leads");
  trx_test::writeFile(set / "Modules/Filters/A.qvm", "module");
  trx_test::writeFile(set / "NKS Presets/Trommelux/A.nksf", "nks");
  for (const char* skipped : {".DS_Store", "__MACOSX/Presets/x.qvp", "Info.plist", "about.xml",
                              "Presets/Trommelux/.hidden/x.qvp", "extra.json"})
    trx_test::writeFile(set / skipped, "skipped");

  DIR::Reader reader;
  ASSERT_TRUE(reader.open(set, false, keepEverything()));
  // File times have their own clock, which may count from another year than the system clock. They
  // are converted to seconds since 1970, the unit the receipt's window is kept in.
  const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::file_clock::to_sys(now).time_since_epoch())
                              .count();
  // An hour on each side puts the files stamped now inside the window and those stamped thirty
  // days ago outside.
  const InstallWindow window{nowSeconds - 3600, nowSeconds + 3600};
  std::set<std::string> modules;
  mLog.clear();
  const InstallPlan plan = planInstall(reader, false, map, window, modules, false);
  EXPECT_EQ(plan.toWrite, 4);  // new.qvp, differs.qvp, window.qvp, A.qvm
  // Counts differs.qvp alone. The file window.qvp differs too, but its time lies within the last
  // install's window, so it is an outdated file of the installer's and no user edit.
  EXPECT_EQ(plan.differing, 1);
  EXPECT_EQ(modules, std::set<std::string>{"Filters"});
  std::map<std::string, const InstallPlanEntry*> byName;
  // The pointers lead into the plan's own list. They stay valid because the plan is constant and
  // outlives the map.
  for (const auto& entry : plan.entries) byName[entry.entryName.string()] = &entry;
  // Names the first state that holds, from the most special to the most general. An outdated file
  // such as window.qvp exists as well, so asking for exists earlier would report it as differing.
  const auto flags = [&](const std::string& name) {
    const auto it = byName.find(name);
    if (it == byName.end()) return std::string("absent");
    const auto& e = *it->second;
    return std::string(e.isFolder    ? "folder"
                       : e.identical ? "identical"
                       : e.outdated  ? "outdated"
                       : e.exists    ? "differs"
                                     : "new");
  };
  EXPECT_EQ(flags("Presets/Trommelux/Bass/new.qvp"), "new");
  EXPECT_EQ(flags("Presets/Trommelux/Bass/same.qvp"), "identical");
  EXPECT_EQ(flags("Presets/Trommelux/Bass/differs.qvp"), "differs");
  EXPECT_EQ(flags("Presets/Trommelux/Bass/window.qvp"), "outdated");
  EXPECT_EQ(flags("Presets/Trommelux/Bass/window-same.qvp"), "identical");
  EXPECT_EQ(flags("Presets/Trommelux/Bass"), "absent");  // exists already
  EXPECT_EQ(flags("Presets/Trommelux/Leads"), "folder");
  EXPECT_EQ(flags("Modules/Filters/A.qvm"), "new");
  EXPECT_EQ(flags("NKS Presets/Trommelux/A.nksf"), "absent");
  // NKS files left out because NKS is not wanted are listed as skipped. Those dropped by the name
  // filter, such as Info.plist, are not listed here.
  EXPECT_EQ(plan.skipped, std::vector<std::string>{"NKS Presets/Trommelux/A.nksf"});
  for (const char* skipped : {".DS_Store", "__MACOSX/Presets/x.qvp", "Info.plist", "about.xml",
                              "Presets/Trommelux/.hidden/x.qvp", "config.json"})
    EXPECT_EQ(flags(skipped), "absent") << skipped;
  EXPECT_EQ(byName.at("Presets/Trommelux/Bass/new.qvp")->target(), presets / "Bass/new.qvp");
  EXPECT_TRUE(mLog.contains("note: skipping config.json by name filter."));
  EXPECT_TRUE(
      mLog.contains("marking file Presets/Trommelux/Bass/same.qvp to install, file "
                    "already exists, but is identical."));
  EXPECT_TRUE(mLog.contains("marking directory Presets/Trommelux/Leads for creation."));
  EXPECT_FALSE(mLog.contains("Info.plist"));
  EXPECT_FALSE(fs::exists(presets / "Leads"));  // a plan writes nothing
  mLog.clear();
  std::set<std::string> quietModules;
  // The same plan again with the second argument true, which silences the marking lines.
  planInstall(reader, true, map, window, quietModules, false);
  EXPECT_FALSE(mLog.contains("marking"));

  // NKS files in the set are not enough: the answer turns to true once the product's NKS Presets
  // folder exists.
  EXPECT_FALSE(shouldInstallNks(reader, map, {"Trommelux"}));
  fs::create_directories(map.find("NKS Presets", "Trommelux")->target);
  EXPECT_TRUE(shouldInstallNks(reader, map, {"Trommelux"}));
}

TEST_F(InstallPlanTest, PlanNeedsTheSubProductList) {
  trx_test::writeFile(mTemp / "Set/config.json", R"({"type": "qorv-soundset", "title": "S"})");
  DIR::Reader reader;
  ASSERT_TRUE(reader.open(mTemp / "Set", false, keepEverything()));
  std::set<std::string> modules;
  // Without sub_product the config has no list to hand over, and the exception reaches the caller.
  // The empty map takes no part in this. Code that plans an install has to catch it, as the
  // install job does when it turns it into an error.
  EXPECT_THROW(planInstall(reader, true, FolderMap{}, {}, modules, false), std::bad_any_cast);
}

// Files ending in .json are skipped at any depth, and so is whatever lies in or under a name
// starting with a dot. The folder __MACOSX counts at the top alone: Presets/__MACOSX/a is kept.
// The last ending decides, so a.json.qvp is a preset.
TEST(PackPathFilter, SkipsDescriptionsHiddenEntriesAndMacFolders) {
  const struct {
    const char* path;
    bool skipped;
  } cases[] = {
      {"config.json", true},    {"Presets/a.json", true},      {".DS_Store", true},
      {"Presets/.git/x", true}, {"__MACOSX/a.qvp", true},      {"Presets/__MACOSX/a", false},
      {"Presets/a.qvp", false}, {"Presets/a.json.qvp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSkippedPackPath(c.path), c.skipped) << c.path;
}

}  // namespace

}  // namespace
}  // namespace install_plan_test_cpp
