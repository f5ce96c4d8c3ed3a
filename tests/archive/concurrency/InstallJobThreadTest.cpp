// The install job across threads: the library marked busy before the worker and ready in the
// finish on the ticking thread, the conflict question answered on that thread, and a worker that
// cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "../ArchiveTestSupport.h"
#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_InstallJob.h"
#include "AM_TimerLoop.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace install_job_thread_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using namespace std::chrono_literals;

// Records the library steps and the threads they ran on.
class RecordingLibrary final : public InstallLibrary {
 public:
  // Throws before recording anything, so a library that could not be locked shows an empty call
  // list.
  void markBusy() override {
    if (failBusy) throw std::runtime_error("database is locked");
    calls.push_back("busy");
  }
  // Runs on the worker, so it fills its own fields and leaves calls alone, which belongs to the
  // editor thread.
  void applyFileChanges(const std::vector<fs::path>& changed, const std::vector<fs::path>& added,
                        const std::function<void(int, int)>&) override {
    updateThread = std::this_thread::get_id();
    changedCount = changed.size();
    addedCount = added.size();
  }
  void markReady() override {
    calls.push_back("ready");
    readyThread = std::this_thread::get_id();
  }
  bool failBusy = false;
  std::vector<std::string> calls;  // editor thread only
  std::thread::id readyThread;
  std::thread::id updateThread;  // written by the worker, read after the join
  std::size_t changedCount = 0, addedCount = 0;
};

class InstallJobThreadTest : public testing::Test {
 protected:
  // Maker and product match the makeFolderMap call in the test below, so the install writes into
  // the folder that test prepares.
  std::shared_ptr<InstallThreadContext> newContext() {
    auto context = std::make_shared<InstallThreadContext>();
    context->makerName = "Qorv";
    context->productFolderName = "Trommelux";
    context->productName = "Trommelux";
    return context;
  }
  // Plays the editor's timer on the test's thread; questions, completion and finish therefore run
  // here.
  void tickUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (mLoop.tick() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
      std::this_thread::sleep_for(1ms);
    }
  }

  trx_test::LogCapture mLog;
  trx_test::TempDataFolder mData;
  trx_test::TempFolder mTemp{"install-thread"};
  AM_TimerLoop mLoop;
};

TEST_F(InstallJobThreadTest, TheQuestionIsAskedOnTheTickingThreadAndTheLibraryEndsReady) {
  // A.qvp collides with the user's file and B.qvp does not, so one archive covers both the
  // question and a plain addition.
  const fs::path set = mTemp / "S.zip";
  trx_test::makeZip(set, {{"config.json", R"({"type": "qorv-soundset", "title": "S",
                            "sub_product": ["Trommelux"]})"},
                          {"Presets/Trommelux/A.qvp", "archived"},
                          {"Presets/Trommelux/B.qvp", "new"}});
  const fs::path presets = makeFolderMap("Qorv", "Trommelux", {"Trommelux"}).entries[0].target;
  trx_test::writeFile(presets / "A.qvp", "user edit");

  // "Replace" takes the archived A.qvp, "Skip" keeps the user's but still installs B.qvp, and an
  // empty answer ends the install before either is written.
  const struct {
    const char* answer;
    const char* installed;
  } cases[] = {{"Replace", "archived"}, {"Skip", "user edit"}, {"", "user edit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    trx_test::writeFile(presets / "A.qvp", "user edit");
    fs::last_write_time(presets / "A.qvp", fs::file_time_type::clock::now() - 720h);
    // Removes what an earlier round installed, so B.qvp counts as added again.
    fs::remove(presets / "B.qvp");
    auto library = std::make_shared<RecordingLibrary>();
    auto context = newContext();
    context->conflictDecision = InstallThreadContext::kAsk;
    std::thread::id askedOn, completedOn;
    context->questionDialog = [&](const InstallQuestion& question) {
      askedOn = std::this_thread::get_id();
      EXPECT_EQ(question.options, (std::vector<std::string>{"Replace", "Skip", "Stop"}));
      return std::string(c.answer);
    };
    // Completion runs before markReady. Code hooked in here still sees a busy library.
    context->completion = [&] {
      completedOn = std::this_thread::get_id();
      EXPECT_EQ(library->calls, std::vector<std::string>{"busy"});  // still busy here
    };
    auto progress = std::make_shared<SharedProgress>();
    {
      // The inner block destroys the service once the job is over, before the fields written by
      // the worker are read.
      JobService jobs(mLoop);
      startInstallJob(jobs, library, {set}, context, progress);
      // Marking busy happens inside startInstallJob itself, ahead of the first tick.
      EXPECT_EQ(library->calls, std::vector<std::string>{"busy"});
      tickUntilIdle();
    }
    EXPECT_EQ(askedOn, std::this_thread::get_id());
    EXPECT_EQ(completedOn, std::this_thread::get_id());
    EXPECT_EQ(library->calls, (std::vector<std::string>{"busy", "ready"}));
    EXPECT_EQ(library->readyThread, std::this_thread::get_id());
    EXPECT_EQ(trx_test::readFile(presets / "A.qvp"), c.installed);
    EXPECT_TRUE(progress->isDone());
    if (*c.answer) {
      EXPECT_NE(library->updateThread, std::this_thread::get_id());
      // B.qvp is the one new file for both "Replace" and "Skip"; A.qvp existed before and is not
      // an addition.
      EXPECT_EQ(library->addedCount, 1u);
    } else {
      // A default id means applyFileChanges was not called at all.
      EXPECT_EQ(library->updateThread, std::thread::id());  // stopped: no library update
      EXPECT_FALSE(fs::exists(presets / "B.qvp"));
    }
  }
}

TEST_F(InstallJobThreadTest, AnInstallThatFailsStillEndsWithTheLibraryReadyAndTheError) {
  auto library = std::make_shared<RecordingLibrary>();
  auto context = newContext();
  // -1 tells a completion that never ran from one that saw no errors.
  int errorsSeen = -1;
  context->completion = [&] { errorsSeen = context->errorCount; };
  {
    JobService jobs(mLoop);
    startInstallJob(jobs, library, {mTemp / "missing.zip"}, context,
                    std::make_shared<SharedProgress>());
    tickUntilIdle();
  }
  // The count is already final when completion reads it: one archive failed to load, one error.
  EXPECT_EQ(errorsSeen, 1);
  EXPECT_NE(context->firstError.find("install failed to load archive"), std::string::npos);
  EXPECT_EQ(library->calls, (std::vector<std::string>{"busy", "ready"}));
}

TEST_F(InstallJobThreadTest, AWorkerThatCannotStartSetsTheLibraryBack) {
  RecordingLibrary library;
  // Replaces the thread start by the exception std::thread throws when the system has no thread to
  // give. The library is marked ready again and the exception still reaches the caller.
  EXPECT_THROW(startInstallWith(library,
                                [] {
                                  throw std::system_error(std::make_error_code(
                                      std::errc::resource_unavailable_try_again));
                                }),
               std::system_error);
  EXPECT_EQ(library.calls, (std::vector<std::string>{"busy", "ready"}));

  // A library that cannot be marked busy starts nothing.
  RecordingLibrary locked;
  locked.failBusy = true;
  bool started = false;
  EXPECT_THROW(startInstallWith(locked, [&] { started = true; }), std::runtime_error);
  // Busy comes first and its failure ends the attempt, so the starter is not called. Nor is there
  // a "ready", since the library was never marked.
  EXPECT_FALSE(started);
  EXPECT_TRUE(locked.calls.empty());
}

}  // namespace
}  // namespace install_job_thread_test_cpp
