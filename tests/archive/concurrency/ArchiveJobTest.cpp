// Archive jobs across threads: the progress, questions from the worker answered on the ticking
// thread, the end step, cancel, and a receiver that goes away while its job runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_ArchiveThreadContext.h"
#include "AM_TimerLoop.h"
#include "LogCapture.h"

using namespace AM_FileArchive;
using namespace std::chrono_literals;

namespace {

// Counts finish() calls and remembers the thread that destroyed it.
class CountingContext final : public ThreadContext {
 public:
  // The pointer is borrowed and may be null when the thread is of no interest. Its target must
  // outlive the context, whose last reference can be dropped on a worker.
  explicit CountingContext(std::atomic<std::thread::id>* destroyedOn = nullptr)
      : mDestroyedOn(destroyedOn) {}
  // Runs on whichever thread releases the last shared reference, which is what the tests about
  // ownership want to know.
  ~CountingContext() override {
    if (mDestroyedOn) mDestroyedOn->store(std::this_thread::get_id());
  }
  void finish() override { ++finishCalls; }
  int finishCalls = 0;  // editor thread only

 private:
  std::atomic<std::thread::id>* mDestroyedOn;
};

// Ticks the loop until nothing is registered, as the editor's timer would; fails after a time.
void tickUntilIdle(AM_TimerLoop& loop) {
  // A generous limit that turns a hang into a failure. ASSERT_LT returns from this helper alone,
  // so the caller's remaining checks still run.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (loop.tick() > 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
    std::this_thread::yield();
  }
}

TEST(SharedProgress, StartsEmptyAndSkipsRepeatedMessages) {
  SharedProgress progress;
  EXPECT_EQ(progress.currentMessage(), "");
  EXPECT_EQ(progress.fraction(), 0.f);
  EXPECT_EQ(progress.current(), 0);
  EXPECT_EQ(progress.total(), 0);
  EXPECT_FALSE(progress.isDone());
  progress.addMessage("scanning");
  progress.addMessage("scanning");
  // The list begins with an empty message, which is why currentMessage works before anything was
  // added.
  EXPECT_EQ(progress.messages(), (std::vector<std::string>{"", "scanning"}));
  for (const char* text : {"a", "b", "a"}) progress.addMessage(text);
  // Only a direct repeat is dropped: the second "a" follows "b" and is kept, giving 2 + 3 = 5.
  EXPECT_EQ(progress.messages().size(), 5u);
  EXPECT_EQ(progress.currentMessage(), "a");
}

TEST(SharedProgress, ReaderSeesWholeMessagesWhileTheWriterAddsThem) {
  auto progress = std::make_shared<SharedProgress>();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      // The number fixes the length of the tail, so a reader can tell a torn message from a whole
      // one.
      progress->addMessage("file " + std::to_string(i) + std::string(std::size_t(i % 50), 'x'));
      progress->setCurrent(i);
      progress->setFraction(float(i) / 200.f);
    }
    progress->setDone();
    stop = true;
  });
  int reads = 0;
  // The second condition forces at least one read even if the writer finishes before this loop
  // starts.
  while (!stop.load() || reads == 0) {
    const std::string message = progress->currentMessage();
    if (!message.empty()) {
      ASSERT_EQ(message.rfind("file ", 0), 0u) << message;
      // stoi stops at the first x. For number 123 the tail has 123 % 50 = 23 letters, so the size
      // must be 5 + 3 + 23 = 31.
      const int number = std::stoi(message.substr(5));
      ASSERT_EQ(message.size(), 5 + std::to_string(number).size() + std::size_t(number % 50));
    }
    ++reads;
  }
  writer.join();
  EXPECT_TRUE(progress->isDone());
  // The initial empty message plus 20000 distinct ones; the numbers keep neighbours from being
  // equal and skipped.
  EXPECT_EQ(progress->messages().size(), 20001u);
}

