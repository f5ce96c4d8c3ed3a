#include "AM_DrawWorkers.h"

#include <algorithm>
#include <system_error>

#include "AM_Thread.h"
#include "AM_ThreadId.h"

namespace {

// The process's pool while an editor holds it.
struct DrawWorkersShared {
  std::mutex lock;
  std::weak_ptr<AM_DrawWorkers> pool;
};

DrawWorkersShared& drawWorkersShared() {
  static DrawWorkersShared shared;
  return shared;
}

}  // namespace

std::shared_ptr<AM_DrawWorkers> AM_DrawWorkers::acquire() {
  DrawWorkersShared& shared = drawWorkersShared();
  const std::lock_guard<std::mutex> hold(shared.lock);
  if (std::shared_ptr<AM_DrawWorkers> pool = shared.pool.lock()) return pool;
  auto pool = std::make_shared<AM_DrawWorkers>(
      std::clamp(AM_Platform::usableProcessors() - 1, 0, kMaxWorkers));
  shared.pool = pool;
  return pool;
}

AM_DrawWorkers::AM_DrawWorkers(std::int32_t workers) : mProcess(AM_Platform::currentProcessId()) {
  workers = std::clamp(workers, 0, kMaxWorkers);
  mThreads.reserve(std::size_t(workers));
  for (std::int32_t i = 0; i < workers; ++i) {
    try {
      mThreads.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; none at all means the caller paints alone
    }
  }
}

AM_DrawWorkers::~AM_DrawWorkers() {
  {
    const std::lock_guard<std::mutex> hold(mLock);
    mStop = true;
  }
  mWake.notify_all();
  // A forked child has copies of the threads' records but not the threads: none would end.
  const bool forked = AM_Platform::currentProcessId() != mProcess;
  for (std::thread& thread : mThreads) {
    if (forked)
      thread.detach();
    else
      thread.join();
  }
}

void AM_DrawWorkers::takeIndices(TaskCall call, void* task, std::int32_t count) {
  for (;;) {
    const std::int32_t i = mNext.fetch_add(1, std::memory_order_relaxed);
    if (i >= count) return;
    try {
      call(task, i);
    } catch (...) {
      mFailures.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

void AM_DrawWorkers::start(Run& run, std::int32_t count, TaskCall call, void* task) {
  if (run.isStarted()) finish(run);
  if (count <= 0 || !call) return;
  run.mCall = call;
  run.mTask = task;
  run.mCount = count;
  // In a forked child the workers are not there, and a run of another editor's thread is not
  // waited for: then finish does every index on the caller.
  if (mThreads.empty() || AM_Platform::currentProcessId() != mProcess) return;
  std::unique_lock<std::mutex> shared(mRunLock, std::try_to_lock);
  if (!shared.owns_lock()) return;
  {
    const std::lock_guard<std::mutex> hold(mLock);
    mCall = call;
    mTask = task;
    mCount = count;
    std::fegetenv(&mEnvironment);
    mNext.store(0, std::memory_order_relaxed);
    mFailures.store(0, std::memory_order_relaxed);
    mBusy = workerCount();
    ++mGeneration;
  }
  run.mShared = std::move(shared);
  mWake.notify_all();
}

std::int32_t AM_DrawWorkers::finish(Run& run) {
  if (!run.isStarted()) return 0;
  const TaskCall call = run.mCall;
  void* const task = run.mTask;
  const std::int32_t count = run.mCount;
  run.mCall = nullptr;
  if (!run.mShared.owns_lock()) {
    std::int32_t failures = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      try {
        call(task, i);
      } catch (...) {
        ++failures;
      }
    }
    return failures;
  }
  takeIndices(call, task, count);
  std::int32_t failures = 0;
  {
    std::unique_lock<std::mutex> hold(mLock);
    // The task lives with the caller: every worker must be done with it.
    mDone.wait(hold, [this] { return mBusy == 0; });
    failures = mFailures.load(std::memory_order_relaxed);
  }
  run.mShared.unlock();
  run.mShared = {};
  return failures;
}

void AM_DrawWorkers::workerLoop() {
  AM_Platform::setCurrentThreadName("DrawWorker");
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(mLock);
  for (;;) {
    mWake.wait(hold, [&] { return mStop || mGeneration != seen; });
    if (mStop) return;
    seen = mGeneration;
    const TaskCall call = mCall;
    void* const task = mTask;
    const std::int32_t count = mCount;
    const std::fenv_t environment = mEnvironment;
    hold.unlock();
    std::fesetenv(&environment);
    takeIndices(call, task, count);
    hold.lock();
    if (--mBusy == 0) mDone.notify_one();
  }
}
