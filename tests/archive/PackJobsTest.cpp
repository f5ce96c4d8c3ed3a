// The pack and unpack jobs run on the test's thread (no question is asked: the decision is set
// beforehand), against real folders, zips made by Python and Info-ZIP's unzip and diff.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "AM_ArchiveProgress.h"
#include "AM_FileArchive.h"
#include "AM_PackJobs.h"
#include "AM_RecycleBin.h"
#include "ArchiveTestSupport.h"
#include "LogCapture.h"

namespace pack_jobs_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class PackJobsTest : public testing::Test {
 protected:
  PackJobsTest() { AM_Platform::installRecycleBin(&mTrash); }
  ~PackJobsTest() override { AM_Platform::installRecycleBin(nullptr); }

  // A set with hidden files, an empty file and an empty folder.
  fs::path makeSet(const std::string& name) {
    const fs::path set = mTemp / name;
    trx_test::writeFile(set / "config.json", R"({"type": "qorv-soundset", "title": "S"})");
    trx_test::writeFile(set / "Presets/Trommelux/Bass/A.qvp", "alpha");
    trx_test::writeFile(set / "Presets/Trommelux/Bass/Init.qvp", "");
    trx_test::writeFile(set / "Modules/Filters/F.qvm", "filter");
    fs::create_directories(set / "Presets/Trommelux/Empty");
    trx_test::writeFile(set / ".DS_Store", "finder");
    trx_test::writeFile(set / ".git/config", "[core]");
    trx_test::writeFile(set / "Presets/.cache", "cache");
    return set;
  }

  std::shared_ptr<PackThreadContext> decided(int decision) {
    auto context = std::make_shared<PackThreadContext>();
    context->conflictDecision = decision;
    return context;
  }

  trx_test::LogCapture mLog;
  trx_test::TempFolder mTemp{"pack-jobs"};
  AM_Platform::FreedesktopTrash mTrash{mTemp / "Trash"};
  SharedProgress mProgress;
};

TEST_F(PackJobsTest, APackedSetListsFoldersFirstWithoutHiddenNamesAndUnpacksToTheSameTree) {
  const fs::path set = makeSet("Strings");
  auto context = decided(PackThreadContext::kSkip);
  ASSERT_TRUE(
      packFolders(kKindSoundSet, {set.string() + "/"}, std::nullopt, true, mProgress, *context))
      << mLog.text();
  const fs::path archive = mTemp / "Strings.qorv-soundset";
  ASSERT_TRUE(fs::is_regular_file(archive));
  EXPECT_EQ(mProgress.currentMessage(), "soundset 'Strings' packed");

  const auto listing = trx_test::runCommand({"unzip", "-Z1", archive.string()});
  ASSERT_EQ(listing.exitCode, 0) << listing.output;
  EXPECT_FALSE(contains(listing.output, ".DS_Store")) << listing.output;
  EXPECT_FALSE(contains(listing.output, ".git")) << listing.output;
  EXPECT_FALSE(contains(listing.output, ".cache")) << listing.output;
  // Every folder is listed before anything inside it.
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto slash = names[i].rfind('/', names[i].size() - 2);
    if (slash == std::string::npos) continue;
    const std::string parent = names[i].substr(0, slash + 1);
    const auto at = std::find(names.begin(), names.end(), parent);
    ASSERT_NE(at, names.end()) << parent;
    EXPECT_LT(at - names.begin(), std::ptrdiff_t(i)) << names[i];
  }
  // unzip -l agrees that the empty file is a file of 0 bytes, not a folder.
  const auto sizes = trx_test::runCommand({"unzip", "-l", archive.string()});
  EXPECT_TRUE(contains(sizes.output, "Presets/Trommelux/Bass/Init.qvp\n")) << sizes.output;
  EXPECT_TRUE(contains(sizes.output, "Presets/Trommelux/Empty/\n")) << sizes.output;

  const fs::path out = mTemp / "out";
  ASSERT_TRUE(unpackArchives({archive}, out, true, mProgress, *context)) << mLog.text();
  EXPECT_EQ(mProgress.currentMessage(), "soundset 'Strings' unpacked");
  const auto diff = trx_test::runCommand({"diff", "-r", "-x", ".DS_Store", "-x", ".git", "-x",
                                          ".cache", set.string(), (out / "Strings").string()});
  EXPECT_EQ(diff.exitCode, 0) << diff.output;
  EXPECT_TRUE(fs::is_regular_file(out / "Strings/Presets/Trommelux/Bass/Init.qvp"));
  EXPECT_TRUE(fs::is_directory(out / "Strings/Presets/Trommelux/Empty"));
}

