// The unpack and verify-then-pack jobs across threads: the conflict question is asked once, on
// the ticking thread, and its answer reaches the worker; the verify logs are written by the
// finish on the ticking thread after the pack.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "../ArchiveTestSupport.h"
#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_DialogProvider.h"
#include "AM_PackJobs.h"
#include "AM_RecycleBin.h"
#include "AM_TimerLoop.h"
#include "AM_VerifyJob.h"
#include "LogCapture.h"

namespace pack_job_thread_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using namespace std::chrono_literals;

// Answers every box with one button and notes the requests and the thread they came on.
class NotingDialogs final : public AM_Platform::DialogProvider {
 public:
  // The button is an index into the request's list: with "Replace" and "Skip", 0 replaces and 1
  // skips.
  explicit NotingDialogs(std::size_t button) : mButton(button) {}
  // Takes a lock because a wrong implementation could call it from the worker; the recorded thread
  // ids are what the tests check.
  AM_Platform::MessageAnswer showMessage(const AM_Platform::MessageRequest& request) override {
    std::lock_guard lock(mMutex);
    requests.push_back(request);
    threads.push_back(std::this_thread::get_id());
    return {AM_Platform::MessageAnswer::Kind::Button, mButton, {}};
  }
  AM_Platform::ChooserAnswer choose(const AM_Platform::ChooserRequest&) override { return {}; }
  std::vector<AM_Platform::MessageRequest> requests;  // read after the job ended
  std::vector<std::thread::id> threads;

 private:
  std::mutex mMutex;
  std::size_t mButton;
};

// Passes every preset of product "Trommelux" (an instrument).
class PassingChecks final : public VerifyPresetChecks {
 public:
  // Echoes the folder name, so a preset folder named after a product resolves to that product.
  std::optional<std::string> moduleShortName(const std::string& folder) override { return folder; }
  // An empty Scan reports no findings, so presets pass whatever their bytes are.
  Scan scanPreset(const std::string&, std::string_view, const std::string&, const std::string&,
                  bool) override {
    return {};
  }
  // Any other product name is unknown and gives nullopt.
  std::optional<int> productKind(const std::string& product) override {
    return product == "Trommelux" ? std::optional<int>(0) : std::nullopt;
  }
  Credits presetCredits(std::string_view) override { return {"Ann", "Factory"}; }
};

class PackJobThreadTest : public testing::Test {
 protected:
  // Members are built before this body runs, so mTrash is complete when its address is installed.
  PackJobThreadTest() { AM_Platform::installRecycleBin(&mTrash); }
  // The installed pointers refer to objects that end with the test, so both are reset before
  // mTrash is destroyed.
  ~PackJobThreadTest() override {
    AM_Platform::installRecycleBin(nullptr);
    AM_Platform::installDialogProvider(nullptr);
  }

  // Starts the job and ticks on the calling thread until its finish has run. The service lives
  // only for this call, so callers can read the results without further waiting.
  void runJob(const std::shared_ptr<ThreadContext>& context, const char* name, JobBody body) {
    JobService jobs(mLoop);
    jobs.start(context, mProgress, name, std::move(body));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (mLoop.tick() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
      std::this_thread::sleep_for(1ms);
    }
  }

  // Counts what lies in the trash. Before the first deletion the folder may not exist; the error
  // code then ends the loop at once and the count is 0.
  std::size_t trashed() const {
    std::size_t count = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(mTemp / "Trash/files", ec);
         !ec && it != fs::directory_iterator(); ++it)
      ++count;
    return count;
  }

  trx_test::LogCapture mLog;
  trx_test::TempFolder mTemp{"pack-thread"};
  // Declared after mTemp because its path is built from it.
  AM_Platform::FreedesktopTrash mTrash{mTemp / "Trash"};
  AM_TimerLoop mLoop;
  std::shared_ptr<SharedProgress> mProgress = std::make_shared<SharedProgress>();
};

TEST_F(PackJobThreadTest, TwoConflictsAskOnceOnTheTickingThread) {
  // Replacing sends both old folders to the trash and leaves the new content; skipping touches
  // neither.
  const struct {
    std::size_t button;
    const char* content;
    std::size_t trashed;
  } cases[] = {{0, "new", 2}, {1, "old", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Messages accumulate in a progress object, so each case needs a new one for its counts.
    mProgress = std::make_shared<SharedProgress>();
    const fs::path root = mTemp / ("case" + std::to_string(c.button));
    std::vector<fs::path> sources;
    for (const char* name : {"A", "B"}) {
      trx_test::makeZip(root / (std::string(name) + ".zip"), {{"Presets/P.qvp", "new"}});
      // A.zip unpacks into the folder A beside it, so an existing A is the conflict; B is set up
      // the same way.
      trx_test::writeFile(root / name / "Presets/P.qvp", "old");
      sources.push_back(root / (std::string(name) + ".zip"));
    }
    NotingDialogs dialogs(c.button);
    AM_Platform::installDialogProvider(&dialogs);
    // Both cases share one trash, and after the first it already holds two items, so only the
    // difference counts.
    const std::size_t trashedBefore = trashed();
    auto context = std::make_shared<PackThreadContext>();
    runJob(context, kUnpackThreadName, unpackJobBody(sources, std::nullopt));
    // Two conflicts but one box: the answer to the first is applied to the second as well, and the
    // caption names the first folder alone.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.threads[0], std::this_thread::get_id());
    EXPECT_EQ(dialogs.requests[0].caption,
              "'" + (root / "A").string() + "' already exist in the location.");
    EXPECT_EQ(dialogs.requests[0].buttons, (std::vector<std::string>{"Replace", "Skip"}));
    for (const char* name : {"A", "B"})
      EXPECT_EQ(trx_test::readFile(root / name / "Presets/P.qvp"), c.content);
    EXPECT_EQ(trashed() - trashedBefore, c.trashed);
    const auto messages = mProgress->messages();
    // Skipping reports each archive as aborted, although the question was asked for A alone.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "unpacking 'A' aborted"),
              c.button == 1 ? 1 : 0);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "unpacking 'B' aborted"),
              c.button == 1 ? 1 : 0);
    EXPECT_TRUE(mProgress->isDone());
    EXPECT_EQ(context->state(), ThreadContext::kFinished);
    // Nothing of the work in progress is left beside the targets.
    for (const auto& entry : fs::directory_iterator(root))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// "Replace" with an archive that breaks halfway: the old folder stays as it was.
