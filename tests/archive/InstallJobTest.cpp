// The install job on the test's own thread: sound sets made with Python's zipfile installed into
// a product data folder in a temporary HOME, installed again, edited and installed over.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "AM_ArchiveProgress.h"
#include "AM_InstallJob.h"
#include "AM_SoundSetReceipt.h"
#include "ArchiveTestSupport.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace install_job_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using trx_test::TempFolder;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds the text of a set's config.json. The extra text is pasted in just before the closing
// brace, so it has to start with a comma. A key given again there appears twice in the object. The
// installs below show the later value winning: a set built with an extra revision of 1 gets 1 in
// its receipt, not the 3 written here.
std::string config(const std::string& title, const std::string& extra = "") {
  return R"({"type": "qorv-soundset", "manufacturer": "Qorv", "main_product": "Trommelux",
    "sub_product": ["Trommelux"], "title": ")" +
         title + R"(", "revision": 3, "min_product_version": "1.2.3")" + extra + "}";
}

// Entries below Backups/, relative, sorted.
std::vector<std::string> backupFolders(const fs::path& data) {
  std::vector<std::string> names;
  // A product folder without Backups gives an empty list, the same as one whose Backups folder is
  // empty, so callers need not tell the two apart.
  if (!fs::exists(data / "Backups")) return names;
  for (const auto& entry : fs::directory_iterator(data / "Backups"))
    names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so the names are sorted to make results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own product data folder, log and scratch folder, and runs the job without a
// second thread. Since the job has returned by the time run() does, tests can look at the disk,
// the context and the kept messages without waiting.
class InstallJobTest : public testing::Test {
 protected:
  InstallJobTest() {
    // The members are built before this body runs, so the map resolves against the temporary data
    // folder. The two targets are where a set's Presets/Trommelux and Modules entries should land.
    const FolderMap map = makeFolderMap("Qorv", "Trommelux", {"Trommelux"});
    mPresets = map.find("Presets", "Trommelux")->target;
    mModules = map.find("Modules", "Trommelux")->target;
  }

  // A fresh context for each run, so the error count and file lists a test checks belong to that
  // run alone. The default decision answers a conflict with a backup, which keeps tests that do
  // not care about conflicts from meeting a question.
  std::shared_ptr<InstallThreadContext> newContext(int decision = InstallThreadContext::kBackUp) {
    auto context = std::make_shared<InstallThreadContext>();
    context->makerName = "Qorv";
    context->productFolderName = "Trommelux";
    context->productName = "Trommelux";
    context->conflictDecision = decision;
    return context;
  }

  fs::path zip(const std::string& name, const Entries& entries) {
    const fs::path path = mTemp / (name + ".zip");
    trx_test::makeZip(path, entries);
    return path;
  }

  // Runs the job on this thread; answers its result and keeps the progress messages.
  bool run(const std::vector<fs::path>& sources, InstallThreadContext& context,
           const InstallDatabaseUpdate& update = {}) {
    // The progress object lives for one run. Its messages and fraction are copied to the members
    // afterwards, so a second run in the same test replaces what the first one reported.
    SharedProgress progress;
    const bool result = installArchives(sources, true, progress, context, update);
    mMessages = progress.messages();
    mFraction = progress.fraction();
    return result;
  }
  // Answers an empty string when the run reported nothing, which is what the source that is no
  // archive expects.
  std::string lastMessage() const { return mMessages.empty() ? "" : mMessages.back(); }

  trx_test::LogCapture mLog;
  trx_test::TempDataFolder mData;
  TempFolder mTemp{"install"};
  fs::path mPresets, mModules;
  std::vector<std::string> mMessages;
  // Runs from 0 to 100, not from 0 to 1.
  float mFraction = 0.f;
};

// Moves a file's time thirty days back. The receipt records when the last install started and
// finished, and a differing file written within that window counts as the installer's own. A file
// changed by a test a moment after an install needs the older time to count as a user edit.
void setOld(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
}

TEST_F(InstallJobTest, InstallsEveryFileWritesTheReceiptAndASecondInstallWritesNothing) {
  // The set mixes folder entries, which end in a slash, with files. Leads holds no file, so it can
  // only appear if the folder entry itself is carried out, while Bass has no entry of its own and
  // has to be made for its files. Empty.qvp checks that zero bytes still make a file.
  const fs::path set = zip("Bass", {{"config.json", config("Bass Set")},
                                    {"Presets/", ""},
                                    {"Presets/Trommelux/", ""},
                                    {"Presets/Trommelux/Leads/", ""},
                                    {"Presets/Trommelux/Bass/A.qvp", "preset A"},
                                    {"Presets/Trommelux/Bass/Empty.qvp", ""},
                                    {"Modules/Filters/Ladder.qvm", "module"},
                                    {"Info.plist", "skipped"},
                                    {"__MACOSX/Presets/._A.qvp", "skipped"}});
  auto context = newContext();
  ASSERT_TRUE(run({set}, *context));
  EXPECT_EQ(lastMessage(), "soundsets installed");
  EXPECT_EQ(trx_test::readFile(mPresets / "Bass/A.qvp"), "preset A");
  ASSERT_TRUE(fs::is_regular_file(mPresets / "Bass/Empty.qvp"));
  EXPECT_EQ(fs::file_size(mPresets / "Bass/Empty.qvp"), 0u);
  EXPECT_EQ(trx_test::readFile(mModules / "Filters/Ladder.qvm"), "module");
  EXPECT_TRUE(fs::is_directory(mPresets / "Leads"));
  // The module's name is the folder below Modules: Modules/Filters/Ladder.qvm gives Filters.
  EXPECT_EQ(context->installedModuleNames, std::set<std::string>{"Filters"});
  EXPECT_EQ(context->installedSoundSets, std::vector<std::string>{"Bass Set"});
  // The new module file is not in this list, which holds the presets alone, in the order of the
  // archive.
  EXPECT_EQ(context->addedPresetFiles,
            (std::vector<fs::path>{mPresets / "Bass/A.qvp", mPresets / "Bass/Empty.qvp"}));
  EXPECT_TRUE(context->removedPresetFiles.empty());
  EXPECT_EQ(context->errorCount, 0) << context->firstError;
  EXPECT_FALSE(context->backupFlag);
  EXPECT_EQ(mFraction, 100.f);

  // The receipt, times left out, equals the golden one key by key.
  const fs::path receipt = mData.dataFolder() / "Receipts" / "Bass Set.json";
  // The two times differ with each run, so jq drops them. Its -S option sorts the keys, which lets
  // the outputs be compared as plain text.
  const auto ours = trx_test::runCommand(
      {"jq", "-S", "del(.LastInstallDateStarted, .LastInstallDateFinished)", receipt.string()});
  ASSERT_EQ(ours.exitCode, 0) << ours.output;
  // Two values change shape on the way from config.json to the receipt. The version "1.2.3"
  // becomes one number, 1 * 65536 + 2 * 256 + 3 = 66051, and the list with one sub product becomes
  // a plain string.
  trx_test::writeFile(mTemp / "golden.json", R"({"manufacturer": "Qorv", "main_product":
    "Trommelux", "sub_product": "Trommelux", "title": "Bass Set", "revision": 3,
    "min_product_version": 66051})");
  EXPECT_EQ(ours.output,
            trx_test::runCommand({"jq", "-S", ".", (mTemp / "golden.json").string()}).output);

  // Again, untouched (older than the window too): identical by the checksum, nothing written.
  setOld(mPresets / "Bass/A.qvp");
  // Read after the time was moved back, so a rewrite with the same bytes would still show as a
  // jump from thirty days ago to now.
  const auto before = fs::last_write_time(mPresets / "Bass/A.qvp");
  auto again = newContext();
  ASSERT_TRUE(run({set}, *again));
  EXPECT_EQ(lastMessage(), "soundset already installed");
  EXPECT_EQ(fs::last_write_time(mPresets / "Bass/A.qvp"), before);
  EXPECT_TRUE(again->addedPresetFiles.empty());
  EXPECT_TRUE(backupFolders(mData.dataFolder()).empty());
}

