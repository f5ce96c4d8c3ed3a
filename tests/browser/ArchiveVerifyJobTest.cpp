// The verify job with the preset library's checks (ArchiveVerifyBridge) over small sound-set
// folders and zips: the findings, the logs beside the sources and whether anything is packed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../archive/ArchiveTestSupport.h"
#include "AM_ArchiveProgress.h"
#include "AM_FileArchive.h"
#include "AM_PluginDefinition.h"
#include "AM_PresetFileTypes.h"
#include "AM_RecycleBin.h"
#include "AM_VerifyJob.h"
#include "ArchiveVerifyBridge.h"
#include "LogCapture.h"

namespace archive_verify_job_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;

using Files = std::vector<std::pair<std::string, std::string>>;

// The extra text is spliced in after a comma, and an empty string drops the comma as well, so
// config("") is still valid JSON, only without the 'sub_product' key that the default brings.
std::string config(const std::string& extra = R"("sub_product": ["Trommelux", "Vendrak"])") {
  return R"({"type": "qorv-soundset", "manufacturer": "Qorv", "main_product": "Trommelux",
      "title": "Keys", "min_product_version": "1.0.0", "author": "Ann", "copyright": "c",
      "description": "d", "revision": 1)" +
         std::string(extra.empty() ? "" : ", ") + extra + "}";
}

// The smallest preset text the cases need: a meta comment with author and bank, then the product
// after "#AM=" and the module after "#cm=". With an empty bank the comment reads "Bank:" followed
// by '', which is how the "requires Bank name" finding is provoked.
std::string preset(const std::string& product, const std::string& module = "main",
                   const std::string& bank = "Factory") {
  return "/*@Meta\n\nAuthor:\n'Ann'\n\nBank:\n'" + bank + "'\n\n*/\n#AM=" + product +
         "\n#cm=" + module + "\nPCore=1\n";
}

class ArchiveVerifyJobTest : public testing::Test {
 protected:
  // The table is static so that its rows outlive the constructor, and rows without an initializer
  // are zero. Both products share one maker code, so a set may hold presets of either.
  ArchiveVerifyJobTest() {
    static const PluginDefinition table[AM_PluginDefinitions::kRows] = {
        {0, fourCharCode("KqTx"), 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200, 600},
        {0, fourCharCode("KqVd"), 2, "Vendrak", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200, 600}};
    AM_PluginDefinitions::install(table);
    // Ties the module name "Filter" inside a preset to the folder "Filters". The cases with
    // "Modules/Filters/Low/F.qvp" hold a preset whose "#cm=" line says "Filter".
    registerPresetTypeName("Filter", "Filters");
    AM_Platform::installRecycleBin(&mTrash);
    mContext->pluginName = "Trommelux";
    mContext->presets = std::make_shared<ArchiveVerifyBridge>();
    // Logs are noted instead of opened. The lambda holds this, so it must not be called once the
    // fixture is gone.
    mContext->openLog = [this](const fs::path& log) { mOpened.push_back(log); };
  }
  // Both installs hold for the whole process. The body of a destructor runs before the members go,
  // so the recycle bin is taken out while mTrash still exists.
  ~ArchiveVerifyJobTest() override {
    AM_PluginDefinitions::install(nullptr);
    AM_Platform::installRecycleBin(nullptr);
  }

  // Nothing is deleted first: a second call with the same name would add to the files already
  // there, so every set in a test needs a name of its own.
  fs::path folderSet(const std::string& name, const Files& files) {
    for (const auto& [path, bytes] : files) trx_test::writeFile(mTemp / name / path, bytes);
    return mTemp / name;
  }

  trx_test::LogCapture mLog;
  trx_test::TempFolder mTemp{"verify-job"};
  // Built from mTemp, so it has to be declared after it: members are initialized in the order of
  // their declaration.
  AM_Platform::FreedesktopTrash mTrash{mTemp / "Trash"};
  SharedProgress mProgress;
  std::shared_ptr<VerifyThreadContext> mContext = std::make_shared<VerifyThreadContext>();
  std::vector<fs::path> mOpened;
};

