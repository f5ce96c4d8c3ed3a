// The frames of a timer step, painted on the draw workers while the editor thread draws.
#include "AM_FrameBatch.h"

#include <atomic>

#include "AM_DrawWorkers.h"

namespace {

// A started slot: waiting for a thread, being painted, painted (or dropped).
enum : std::int32_t { kFrameWaiting, kFramePainting, kFrameDone };

}  // namespace

struct AM_FrameBatch::Run {
  // One state per slot, grown (on the editor thread, before a start) to the most jobs a step had.
  std::unique_ptr<std::atomic<std::int32_t>[]> states;
  std::size_t capacity = 0;
  std::int32_t count = 0;  // slots handed out by start
  bool started = false;
  std::atomic<std::int32_t> failures{0};
  AM_DrawWorkers::Run workers;
};

AM_FrameBatch::AM_FrameBatch() : mRun(std::make_unique<Run>()) {}

AM_FrameBatch::~AM_FrameBatch() { paint(); }

void AM_FrameBatch::setWorkers(std::shared_ptr<AM_DrawWorkers> workers) {
  // Frames queued for the old pool are painted first: none is lost.
  if (!mJobs.empty()) paint();
  mWorkers = std::move(workers);
}

bool AM_FrameBatch::queue(AM_FrameJob* job) {
  if (!job || !mOpen || !mWorkers || mWorkers->workerCount() == 0) return false;
  if (job->mSlot < 0) {
    job->mSlot = std::int32_t(mJobs.size());
    mJobs.push_back(job);
  }
  return true;
}

void AM_FrameBatch::drop(AM_FrameJob* job) {
  if (!job || job->mSlot < 0) return;
  const std::int32_t slot = job->mSlot;
  job->mSlot = -1;
  if (mRun->started) {
    // The workers read the list: the slot is marked, not removed.
    paintSlot(slot, false);
    mJobs[std::size_t(slot)] = nullptr;
    return;
  }
  mJobs.erase(mJobs.begin() + slot);
  for (std::size_t i = std::size_t(slot); i < mJobs.size(); ++i) mJobs[i]->mSlot = std::int32_t(i);
}

void AM_FrameBatch::paintNow(AM_FrameJob* job) {
  if (!job || job->mSlot < 0) return;
  if (mRun->started) {
    paintSlot(job->mSlot, true);
    return;
  }
  drop(job);
  job->paintQueuedFrame();
}

void AM_FrameBatch::paintSlot(std::int32_t slot, bool paintIt) {
  std::atomic<std::int32_t>& state = mRun->states[std::size_t(slot)];
  std::int32_t seen = kFrameWaiting;
  if (state.compare_exchange_strong(seen, kFramePainting, std::memory_order_acquire)) {
    if (paintIt) {
      try {
        mJobs[std::size_t(slot)]->paintQueuedFrame();
      } catch (...) {
        mRun->failures.fetch_add(1, std::memory_order_relaxed);
      }
    }
    state.store(kFrameDone, std::memory_order_release);
    state.notify_all();
    return;
  }
  // Another thread has it: its pixels are read only once it is done.
  while (seen != kFrameDone) {
    state.wait(seen, std::memory_order_acquire);
    seen = state.load(std::memory_order_acquire);
  }
}

void AM_FrameBatch::workerTask(void* batch, std::int32_t index) {
  auto* self = static_cast<AM_FrameBatch*>(batch);
  // From the last queued backwards: the editor thread draws (and so claims) from the first.
  self->paintSlot(self->mRun->count - 1 - index, true);
}

void AM_FrameBatch::start() {
  mOpen = false;
  Run& run = *mRun;
  if (run.started || mJobs.empty()) return;
  const std::size_t count = mJobs.size();
  if (run.capacity < count) {
    run.states = std::make_unique<std::atomic<std::int32_t>[]>(count);
    run.capacity = count;
  }
  for (std::size_t i = 0; i < count; ++i)
    run.states[i].store(kFrameWaiting, std::memory_order_relaxed);
  run.count = std::int32_t(count);
  run.failures.store(0, std::memory_order_relaxed);
  run.started = true;
  if (mWorkers) mWorkers->start(run.workers, run.count, &AM_FrameBatch::workerTask, this);
}

std::int32_t AM_FrameBatch::paint() {
  mOpen = false;
  if (mJobs.empty()) return 0;
  start();
  Run& run = *mRun;
  std::int32_t failures = mWorkers ? mWorkers->finish(run.workers) : 0;
  // Whatever no thread took (no pool left) is painted here; the others are done.
  for (std::int32_t slot = 0; slot < run.count; ++slot) paintSlot(slot, true);
  failures += run.failures.exchange(0);
  for (AM_FrameJob* job : mJobs) {
    if (!job) continue;
    job->mSlot = -1;
    ++mPainted;
  }
  mJobs.clear();  // keeps its capacity: no allocation in later steps
  run.started = false;
  run.count = 0;
  return failures;
}