// The first install puts both presets in place. Then A.qvp is edited and the same set installed
// again, once for each decision. B.qvp stays identical throughout and must not turn up in a
// backup.
TEST_F(InstallJobTest, AnEditedPresetIsHandledByTheDecision) {
  const fs::path set = zip("Bass", {{"config.json", config("Bass Set")},
                                    {"Presets/Trommelux/Bass/A.qvp", "archived"},
                                    {"Presets/Trommelux/Bass/B.qvp", "untouched"}});
  ASSERT_TRUE(run({set}, *newContext()));
  // The removed column counts presets reported as removed, and a replaced file is one of them:
  // both decisions that bring back the archived text give 1, with or without a backup. Stopping is
  // the one decision that makes the job answer false.
  const struct {
    int decision;
    bool result;
    const char* installed;  // A.qvp afterwards
    bool backedUp;
    std::size_t removed;
  } cases[] = {
      {InstallThreadContext::kBackUp, true, "archived", true, 1},
      {InstallThreadContext::kSkip, true, "user edit", false, 0},
      {InstallThreadContext::kDeleteAndReplace, true, "archived", false, 1},
      {InstallThreadContext::kStop, false, "user edit", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decision);
    // Clears the backup left by an earlier case, so the count below belongs to this one. Removing
    // a folder that does not exist is no error.
    fs::remove_all(mData.dataFolder() / "Backups");
    // The edit is written anew each time, because an earlier case may have put the archived text
    // back.
    trx_test::writeFile(mPresets / "Bass/A.qvp", "user edit");
    setOld(mPresets / "Bass/A.qvp");  // outside the last install's window
    auto context = newContext(c.decision);
    EXPECT_EQ(run({set}, *context), c.result);
    // Set in all four cases, even where nothing is backed up or replaced, so after these runs it
    // says that an edited file was met, not that a backup exists.
    EXPECT_TRUE(context->backupFlag);
    // A conflict settled by a decision is not an error, and neither is stopping, although the job
    // then answers false.
    EXPECT_EQ(context->errorCount, 0) << context->firstError;
    EXPECT_EQ(trx_test::readFile(mPresets / "Bass/A.qvp"), c.installed);
    EXPECT_EQ(context->removedPresetFiles.size(), c.removed);
    // Whatever the decision, no file with the _delete suffix may stay beside the preset.
    EXPECT_FALSE(fs::exists(mPresets / "Bass/A.qvp_delete"));
    const auto backups = backupFolders(mData.dataFolder());
    if (!c.backedUp) {
      EXPECT_TRUE(backups.empty());
      continue;
    }
    ASSERT_EQ(backups.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix.
    EXPECT_EQ(backups[0].rfind("Y", 0), 0u);
    EXPECT_NE(backups[0].find("-install-Bass Set"), std::string::npos) << backups[0];
    const fs::path folder = mData.dataFolder() / "Backups" / backups[0];
    // The tree is compared as a whole, folders included, which also shows that the unchanged B.qvp
    // was not copied. Below the backup folder the edited file keeps the path it has in the
    // archive.
    EXPECT_EQ(trx_test::listTree(folder),
              (std::vector<std::string>{"Presets", "Presets/Trommelux", "Presets/Trommelux/Bass",
                                        "Presets/Trommelux/Bass/A.qvp"}));
    EXPECT_EQ(trx_test::readFile(folder / "Presets/Trommelux/Bass/A.qvp"), "user edit");
  }
}

// An edit in one set of a run makes a backup folder for each set of that run. The set without a
// conflict gets an empty one.
TEST_F(InstallJobTest, TwoArchivesOnlyTheSecondDifferingGetTwoBackupFolders) {
  const fs::path first =
      zip("One", {{"config.json", config("One")}, {"Presets/Trommelux/One/A.qvp", "one"}});
  const fs::path second =
      zip("Two", {{"config.json", config("Two")}, {"Presets/Trommelux/Two/A.qvp", "two"}});
  // Both sets go in first, so that in the second run the edit to Two/A.qvp is the one difference
  // on disk.
  ASSERT_TRUE(run({first, second}, *newContext()));
  trx_test::writeFile(mPresets / "Two/A.qvp", "edited");
  setOld(mPresets / "Two/A.qvp");
  auto context = newContext();
  ASSERT_TRUE(run({first, second}, *context));
  EXPECT_EQ(context->installedSoundSets, (std::vector<std::string>{"One", "Two"}));
  const auto backups = backupFolders(mData.dataFolder());
  ASSERT_EQ(backups.size(), 2u);
  for (const auto& name : backups) {
    const fs::path folder = mData.dataFolder() / "Backups" / name;
    // The folder's name carries the title of its set, which tells the empty folder from the one
    // holding the edited preset.
    if (name.find("-install-One") != std::string::npos)
      EXPECT_TRUE(fs::is_empty(folder));
    else
      EXPECT_EQ(trx_test::readFile(folder / "Presets/Trommelux/Two/A.qvp"), "edited");
  }
}

// The job's result and its error count are separate answers. A set with nothing to install gives
// true and one error, while a config without sub_product gives false. There the text looked for is
// "any", part of the message of the std::bad_any_cast that planning throws, so the job has to
// catch the exception and report it.
TEST_F(InstallJobTest, FailuresAreCountedAndReported) {
  const struct {
    const char* what;
    Entries entries;  // empty: a source that is no archive
    bool result;
    const char* message;  // last progress message
    const char* error;    // part of the first error, "" for none
  } cases[] = {
      {"only metadata",
       {{"config.json", config("Meta")},
        {"a.plist", "x"},
        {"b.xml", "x"},
        {"c.json", "x"},
        {"__MACOSX/Presets/Trommelux/x.qvp", "x"},
        {".git/HEAD", "x"}},
       true,
       "could not install soundset",
       "holds nothing this product installs"},
      {"no sub_product",
       {{"config.json", R"({"type": "qorv-soundset", "title": "S"})"},
        {"Presets/Trommelux/A.qvp", "x"}},
       false,
       "preparing installation",
       "any"},
      {"not an archive", {}, false, "", "install failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This path is never created. The case without entries keeps it and so hands the job a source
    // that does not exist.
    fs::path source = mTemp / "missing.zip";
    // The archive is named after its case, so the cases do not overwrite each other's files.
    if (!c.entries.empty()) source = zip(c.what, c.entries);
    auto context = newContext();
    EXPECT_EQ(run({source}, *context), c.result);
    EXPECT_EQ(lastMessage(), c.message);
    if (*c.error) {
      EXPECT_EQ(context->errorCount, 1);
      EXPECT_NE(context->firstError.find(c.error), std::string::npos) << context->firstError;
    } else {
      EXPECT_EQ(context->errorCount, 0) << context->firstError;
    }
    // This is where the preset of the case without sub_product would have landed.
    EXPECT_FALSE(fs::exists(mPresets / "A.qvp"));
    // An install that did not happen leaves no receipt behind.
    EXPECT_TRUE(!fs::exists(mData.dataFolder() / "Receipts") ||
                fs::is_empty(mData.dataFolder() / "Receipts"));
  }
}

TEST_F(InstallJobTest, AnExistingFileWithoutBackupFolderIsAnErrorNotAnOverwrite) {
  // A file standing where the backups folder would go: no backup folder, the file stays.
  const fs::path set =
      zip("S", {{"config.json", config("S")}, {"Presets/Trommelux/A.qvp", "archived"}});
  trx_test::writeFile(mPresets / "A.qvp", "user edit");
  setOld(mPresets / "A.qvp");
  // A folder cannot be made where a regular file of that name stands, so the backup this conflict
  // asks for has nowhere to go.
  trx_test::writeFile(mData.dataFolder() / "Backups", "not a folder");
  auto context = newContext();
  // One file that could not be installed does not make the job answer false. The failure shows in
  // the error count, so a caller has to look at both.
  EXPECT_TRUE(run({set}, *context));
  EXPECT_EQ(trx_test::readFile(mPresets / "A.qvp"), "user edit");
  EXPECT_EQ(context->errorCount, 1);
  EXPECT_FALSE(context->firstError.empty());
  EXPECT_EQ(mFraction, 100.f);  // a plan of one entry ends at 100, not 0/0
}

// The plan is written by hand because planning refuses names that lead upwards before they become
// entries. That leaves the check made while a plan is carried out, which must hold by itself.
TEST_F(InstallJobTest, APlanEntryLeadingOutOfItsRootWritesNothing) {
  const fs::path set = zip("S", {{"config.json", config("S")}, {"A.qvp", "bytes"}});
  auto reader = createReader(set);
  // The reader has to be open before the plan runs, since the bytes of each entry are read through
  // it.
  ASSERT_TRUE(reader && reader->open(set, false, keepEverything()));
  const fs::path root = mTemp / "root";
  fs::create_directories(root);
  InstallPlan plan;
  // Joined to its root this gives root/../escaped.qvp, which is escaped.qvp beside the root
  // folder, the place looked at below.
  plan.entries.push_back({"A.qvp", root, "../escaped.qvp", false, false, false});
  // A valid entry after the refused one shows that the refusal costs one error and does not end
  // the rest of the plan.
  plan.entries.push_back({"A.qvp", root, "inside.qvp", false, false, false});
  auto context = newContext();
  SharedProgress progress;
  executeInstallPlan(plan, std::nullopt, *reader, InstallThreadContext::kBackUp, true, *context,
                     progress);
  EXPECT_FALSE(fs::exists(mTemp / "escaped.qvp"));
  EXPECT_EQ(trx_test::readFile(root / "inside.qvp"), "bytes");
  EXPECT_EQ(context->errorCount, 1);
}

// A preset that replaced an existing file is reported as changed, one that was not there before as
// added. The tuning file is installed too but appears in neither list.
TEST_F(InstallJobTest, TheDatabaseUpdateSeesTheChangedAndAddedPresets) {
  const fs::path set = zip("S", {{"config.json", config("S")},
                                 {"Presets/Trommelux/A.qvp", "archived"},
                                 {"Presets/Trommelux/B.qvp", "new"},
                                 {"Tunefiles/just.tun", "tuning"}});
  trx_test::writeFile(mPresets / "A.qvp", "user edit");
  setOld(mPresets / "A.qvp");

  // Stands in for the preset library and keeps the two lists it is given, so the test can read
  // them once the job is done.
  struct Library final : InstallLibrary {
    void markBusy() override {}
    void markReady() override {}
    void applyFileChanges(const std::vector<fs::path>& c, const std::vector<fs::path>& n,
                          const std::function<void(int, int)>& progress) override {
      changed = c;
      added = n;
      // Progress is given as an index and the last index. With a single file both are 0, and the
      // job must still end at 100 instead of dividing zero by zero.
      progress(0, 0);  // one file: last index 0
    }
    std::vector<fs::path> changed, added;
  };
  // Shared with the update built from it below, so the recorded lists can still be read after the
  // run.
  auto library = std::make_shared<Library>();
  auto context = newContext();
  ASSERT_TRUE(run({set}, *context, libraryUpdate(library)));
  EXPECT_EQ(library->changed, std::vector<fs::path>{mPresets / "A.qvp"});
  EXPECT_EQ(library->added, std::vector<fs::path>{mPresets / "B.qvp"});
  // Looked for among all messages, because others may follow it.
  EXPECT_NE(std::find(mMessages.begin(), mMessages.end(), "scanning"), mMessages.end());
  EXPECT_EQ(mFraction, 100.f);
}

// Revision 1, then revision 2 at once (inside the first install's window), which changes one
// preset to a text of the same size: the receipt's times must not pass the old bytes for new.
TEST_F(InstallJobTest, ANewRevisionReplacesTheLastInstallsFilesAndTheReceiptSaysSo) {
  // Writes its own config instead of using config(), whose revision is fixed at 3. Both preset
  // texts used below are eight bytes long, so a comparison by size alone would take the old file
  // for the new one.
  const auto set = [&](const std::string& name, int revision, const std::string& text) {
    return zip(name, {{"config.json", R"({"type": "qorv-soundset", "manufacturer": "Qorv",
                        "main_product": "Trommelux", "sub_product": ["Trommelux"],
                        "title": "Good", "revision": )" +
                                          std::to_string(revision) + "}"},
                      {"Presets/Trommelux/Bass/A.qvp", text},
                      {"Presets/Trommelux/Bass/B.qvp", "unchanged"}});
  };
  const fs::path good = set("good", 1, "old text");
  const fs::path good2 = set("good_v2", 2, "new text");
  ASSERT_TRUE(run({good}, *newContext()));
  // B.qvp has the same bytes in both revisions. An unchanged time after the second install shows
  // that it was not written again.
  const auto before = fs::last_write_time(mPresets / "Bass/B.qvp");

  auto context = newContext(InstallThreadContext::kAsk);  // a question would stop the job
  ASSERT_TRUE(run({good2}, *context));
  EXPECT_EQ(lastMessage(), "soundsets installed");
  EXPECT_EQ(trx_test::readFile(mPresets / "Bass/A.qvp"), "new text");
  EXPECT_EQ(fs::last_write_time(mPresets / "Bass/B.qvp"), before);  // identical: not written
  EXPECT_EQ(context->errorCount, 0) << context->firstError;
  // The set's own older file is no user edit: no backup, no question.
  EXPECT_FALSE(context->backupFlag);
  EXPECT_TRUE(backupFolders(mData.dataFolder()).empty());
  // The replaced preset is listed as removed although no backup was made: the list follows the
  // replacement, not the user's edit.
  EXPECT_EQ(context->removedPresetFiles, std::vector<fs::path>{mPresets / "Bass/A.qvp"});
  EXPECT_FALSE(fs::exists(mPresets / "Bass/A.qvp_delete"));
  const auto receipt = readInstallReceipt("Qorv", "Trommelux", "Good");
  ASSERT_TRUE(receipt);
  EXPECT_EQ((*receipt)["revision"], 2);
}

// Entries that are not installed end up in one of two lists. A second entry for a path already
// taken and a name leading out of the set are errors. A preset for another product is merely
// skipped and adds nothing to the count.
TEST_F(InstallJobTest, RefusedAndSkippedEntriesAreNamed) {
  const fs::path set = zip("S", {{"config.json", config("S")},
                                 {"Presets/Trommelux/A.qvp", "first"},
                                 {"Presets/Trommelux/A.qvp", "second"},
                                 {"../Presets/Trommelux/Up.qvp", "up"},
                                 {"Presets/Other/O.qvp", "other product"}});
  auto context = newContext();
  EXPECT_TRUE(run({set}, *context));
  // With two entries for the same path the first one wins.
  EXPECT_EQ(trx_test::readFile(mPresets / "A.qvp"), "first");
  // An assertion that ends the test, because the lines below index the first two errors.
  ASSERT_EQ(context->errorCount, 2);
  EXPECT_NE(context->errors[0].find("Presets/Trommelux/A.qvp"), std::string::npos);
  EXPECT_NE(context->errors[0].find("same path as an earlier entry"), std::string::npos);
  EXPECT_NE(context->errors[1].find("../Presets/Trommelux/Up.qvp"), std::string::npos);
  EXPECT_EQ(context->skipped, std::vector<std::string>{"Presets/Other/O.qvp of 'S'"});
  // The text for the message box opens with the count and the first error; the others follow, each
  // on its own line.
  const std::string box = installErrorText(*context);
  EXPECT_NE(box.find("2 errors during install, first error: "), std::string::npos) << box;
  EXPECT_NE(box.find("\n" + context->errors[1]), std::string::npos) << box;
}

// A write the file system refuses part-way (here the file-size limit, as a full disk would)
// takes the whole install back: what it wrote is gone, the user's edited preset is back in
// place, no backup folder and no receipt are left, and the error says why.
TEST_F(InstallJobTest, ADiskThatFillsDuringTheInstallTakesItBack) {
  // The order of the entries matters. Edited.qvp and Small.qvp are below the limit and can be
  // written first. Large.qvp has 1,048,576 bytes against a limit of 524,288 and fails, with
  // Late.qvm still to come. There is therefore a replaced file and a new one to take back.
  const fs::path set = zip("Big", {{"config.json", config("Big")},
                                   {"Presets/Trommelux/Bass/Edited.qvp", "archived"},
                                   {"Presets/Trommelux/Bass/Small.qvp", "small"},
                                   {"Presets/Trommelux/Pads/Large.qvp", std::string(1 << 20, 'x')},
                                   {"Modules/Filters/Late.qvm", "after"}});
  trx_test::writeFile(mPresets / "Bass/Edited.qvp", "user edit");
  setOld(mPresets / "Bass/Edited.qvp");
  auto context = newContext();
  // The limit surrounds the job alone, so making the archive and checking the result are not held
  // to it.
  const bool result = trx_test::withFileSizeLimit(512 * 1024, [&] { return run({set}, *context); });
  EXPECT_FALSE(result);
  EXPECT_EQ(trx_test::readFile(mPresets / "Bass/Edited.qvp"), "user edit");
  // Small.qvp is gone, and so is the Pads folder the install would have needed. Bass stays because
  // it was there before.
  EXPECT_EQ(trx_test::listTree(mPresets), (std::vector<std::string>{"Bass", "Bass/Edited.qvp"}));
  EXPECT_FALSE(fs::exists(mModules / "Filters"));
  EXPECT_TRUE(backupFolders(mData.dataFolder()).empty());
  EXPECT_FALSE(readInstallReceipt("Qorv", "Trommelux", "Big"));
  // Cleared again although an edited preset was met, unlike after a stopped install. Together with
  // the empty lists below, the context then describes an install that changed nothing.
  EXPECT_FALSE(context->backupFlag);
  EXPECT_TRUE(context->addedPresetFiles.empty() && context->removedPresetFiles.empty());
  ASSERT_EQ(context->errorCount, 1);
  EXPECT_NE(context->firstError.find("Large.qvp"), std::string::npos) << context->firstError;
  EXPECT_NE(context->firstError.find("File too large"), std::string::npos) << context->firstError;
  EXPECT_NE(context->firstError.find("everything it wrote was removed"), std::string::npos)
      << context->firstError;
}

// A file that cannot be replaced (its entry's bytes fail their CRC-32) keeps the file that stood
// there, whether the last install wrote it or the user edited it; the set gets no new receipt.
TEST_F(InstallJobTest, AFileThatCannotBeReplacedKeepsTheOldOne) {
  // The extra text adds a second revision key after the 3 that config() writes, and the later one
  // counts.
  const auto set = [&](const std::string& name, int revision, const std::string& text) {
    return zip(name,
               {{"config.json", config("Keep", R"(, "revision": )" + std::to_string(revision))},
                {"Presets/Trommelux/A.qvp", text}});
  };
  ASSERT_TRUE(run({set("keep", 1, "old text")}, *newContext()));
  const fs::path broken = set("keep_v2", 2, "new text");
  // Flips the lowest bit of the preset's stored CRC-32. A zip holds that value twice, in the
  // header before the data and in the directory at the end. The script insists on exactly two
  // matches, so it changes both and nothing else. The archive still opens, and the mismatch shows
  // up when the entry's bytes are read.
  const auto patched = trx_test::runPython(R"(
import struct, sys, zipfile
crc = zipfile.ZipFile(sys.argv[1]).getinfo('Presets/Trommelux/A.qvp').CRC
data = open(sys.argv[1], 'rb').read()
old, new = struct.pack('<I', crc), struct.pack('<I', crc ^ 1)
assert data.count(old) == 2
open(sys.argv[1], 'wb').write(data.replace(old, new))
)",
                                           {broken.string()});
  ASSERT_EQ(patched.exitCode, 0) << patched.output;
  const struct {
    const char* what;
    bool userEdit;
    int decision;
  } cases[] = {{"the last install's file", false, InstallThreadContext::kBackUp},
               {"a user edit, backed up", true, InstallThreadContext::kBackUp},
               {"a user edit, deleted", true, InstallThreadContext::kDeleteAndReplace}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves the file as the first install wrote it. It counts as the installer's
    // own and would be replaced without a backup.
    if (c.userEdit) {
      trx_test::writeFile(mPresets / "A.qvp", "user edit");
      setOld(mPresets / "A.qvp");
    }
    // Read after the edit, so one check serves both kinds of old file: "old text" in the first
    // case, "user edit" in the others.
    const std::string before = trx_test::readFile(mPresets / "A.qvp");
    auto context = newContext(c.decision);
    // A damaged entry costs one error and the job still answers true. A disk that fills, by
    // contrast, makes it answer false and take everything back.
    EXPECT_TRUE(run({broken}, *context));
    EXPECT_EQ(trx_test::readFile(mPresets / "A.qvp"), before);
    EXPECT_FALSE(fs::exists(mPresets / "A.qvp_delete"));
    EXPECT_EQ(context->errorCount, 1);
    EXPECT_TRUE(context->removedPresetFiles.empty());
    // Still the receipt of the first install. If the broken revision 2 were recorded, the receipt
    // would claim a file that was never put in place.
    EXPECT_EQ((*readInstallReceipt("Qorv", "Trommelux", "Keep"))["revision"], 1);
  }
}

