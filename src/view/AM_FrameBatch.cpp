// The frames of a timer step, painted on the draw workers.
#include "AM_FrameBatch.h"

#include <algorithm>

#include "AM_DrawWorkers.h"

void AM_FrameBatch::setWorkers(std::shared_ptr<AM_DrawWorkers> workers) {
  // Frames queued for the old pool are painted first: none is lost.
  if (!mJobs.empty()) paint();
  mWorkers = std::move(workers);
}

bool AM_FrameBatch::queue(AM_FrameJob* job) {
  if (!job || !mOpen || !mWorkers || mWorkers->workerCount() == 0) return false;
  if (!job->mQueued) {
    mJobs.push_back(job);
    job->mQueued = true;
  }
  return true;
}

void AM_FrameBatch::drop(AM_FrameJob* job) {
  if (!job || !job->mQueued) return;
  mJobs.erase(std::find(mJobs.begin(), mJobs.end(), job));
  job->mQueued = false;
}

void AM_FrameBatch::paintNow(AM_FrameJob* job) {
  if (!job || !job->mQueued) return;
  drop(job);
  job->paintQueuedFrame();
}

std::int32_t AM_FrameBatch::paint() {
  mOpen = false;
  if (mJobs.empty()) return 0;
  // The jobs are independent: their order changes no byte, only how well the threads share them.
  std::sort(mJobs.begin(), mJobs.end(), [](const AM_FrameJob* a, const AM_FrameJob* b) {
    return a->frameCost() > b->frameCost();
  });
  std::int32_t failures = 0;
  const auto paintOne = [this](std::int32_t i) { mJobs[std::size_t(i)]->paintQueuedFrame(); };
  if (mWorkers) {
    failures = mWorkers->run(std::int32_t(mJobs.size()), paintOne);
  } else {
    for (std::size_t i = 0; i < mJobs.size(); ++i) {
      try {
        paintOne(std::int32_t(i));
      } catch (...) {
        ++failures;
      }
    }
  }
  for (AM_FrameJob* job : mJobs) job->mQueued = false;
  mPainted += std::int64_t(mJobs.size());
  mJobs.clear();  // keeps its capacity: no allocation in later steps
  return failures;
}