TEST(ArchiveJob, ThousandQuestionsWhileAnotherThreadTicksLoseNone) {
  constexpr int kQuestions = 1000;
  AM_TimerLoop loop;
  JobService service(loop);
  auto context = std::make_shared<CountingContext>();
  // Plain ints on purpose: the worker reads a slot after runOnGuiThread has returned, so the
  // handover itself has to make the write visible. The start value -1 matches no expected answer.
  std::vector<int> answers(kQuestions, -1);  // written by the editor's thread, read by the worker
  std::atomic<int> asked{0};
  std::atomic<int> confirmed{0};
  const std::thread::id editor = std::this_thread::get_id();
  std::atomic<bool> requestOffEditor{false};
  std::shared_ptr<Progress> announced;
  service.start(
      context, std::make_shared<SharedProgress>(), "questions",
      [&](const std::shared_ptr<Progress>& progress, const std::shared_ptr<ThreadContext>& job) {
        progress->setTotal(kQuestions);
        for (int i = 0; i < kQuestions; ++i) {
          // Blocks the worker until the ticking thread has run the function, and returns whether
          // it ran. Capturing locals by reference works because they outlive this wait.
          const bool ran = job->runOnGuiThread([&, i] {
            if (std::this_thread::get_id() != editor) requestOffEditor = true;
            answers[std::size_t(i)] = i * 7;
            ++asked;
          });
          // Counts a question only if it ran and its answer arrived, for example 21 for i = 3.
          if (ran && answers[std::size_t(i)] == i * 7) ++confirmed;
          progress->setCurrent(i + 1);
        }
      },
      [&](const std::shared_ptr<Progress>& progress) { announced = progress; });
  // The announcing callback has run by the time start returns; no tick was needed for it.
  ASSERT_NE(announced, nullptr);
  EXPECT_TRUE(service.isRunning());
  std::atomic<bool> readerStop{false};
  // Reads the progress from a third thread while the worker updates it and the editor ticks.
  std::thread progressReader([&] {
    while (!readerStop.load()) (void)announced->currentMessage(), (void)announced->current();
  });
  tickUntilIdle(loop);
  readerStop = true;
  progressReader.join();
  EXPECT_EQ(asked.load(), kQuestions);
  EXPECT_EQ(confirmed.load(), kQuestions);
  EXPECT_FALSE(requestOffEditor.load());
  EXPECT_EQ(context->finishCalls, 1);
  EXPECT_EQ(context->state(), ThreadContext::kFinished);
  EXPECT_TRUE(announced->isDone());
  EXPECT_EQ(announced->current(), kQuestions);
  EXPECT_EQ(service.context(), nullptr);
  EXPECT_FALSE(context->isRunning());
  EXPECT_EQ(context.use_count(), 1);  // the worker and the service have let go
}

TEST(ArchiveJob, ThrowingJobStillFinishesOnce) {
  trx_test::LogCapture log;
  AM_TimerLoop loop;
  JobService service(loop);
  auto context = std::make_shared<CountingContext>();
  auto progress = std::make_shared<SharedProgress>();
  service.start(context, progress, "thrower",
                [](const std::shared_ptr<Progress>&, const std::shared_ptr<ThreadContext>&) {
                  // An exception leaving a thread function would end the process, so the job has
                  // to catch it, log it with the job's name and still reach its finish.
                  throw std::runtime_error("disk on fire");
                });
  tickUntilIdle(loop);
  // Extra ticks after the end show that finish is not repeated.
  for (int i = 0; i < 5; ++i) loop.tick();
  EXPECT_EQ(context->finishCalls, 1);
  EXPECT_TRUE(progress->isDone());
  EXPECT_EQ(context->state(), ThreadContext::kFinished);
  EXPECT_TRUE(log.contains("ERROR: archive job thrower ended by an exception - disk on fire"));
  EXPECT_EQ(context.use_count(), 1);
}

TEST(ArchiveJob, QuestionsAreAskedOnePerTickAndRunningJobsAreLeftAlone) {
  AM_TimerLoop loop;
  JobService service(loop);
  auto context = std::make_shared<CountingContext>();
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> phase{0};
  service.start(
      context, std::make_shared<SharedProgress>(), "two",
      [&, released](const std::shared_ptr<Progress>&, const std::shared_ptr<ThreadContext>& job) {
        released.wait();
        job->runOnGuiThread([&] { phase = 1; });
        job->runOnGuiThread([&] { phase = 2; });
      });
  // The worker is held at the future, so these ticks find a running job without a question and
  // must not finish it.
  for (int i = 0; i < 50; ++i) loop.tick();  // state 0: nothing to do, however often
  EXPECT_EQ(context->state(), ThreadContext::kRunning);
  EXPECT_EQ(context->finishCalls, 0);
  release.set_value();
  while (context->state() != ThreadContext::kPending) std::this_thread::yield();
  // The worker stays blocked in its first question until this tick, so phase cannot change
  // earlier.
  loop.tick();
  EXPECT_EQ(phase.load(), 1);  // one question per step
  while (context->state() != ThreadContext::kPending) std::this_thread::yield();
  // The second question is already waiting, yet it stays unasked until the next tick.
  EXPECT_EQ(phase.load(), 1);
  loop.tick();
  EXPECT_EQ(phase.load(), 2);
  tickUntilIdle(loop);
  EXPECT_EQ(context->finishCalls, 1);
}