TEST_F(PackJobThreadTest, AReplacedFolderStaysUntilTheNewOneIsComplete) {
  trx_test::makeZip(mTemp / "S.zip",
                    {{"Presets/A.qvp", "a"}, {"Presets/B.qvp", std::string(4000, 'b')}});
  {  // damage B's deflated bytes, near the end of the file's data
    const auto size = fs::file_size(mTemp / "S.zip");
    // The directory at the end of the zip stays readable, so the damage shows only while B is
    // unpacked. Without extra fields it takes 2 * 59 + 22 = 140 bytes, so writing 6 bytes at 150
    // from the end hits B's data. Closing the stream at the brace flushes them before the job
    // starts.
    std::fstream file(mTemp / "S.zip", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(size) - 150);
    file.write("\xff\xff\xff\xff\xff\xff", 6);
  }
  trx_test::writeFile(mTemp / "S/Presets/Mine.qvp", "the user's");
  // Taken before the job, to show that no file was added to or removed from the old folder.
  const auto before = trx_test::listTree(mTemp / "S");
  NotingDialogs dialogs(0);
  AM_Platform::installDialogProvider(&dialogs);
  auto context = std::make_shared<PackThreadContext>();
  runJob(context, kUnpackThreadName, unpackJobBody({mTemp / "S.zip"}, std::nullopt));
  EXPECT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(trx_test::listTree(mTemp / "S"), before);
  EXPECT_EQ(trx_test::readFile(mTemp / "S/Presets/Mine.qvp"), "the user's");
  // An empty trash proves the order: the old folder is moved away only once the new one is
  // complete.
  EXPECT_EQ(trashed(), 0u);
  EXPECT_TRUE(mLog.contains("incomplete; '" + (mTemp / "S").string() + "' is left as it was"))
      << mLog.text();
  for (const auto& entry : fs::directory_iterator(mTemp.root()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// A passing set whose archive exists: verified, asked about on the tick, packed with the old
// archive in the Trash, and its log written by the finish.
TEST_F(PackJobThreadTest, VerifyThenPackAsksOnTheTickAndLogsAfterThePack) {
  const fs::path set = mTemp / "Keys";
  trx_test::writeFile(set / "config.json", R"({"type": "qorv-soundset", "manufacturer": "Qorv",
      "main_product": "Trommelux", "sub_product": ["Trommelux"], "title": "Keys",
      "min_product_version": "1.0.0", "author": "Ann", "copyright": "c", "description": "d",
      "revision": 1})");
  trx_test::writeFile(set / "Presets/Trommelux/Soft/Pad.qvp", "preset");
  // Plain text, not a zip, so the unzip check below can pass only if the pack really replaced it.
  trx_test::writeFile(mTemp / "Keys.qorv-soundset", "the old archive");
  NotingDialogs dialogs(0);
  AM_Platform::installDialogProvider(&dialogs);
  auto context = std::make_shared<VerifyThreadContext>();
  context->pluginName = "Trommelux";
  // Stands in for the real preset checks, so "preset" can serve as the content of a preset file.
  context->presets = std::make_shared<PassingChecks>();
  std::vector<fs::path> opened;
  std::thread::id openedOn;
  // Notes each log the finish wants to open; the list must stay empty for a passing set that is
  // being packed.
  context->openLog = [&](const fs::path& log) {
    opened.push_back(log);
    openedOn = std::this_thread::get_id();
  };
  runJob(context, kVerifyThreadName, verifyAndPackJobBody({set}));
  ASSERT_EQ(context->reports.size(), 1u);
  // The first error is read only if the check fails, when the list is not empty; gtest does not
  // evaluate the streamed part on success.
  EXPECT_TRUE(context->reports[0].errors.empty()) << context->reports[0].errors[0];
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.threads[0], std::this_thread::get_id());
  EXPECT_EQ(
      trx_test::runCommand({"unzip", "-tq", (mTemp / "Keys.qorv-soundset").string()}).exitCode, 0);
  // The old archive is the single item in the trash; packing moves it there instead of deleting
  // it.
  EXPECT_EQ(trashed(), 1u);
  const std::string log = trx_test::readFile(mTemp / "Keys.qorv-soundset-log.txt");
  // rfind with position 0 tests the beginning alone, so the log may go on after the manifest
  // heading. Its lines end in CR LF.
  EXPECT_EQ(log.rfind("verify for path " + set.string() + " passed.\r\n\r\nmanifest:\r\n", 0), 0u)
      << log;
  EXPECT_TRUE(opened.empty());  // no errors, and started for packing
}

}  // namespace
}  // namespace pack_job_thread_test_cpp