TEST_F(ArchiveVerifyJobTest, FindingsOfSmallSets) {
  const std::string good = preset("Trommelux");
  // A case with an empty error list must pass and any other must fail. The list is compared as a
  // whole, so an extra finding or a changed order fails the case too.
  const struct Case {
    const char* name;
    bool zip;
    Files files;
    std::vector<std::string> errors;  // exactly these, in order
  } cases[] = {
      {"passes",
       false,
       {{"config.json", config()},
        {"Presets/Trommelux/Soft/Pad.qvp", good},
        {".DS_Store", "finder"},  // a folder's own: ignored
        {"Modules/Filters/Low/F.qvp", preset("Trommelux", "Filter")},
        {"Documentation/Read.pdf", "%PDF"}},
       {}},
      {"a preset directly in its product folder",
       false,
       {{"config.json", config()}, {"Presets/Trommelux/Pad.qvp", good}},
       {"'Presets/Trommelux/Pad.qvp' requires a subfolder."}},
      {"the same with factory content",
       false,
       {{"config.json", config(R"("sub_product": ["Trommelux"], "factory_content": "")")},
        {"Presets/Trommelux/Pad.qvp", good}},
       {}},
      {"one name in two folders",
       false,
       {{"config.json", config()},
        {"Presets/Trommelux/Soft/Pad.qvp", good},
        {"Presets/Trommelux/Hard/Pad.qvp", good}},
       {"preset name 'Pad' is not unique, appears 2 times."}},
      {"an effect's extension on an instrument",
       false,
       {{"config.json", config()}, {"NKS Presets/Trommelux/Soft/Pad.nksfx", good}},
       {"'NKS Presets/Trommelux/Soft/Pad.nksfx' extension should be '.nksf' but is '.nksfx'"}},
      {"previews for one of two products",
       false,
       {{"config.json", config()},
        {"NKS Presets/Trommelux/Soft/Pad.nksf", good},
        {"NKS Presets/Vendrak/Soft/Lead.nksf", preset("Vendrak")},
        {"NKS Previews/Trommelux/Soft/Pad.nksf.ogg", "OggS"}},
       {"product Vendrak has no NKS previews"}},
      {"a top-level .DS_Store in an archive",
       true,
       {{"config.json", config()}, {".DS_Store", "finder"}},
       {"'.DS_Store' file not recognized"}},
      {"a module preset without sub_product",
       true,
       {{"config.json", config("")}, {"Modules/Filters/Low/F.qvp", preset("Trommelux", "Filter")}},
       {"config: missing key 'sub_product'.", "soundset has no key 'sub_product'.",
        "'Modules/Filters/Low/F.qvp' could not be checked: the soundset names no 'sub_product'."}},
      {"no author's bank, another product",
       false,
       {{"config.json", config()},
        {"Presets/Trommelux/Soft/A.qvp", preset("Trommelux", "main", "")},
        {"Presets/Trommelux/Soft/B.qvp", preset("Tarvo2")}},
       {"preset 'Presets/Trommelux/Soft/A.qvp' requires Bank name.",
        "'Presets/Trommelux/Soft/B.qvp' wrong product name, found: 'Tarvo2' expected: "
        "'Trommelux'"}},
  };
  // Numbers the sources set1, set2 and so on, so that no case finds files or logs of the one
  // before.
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "set" + std::to_string(++number);
    fs::path source = folderSet(name, c.files);
    // For an archive case the same files go into a zip beside the folder, and the zip becomes the
    // source. The .DS_Store cases depend on this difference: ignored in a folder, reported in an
    // archive.
    if (c.zip) {
      trx_test::makeZip(mTemp / (name + ".zip"), c.files);
      source = mTemp / (name + ".zip");
    }
    // All cases share one context, so old reports are dropped first; the one report found
    // afterwards then belongs to this source.
    mContext->reports.clear();
    EXPECT_EQ(verify({source}, true, mProgress, *mContext), c.errors.empty());
    ASSERT_EQ(mContext->reports.size(), 1u);
    // A copy, because the filter below erases from it. The filter is left out when the first
    // expected error itself begins with "config:", as for the set without 'sub_product'.
    std::vector<std::string> errors = mContext->reports[0].errors;
    // The description check's own findings come first; keep only what the case names.
    if (c.errors.empty() || c.errors[0].rfind("config:", 0) != 0)
      std::erase_if(errors, [](const std::string& e) { return e.rfind("config:", 0) == 0; });
    EXPECT_EQ(errors, c.errors);
    // Progress counts in percent and is shared by the cases. It has to reach the end for failing
    // sources as well.
    EXPECT_EQ(mProgress.fraction(), 100.f);
  }
}