// Where an unpack puts its folder, and zips of other tools that list no folders.
TEST_F(PackJobsTest, UnpackTargetsLieBesideTheSourceOrInTheDestination) {
  const std::vector<std::pair<std::string, std::string>> entries{
      {"config.json", "{}"}, {"Presets/Trommelux/Deep/A.qvp", "a"}, {"Docs/Empty.txt", ""}};
  trx_test::makeZip(mTemp / "Strings.qorv-soundset", entries);
  trx_test::makeZip(mTemp / "Strings.Pads.zip", entries);
  fs::create_directories(mTemp / "two");
  trx_test::makeZip(mTemp / "two/Keys.qorv-soundset", entries);
  const struct {
    fs::path source;
    std::optional<fs::path> destination;
    fs::path made;
  } cases[] = {
      {mTemp / "Strings.qorv-soundset", std::nullopt, mTemp / "Strings"},
      {mTemp / "Strings.Pads.zip", mTemp / "new/deeper", mTemp / "new/deeper/Strings"},
      {mTemp / "two/Keys.qorv-soundset", std::nullopt, mTemp / "two/Keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto context = decided(PackThreadContext::kSkip);
    PackJobCounts counts;
    EXPECT_TRUE(unpackArchives({c.source}, c.destination, true, mProgress, *context, &counts))
        << mLog.text();
    EXPECT_EQ(trx_test::readFile(c.made / "Presets/Trommelux/Deep/A.qvp"), "a");
    EXPECT_TRUE(fs::is_regular_file(c.made / "Docs/Empty.txt"));
    EXPECT_EQ(counts.files, 3);
    EXPECT_TRUE(counts.errors.empty());
  }
}

TEST_F(PackJobsTest, AnUnpackIntoItsOwnSourceIsRefused) {
  // A folder source without an extension names itself as its target.
  const fs::path set = makeSet("Plain");
  const auto before = trx_test::listTree(set);
  auto context = decided(PackThreadContext::kReplace);
  PackJobCounts counts;
  EXPECT_FALSE(unpackArchives({set}, std::nullopt, true, mProgress, *context, &counts));
  EXPECT_EQ(trx_test::listTree(set), before);
  ASSERT_EQ(counts.errors.size(), 1u);
  EXPECT_TRUE(contains(counts.errors[0], "is the source")) << counts.errors[0];
  EXPECT_FALSE(fs::exists(mTemp / "Trash/files"));
}

TEST_F(PackJobsTest, TwoHundredFiftyFilesCommitEveryHundredAndHoldNoMore) {
  const fs::path set = mTemp / "Many";
  for (int i = 0; i < 250; ++i)
    trx_test::writeFile(set / "Presets/Trommelux/Bulk" / ("P" + std::to_string(i) + ".qvp"),
                        std::string(100, char('a' + i % 26)));
  // From a zip source the views are held in memory until a commit.
  trx_test::makeInfoZip(mTemp / "Many.zip", set);
  auto context = decided(PackThreadContext::kSkip);
  PackJobCounts counts;
  // No target folder yet: refused, nothing made.
  EXPECT_FALSE(pack(kKindZip, {{mTemp / "Many.zip", mTemp / "out", mTemp / "out/Many.zip"}}, true,
                    mProgress, *context, &counts));
  EXPECT_FALSE(fs::exists(mTemp / "out"));
  fs::create_directories(mTemp / "out");
  counts = {};
  ASSERT_TRUE(
      pack(kKindZip, {{mTemp / "Many.zip", mTemp / "out", {}}}, true, mProgress, *context, &counts))
      << mLog.text();
  EXPECT_EQ(counts.commits, 2);
  EXPECT_EQ(counts.mostHeldViews, kMaxHeldPackViews);
  EXPECT_EQ(counts.files, 250);
  EXPECT_EQ(trx_test::runCommand({"unzip", "-tq", (mTemp / "out/Many.zip").string()}).exitCode, 0);
}

// A pack that fails while adding entries leaves no archive; the next source is still packed.
TEST_F(PackJobsTest, AFailedPackLeavesNoArchiveAndGoesOn) {
  trx_test::makeZip(mTemp / "Broken.zip", {{"A.qvp", std::string(5000, 'a')}});
  {  // damage the deflated bytes: the entry can no longer be read
    std::fstream file(mTemp / "Broken.zip", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(40);
    file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
  }
  const fs::path good = makeSet("Good");
  fs::create_directories(mTemp / "out");
  auto context = decided(PackThreadContext::kSkip);
  PackJobCounts counts;
  EXPECT_FALSE(packFolders(kKindZip, {mTemp / "Broken.zip", mTemp / "missing", good}, mTemp / "out",
                           true, mProgress, *context, &counts));
  EXPECT_FALSE(fs::exists(mTemp / "out/Broken.zip"));
  EXPECT_TRUE(fs::is_regular_file(mTemp / "out/Good.zip"));
  ASSERT_EQ(counts.errors.size(), 2u) << mLog.text();
  EXPECT_TRUE(contains(counts.errors[0], "ERROR: pack failed, could not get file 'A.qvp'"))
      << counts.errors[0];
  EXPECT_TRUE(contains(counts.errors[1], "has not archive format")) << counts.errors[1];
  for (const auto& entry : fs::directory_iterator(mTemp / "out"))
    EXPECT_EQ(entry.path().filename(), "Good.zip");
}

// What the editor shows of an unpack (its last progress message) names the entries the archive
// held but the listing refused, and the job is no success; a folder's odd entries are named by a
// pack too.
TEST_F(PackJobsTest, RefusedEntriesAreNamedInTheMessageAndFailTheJob) {
  const fs::path zip = mTemp / "Slip.zip";
  trx_test::makeZip(zip, {{"../evil.txt", "up"}, {"good.txt", "good"}, {"good.txt", "again"}});
  auto context = decided(PackThreadContext::kSkip);
  PackJobCounts counts;
  EXPECT_FALSE(unpackArchives({zip}, mTemp / "out", true, mProgress, *context, &counts));
  EXPECT_EQ(mProgress.currentMessage(),
            "soundset 'Slip' unpacked, 2 refused: ../evil.txt, good.txt");
  ASSERT_EQ(counts.errors.size(), 2u);
  EXPECT_TRUE(contains(counts.errors[0], "entry ../evil.txt of '" + zip.string() + "' refused"))
      << counts.errors[0];
  EXPECT_TRUE(contains(counts.errors[1], "names the same path as an earlier entry"))
      << counts.errors[1];
  EXPECT_EQ(trx_test::readFile(mTemp / "out/Slip/good.txt"), "good");

  const fs::path set = makeSet("Odd");
  ASSERT_EQ(::mkfifo((set / "Presets/pipe").c_str(), 0600), 0);
  PackJobCounts packed;
  EXPECT_FALSE(packFolders(kKindZip, {set}, mTemp / "packed", true, mProgress, *context, &packed));
  ASSERT_EQ(packed.errors.size(), 1u);
  EXPECT_EQ(packed.errors[0], "Presets/pipe is neither a file nor a folder; left out");
  EXPECT_TRUE(fs::is_regular_file(mTemp / "packed/Odd.zip"));
}

// Cancels the job at a chosen point: once the given source's first entry is done, or when a
// message containing the given text is added.
class CancellingProgress final : public Progress {
 public:
  CancellingProgress(PackThreadContext& context, int inSource, std::string onMessage)
      : mContext(context), mInSource(inSource), mOnMessage(std::move(onMessage)) {}
  void addMessage(const std::string& text) override {
    mMessage = text;
    if (!mOnMessage.empty() && contains(text, mOnMessage)) mContext.cancel();
  }
  void setFraction(float value) override {
    mFraction = value;
    if (mCurrent == mInSource) mContext.cancel();
  }
  void setDone() override {}
  void setCurrent(int number) override { mCurrent = number; }
  void setTotal(int count) override { mTotal = count; }
  std::string currentMessage() const override { return mMessage; }
  float fraction() const override { return mFraction; }
  bool isDone() const override { return false; }
  int current() const override { return mCurrent; }
  int total() const override { return mTotal; }

 private:
  PackThreadContext& mContext;
  int mInSource;
  std::string mOnMessage;
  std::string mMessage;
  float mFraction = 0.f;
  int mCurrent = 0;
  int mTotal = 0;
};

// A cancel ends the job as a failure and loses nothing: a source done before it stays whole, the
// one it meets (replacing an older result) leaves that as it was, later ones are not begun, and
// no work in progress is left behind.
TEST_F(PackJobsTest, ACancelKeepsWhatWasDoneAndLeavesAReplacedTargetAsItWas) {
  for (const char* name : {"A", "B", "C"}) {
    const std::string text = std::string(name) + " ";
    trx_test::writeFile(mTemp / "sets" / name / "one.txt", text + "1");
    trx_test::writeFile(mTemp / "sets" / name / "two.txt", text + "2");
    trx_test::writeFile(mTemp / "sets" / name / "three.txt", text + "3");
    trx_test::makeZip(
        mTemp / "zips" / (std::string(name) + ".zip"),
        {{"one.txt", text + "1"}, {"two.txt", text + "2"}, {"three.txt", text + "3"}});
  }
  const struct {
    const char* name;
    bool packing;
    int inSource;           // cancelled once this source's first entry is done (0: never)
    const char* onMessage;  // or once this message is shown
  } cases[] = {
      {"pack, inside the replacing source", true, 2, ""},
      {"pack, after the first source", true, 0, "soundset 'A' packed"},
      {"unpack, inside the replacing source", false, 2, ""},
      {"unpack, after the first source", false, 0, "soundset 'A' unpacked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = mTemp / "out";
    fs::remove_all(out);
    auto context = decided(PackThreadContext::kReplace);
    CancellingProgress progress(*context, c.inSource, c.onMessage);
    PackJobCounts counts;
    if (c.packing) {
      trx_test::writeFile(out / "B.zip", "the older archive");
      EXPECT_FALSE(packFolders(kKindZip, {mTemp / "sets/A", mTemp / "sets/B", mTemp / "sets/C"},
                               out, true, progress, *context, &counts));
      EXPECT_EQ(trx_test::runCommand({"unzip", "-tq", (out / "A.zip").string()}).exitCode, 0);
      EXPECT_EQ(trx_test::readFile(out / "B.zip"), "the older archive");
      EXPECT_EQ(trx_test::listTree(out), (std::vector<std::string>{"A.zip", "B.zip"}));
    } else {
      trx_test::writeFile(out / "B/older.txt", "the older set");
      EXPECT_FALSE(
          unpackArchives({mTemp / "zips/A.zip", mTemp / "zips/B.zip", mTemp / "zips/C.zip"}, out,
                         true, progress, *context, &counts));
      EXPECT_EQ(trx_test::readFile(out / "A/three.txt"), "A 3");
      EXPECT_EQ(trx_test::listTree(out),
                (std::vector<std::string>{"A", "A/one.txt", "A/three.txt", "A/two.txt", "B",
                                          "B/older.txt"}));
      EXPECT_EQ(trx_test::readFile(out / "B/older.txt"), "the older set");
    }
    EXPECT_FALSE(fs::exists(mTemp / "Trash/files")) << "nothing replaced went to the Trash";
  }
}

// A cancel inside a set unpacked into a new folder leaves no part of that set there (it would
// pass for the whole set) while a set finished before it stays whole; the destination folders
// the job made go as well when the cancel leaves them empty, for a pack too.
TEST_F(PackJobsTest, ACancelLeavesNoPartOfASetInANewFolderNorEmptyFoldersItMade) {
  for (const char* name : {"A", "B"}) {
    const std::string text = std::string(name) + " ";
    trx_test::writeFile(mTemp / "sets" / name / "one.txt", text + "1");
    trx_test::writeFile(mTemp / "sets" / name / "two.txt", text + "2");
    trx_test::makeZip(mTemp / "zips" / (std::string(name) + ".zip"),
                      {{"one.txt", text + "1"}, {"sub/two.txt", text + "2"}});
  }
  const fs::path fresh = mTemp / "fresh";  // the destination's first folder that is new
  const struct {
    const char* name;
    bool packing;
    bool intoFresh;                 // into fresh/sets, else beside the sources
    int inSource;                   // cancelled once this source's first entry is done
    std::vector<std::string> left;  // what fresh holds afterwards (nothing: it is gone)
  } cases[] = {
      {"unpack, inside the first set", false, true, 1, {}},
      {"unpack, inside the second set",
       false,
       true,
       2,
       {"sets", "sets/A", "sets/A/one.txt", "sets/A/sub", "sets/A/sub/two.txt"}},
      {"unpack beside the archives, inside the first set", false, false, 1, {}},
      {"pack, inside the first set", true, true, 1, {}},
      {"pack, inside the second set", true, true, 2, {"sets", "sets/A.zip"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& made : {fresh, mTemp / "zips/A", mTemp / "zips/B"}) fs::remove_all(made);
    auto context = decided(PackThreadContext::kReplace);
    CancellingProgress progress(*context, c.inSource, "");
    const std::optional<fs::path> destination =
        c.intoFresh ? std::optional<fs::path>(fresh / "sets") : std::nullopt;
    if (c.packing)
      EXPECT_FALSE(packFolders(kKindZip, {mTemp / "sets/A", mTemp / "sets/B"}, destination, true,
                               progress, *context));
    else
      EXPECT_FALSE(unpackArchives({mTemp / "zips/A.zip", mTemp / "zips/B.zip"}, destination, true,
                                  progress, *context));
    if (c.left.empty())
      EXPECT_FALSE(fs::exists(fresh));
    else
      EXPECT_EQ(trx_test::listTree(fresh), c.left);
    EXPECT_EQ(trx_test::listTree(mTemp / "zips"), (std::vector<std::string>{"A.zip", "B.zip"}));
    EXPECT_EQ(trx_test::readFile(mTemp / "sets/A/two.txt"), "A 2") << "the sources stay";
  }
}

}  // namespace
}  // namespace pack_jobs_test_cpp