TEST(ArchiveJob, CancelStopsTheJobAndAnswersAPendingQuestion) {
  AM_TimerLoop loop;
  JobService service(loop);
  auto context = std::make_shared<CountingContext>();
  std::atomic<int> rounds{0};
  // Starts true, so the false expected at the end must have been written by the worker.
  std::atomic<bool> answered{true};
  service.start(context, std::make_shared<SharedProgress>(), "canceller",
                [&](const std::shared_ptr<Progress>&, const std::shared_ptr<ThreadContext>& job) {
                  answered = job->runOnGuiThread([] {});  // nobody ticks: only cancel ends it
                  while (!job->isCancelled()) ++rounds;
                  // Asks again after the cancel; a cancelled job gets "not asked" at once instead
                  // of blocking.
                  answered = answered || job->runOnGuiThread([] {});
                });
  while (context->state() != ThreadContext::kPending) std::this_thread::yield();
  service.cancel();
  // The worker takes its question back by itself; only then does the editor tick again (a tick
  // before that may still answer it, which is as good).
  while (context->state() == ThreadContext::kPending) std::this_thread::yield();
  tickUntilIdle(loop);
  EXPECT_FALSE(answered.load());
  EXPECT_TRUE(context->isCancelled());
  EXPECT_EQ(context->finishCalls, 1);
}

TEST(ArchiveJob, ReceiverGoneWhileAQuestionWaitsFreesTheWorker) {
  std::atomic<std::thread::id> destroyedOn{};
  std::atomic<std::thread::id> workerId{};
  std::atomic<bool> answered{true};
  std::promise<void> endWorker;
  auto ended = endWorker.get_future().share();
  {
    AM_TimerLoop loop;
    JobService service(loop);
    auto context = std::make_shared<CountingContext>(&destroyedOn);
    service.start(
        context, std::make_shared<SharedProgress>(), "orphan",
        [&, ended](const std::shared_ptr<Progress>&, const std::shared_ptr<ThreadContext>& job) {
          workerId = std::this_thread::get_id();
          answered = job->runOnGuiThread([] {});
          ended.wait();
        });
    while (context->state() != ThreadContext::kPending) std::this_thread::yield();
    // Gives up the test's own reference, so that reaping can drop the last one and destroy the
    // context on this thread.
    context.reset();
  }  // the receiver goes away: the question is answered "not asked", the context is kept
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (answered.load()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker stayed blocked";
    std::this_thread::yield();
  }
  // The worker has its answer but is held by the second wait, so the job still counts as abandoned
  // and unfinished.
  EXPECT_EQ(JobService::reapAbandoned(), 1);  // still running: kept
  endWorker.set_value();
  while (JobService::reapAbandoned() != 0) std::this_thread::yield();
  EXPECT_EQ(destroyedOn.load(), std::this_thread::get_id());
  EXPECT_NE(destroyedOn.load(), workerId.load());
}

TEST(ArchiveJob, AContextLetGoOnItsOwnWorkerDetachesInsteadOfJoiningItself) {
  trx_test::LogCapture log;
  std::promise<void> go;
  auto started = go.get_future().share();
  std::atomic<std::thread::id> destroyedOn{};
  {
    auto context = std::make_shared<CountingContext>(&destroyedOn);
    // The context owns its thread while the thread holds the context. That cycle ends when the job
    // function returns and the worker drops its reference.
    context->setWorker(
        startJobThread(context, std::make_shared<SharedProgress>(), "self",
                       [started](const std::shared_ptr<Progress>&,
                                 const std::shared_ptr<ThreadContext>&) { started.wait(); }));
    std::thread second([] {});
    // A context accepts one worker; replacing a joinable std::thread by assignment would terminate
    // the process.
    EXPECT_THROW(context->setWorker(std::move(second)), std::logic_error);
    second.join();  // a refused thread stays with the caller
  }                 // the test lets go first (no service): the worker's release is the last one
  go.set_value();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // A default id means the destructor has not stored anything yet.
  while (destroyedOn.load() == std::thread::id()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(destroyedOn.load(), std::this_thread::get_id());
  // The id is stored in the derived destructor, which runs before the base class one, so the log
  // line can come later and needs a wait of its own.
  while (!log.contains("released on its own worker")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace
