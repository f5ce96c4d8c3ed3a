// A job whose editor side went away: once its worker has ended, the reaping timer step joins it
// and runs its finish once, on the reaping thread (an install's finish sets the library ready).
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_TimerLoop.h"

namespace abandoned_job_test_cpp {
namespace {

using namespace AM_FileArchive;

class FinishRecorder final : public ThreadContext {
 public:
  void finish() override {
    ++finishCalls;
    finishedOn = std::this_thread::get_id();
  }
  int finishCalls = 0;  // editor thread only
  std::thread::id finishedOn;
};

TEST(AbandonedJob, TheReapingStepFinishesTheJobOnce) {
  std::promise<void> endWorker;
  auto ended = endWorker.get_future().share();
  auto context = std::make_shared<FinishRecorder>();
  {
    AM_TimerLoop loop;
    JobService service(loop);
    service.start(context, std::make_shared<SharedProgress>(), "left",
                  [ended](const std::shared_ptr<Progress>&, const std::shared_ptr<ThreadContext>&) {
                    ended.wait();
                  });
  }  // the service goes while the job runs
  EXPECT_EQ(JobService::reapAbandoned(), 1);
  EXPECT_EQ(context->finishCalls, 0);
  endWorker.set_value();
  while (JobService::reapAbandoned() != 0) std::this_thread::yield();
  EXPECT_EQ(context->finishCalls, 1);
  EXPECT_EQ(context->finishedOn, std::this_thread::get_id());
  EXPECT_FALSE(context->isRunning());
  EXPECT_EQ(JobService::reapAbandoned(), 0);
  EXPECT_EQ(context->finishCalls, 1);
}

}  // namespace
}  // namespace abandoned_job_test_cpp