// A passing and a failing source: nothing is packed, both logs are written with CR LF line ends,
// and the one with errors is opened. Alone, the passing source is packed.
TEST_F(ArchiveVerifyJobTest, AFailingSourcePacksNothingAndEveryLogIsWritten) {
  const fs::path good = folderSet(
      "Good", {{"config.json", config()}, {"Presets/Trommelux/Soft/Pad.qvp", preset("Trommelux")}});
  const fs::path bad = folderSet("Bad", {{"config.json", config()}, {"Stray.txt", "x"}});
  // The good folder is given with a slash at its end. Its log must still land beside the folder as
  // "Good.qorv-soundset-log.txt", while the first line of the log repeats the path as it was
  // given.
  EXPECT_FALSE(
      verifyAndPack(kKindSoundSet, {good.string() + "/", bad}, true, mProgress, *mContext));
  mContext->finish();
  EXPECT_FALSE(fs::exists(mTemp / "Good.qorv-soundset"));
  EXPECT_FALSE(fs::exists(mTemp / "Bad.qorv-soundset"));
  const fs::path goodLog = mTemp / "Good.qorv-soundset-log.txt";
  const fs::path badLog = mTemp / "Bad.qorv-soundset-log.txt";
  EXPECT_EQ(mOpened, std::vector<fs::path>{badLog});
  const std::string failed = trx_test::readFile(badLog);
  // rfind with position 0 looks only at the start, so this is a "starts with" test: the head of
  // the log is fixed to the byte and the rest of the manifest stays free.
  EXPECT_EQ(failed.rfind("verify for path " + bad.string() +
                             " reported 1 problem(s):\r\n\r\n'Stray.txt' file not recognized\r\n"
                             "\r\n\r\nmanifest:\r\n\r\n'config.json' found.\r\n",
                         0),
            0u)
      << failed;
  const std::string passed = trx_test::readFile(goodLog);
  EXPECT_EQ(passed.rfind("verify for path " + good.string() + "/ passed.\r\n\r\nmanifest:\r\n", 0),
            0u)
      << passed;
  // Searched for anywhere in the log, so the place of the preset's line in the manifest is left
  // open.
  EXPECT_NE(passed.find("preset 'Presets/Trommelux/Soft/Pad.qvp' (verified)\r\n"),
            std::string::npos);
  // A second opinion from the system's "file" tool, which names CRLF line terminators in its
  // answer.
  const auto file = trx_test::runCommand({"file", goodLog.string()});
  EXPECT_NE(file.output.find("CRLF"), std::string::npos) << file.output;

  // A new context, so that no report of the failing run is carried into this one; only the checks
  // of the presets are shared.
  auto alone = std::make_shared<VerifyThreadContext>();
  alone->pluginName = "Trommelux";
  alone->presets = mContext->presets;
  alone->openLog = [this](const fs::path& log) { mOpened.push_back(log); };
  EXPECT_TRUE(verifyAndPack(kKindSoundSet, {good}, true, mProgress, *alone));
  // The packed set is a zip, so unzip can list it whatever its extension.
  const auto listing =
      trx_test::runCommand({"unzip", "-l", (mTemp / "Good.qorv-soundset").string()});
  EXPECT_NE(listing.output.find("Presets/Trommelux/Soft/Pad.qvp"), std::string::npos)
      << listing.output;
}

TEST_F(ArchiveVerifyJobTest, PresetKeysAndPreviewArchives) {
  // The key drops the root folder, the product and the extensions, so a preset and its preview
  // "Pad.nksf.ogg" meet at the same "Strings/Pad". A path that ends at the product has no key.
  EXPECT_EQ(presetKey("Presets/Trommelux/Strings/Pad.qvp"), "Strings/Pad");
  EXPECT_EQ(presetKey("NKS Previews/Trommelux/Strings/Pad.nksf.ogg"), "Strings/Pad");
  EXPECT_EQ(presetKey("Presets/Trommelux"), "");

  // The first case is accepted; each other one breaks a single condition: an entry outside
  // ".previews", the name of another product, or a file name without "_NKS_Previews".
  const struct {
    const char* file;
    Files entries;
    bool previews;
  } cases[] = {
      {"Trommelux_NKS_Previews.zip", {{".previews/Pad.nksf.ogg", "OggS"}}, true},
      {"Trommelux_NKS_Previews.zip", {{".previews/Pad.nksf.ogg", "OggS"}, {"x.txt", ""}}, false},
      {"Vendrak_NKS_Previews.zip", {{".previews/Pad.nksf.ogg", "OggS"}}, false},
      {"Trommelux.zip", {{".previews/Pad.nksf.ogg", "OggS"}}, false},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Two cases use the same file name, so each zip gets a numbered folder of its own.
    const fs::path zip = mTemp / std::to_string(++number) / c.file;
    fs::create_directories(zip.parent_path());
    trx_test::makeZip(zip, c.entries);
    auto reader = createReader(zip);
    // The test must stop here on failure, since the reader is dereferenced below.
    ASSERT_TRUE(reader && reader->open(zip, false, keepEverything()));
    EXPECT_EQ(isNksPreviewsArchive(*reader, "Trommelux"), c.previews);
  }
}

}  // namespace
}  // namespace archive_verify_job_test_cpp