// The same on a real file system of 100 MB: the set's folder listed a small file that has grown
// to 150 MB since, so the check passes and the disk fills while the file is written.
TEST_F(InstallJobTest, ADiskThatReallyFillsTakesTheInstallBack) {
  // The small file system goes on top of the data folder and hides what was there, so everything
  // the test needs in it is made after this line.
  const trx_test::SmallFileSystem small(mData.dataFolder(), "100m");
  // Mounting needs rights that not every machine gives, so without them the test is skipped
  // instead of failing.
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << small.error();
  fs::create_directories(mData.dataFolder() / "Data");  // what makes it the data folder
  trx_test::writeFile(mPresets / "Bass/Edited.qvp", "user edit");
  setOld(mPresets / "Bass/Edited.qvp");
  // The set lies in the scratch folder, outside the small file system, so its files take none of
  // the 100 MB.
  const fs::path set = mTemp / "Grows";
  trx_test::writeFile(set / "config.json", config("Grows"));
  trx_test::writeFile(set / "Presets/Trommelux/Bass/Edited.qvp", "archived");
  trx_test::writeFile(set / "Presets/Trommelux/Bass/Grows.qvp", "small when listed");
  // The readers are opened here and handed to install() directly. installArchives() takes paths,
  // which would leave no moment between listing the files and copying them in which one could
  // grow.
  std::vector<std::unique_ptr<Reader>> readers;
  readers.push_back(createReader(set));
  ASSERT_TRUE(readers[0]->open(set, false, keepEverything()));
  // 150 * 1,048,576 = 157,286,400 bytes, more than the whole file system holds, while the reader
  // still goes by the few bytes it listed.
  fs::resize_file(set / "Presets/Trommelux/Bass/Grows.qvp", 150u << 20);  // sparse: no room here

  auto context = newContext();
  SharedProgress progress;
  EXPECT_FALSE(install(readers, true, progress, *context, {}));
  EXPECT_EQ(trx_test::listTree(mPresets), (std::vector<std::string>{"Bass", "Bass/Edited.qvp"}));
  EXPECT_EQ(trx_test::readFile(mPresets / "Bass/Edited.qvp"), "user edit");
  EXPECT_TRUE(backupFolders(mData.dataFolder()).empty());
  EXPECT_FALSE(readInstallReceipt("Qorv", "Trommelux", "Grows"));
  ASSERT_EQ(context->errorCount, 1);
  EXPECT_NE(context->firstError.find("No space left on device"), std::string::npos)
      << context->firstError;
  // At least 90 of the 100 MB must be free again, so a partly written file of any real size would
  // be noticed.
  EXPECT_GT(fs::space(mData.dataFolder()).available, 90u << 20);  // nothing left behind
}

// The check answers with a text when the room is too small and with nothing when it suffices.
// EXPECT_FALSE therefore means that the install may go on.
TEST_F(InstallJobTest, TheRoomIsCheckedBeforeAnythingIsWritten) {
  // Declared sizes far beyond any disk: the check refuses before the first file.
  const fs::path set =
      zip("Huge", {{"config.json", config("Huge")}, {"Presets/Trommelux/A.qvp", "a"}});
  auto reader = createReader(set);
  ASSERT_TRUE(reader && reader->open(set, false, keepEverything()));
  const FolderMap map = makeFolderMap("Qorv", "Trommelux", {"Trommelux"});
  std::set<std::string> modules;
  InstallPlan plan = planInstall(*reader, true, map, {}, modules, false);
  ASSERT_EQ(plan.entries.size(), 1u);
  EXPECT_FALSE(checkInstallRoom({plan}, 0));
  // Measured once and used for the calls below. Half of it has to fit even if other programs take
  // some space meanwhile.
  const std::uint64_t free = fs::space(mData.dataFolder()).available;
  EXPECT_FALSE(checkInstallRoom({plan}, free / 2));
  // A margin over the free room measured: other tests on the same disk free space meanwhile.
  const auto tooLittle = checkInstallRoom({plan}, free + (std::uint64_t{1} << 30));
  ASSERT_TRUE(tooLittle);
  EXPECT_NE(tooLittle->find("not enough room"), std::string::npos) << *tooLittle;
  // Entries of one file system add up, whatever their folders (each half the room plus half a
  // gigabyte: the same margin as above against space freed meanwhile).
  plan.entries.front().size = free / 2 + (std::uint64_t{1} << 29);
  plan.entries.push_back(plan.entries.front());
  plan.entries.back().targetRoot = mModules;  // not made yet: its nearest parent counts
  EXPECT_TRUE(checkInstallRoom({plan}, 0));
}

TEST(InstallJobBackupFolder, NamesTheTimeAndNumbersUpward) {
  TempFolder root{"backups"};
  const auto first = makeBackupFolder(root.root(), "install", "Strings");
  // Asked for again at once with the same title, the function must find another name instead of
  // handing out the first folder twice.
  const auto second = makeBackupFolder(root.root(), "install", "Strings");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(fs::is_directory(*first) && fs::is_directory(*second));
  const std::string name = first->filename().string();
  EXPECT_EQ(name.rfind("Y20", 0), 0u) << name;
  // The ending "-install-Strings" has 16 characters. The first folder carries no number after the
  // title.
  EXPECT_EQ(name.substr(name.size() - 16), "-install-Strings");
  EXPECT_EQ(name.find("M0"), std::string::npos);  // no leading zeros
  // A title that would lead out of the backups folder gives no folder at all.
  EXPECT_FALSE(makeBackupFolder(root.root(), "install", "../x"));
}

}  // namespace
}  // namespace install_job_test_cpp
