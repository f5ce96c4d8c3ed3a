// The frames of a timer step, painted on the draw workers while the editor thread draws.
#include "AM_FrameBatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "AM_DrawWorkers.h"

namespace {

// A started slot: waiting for a thread, being painted, painted (or dropped).
enum : std::int32_t { kFrameWaiting, kFramePainting, kFrameDone };
// A slot's deferred draw: none, waiting for a thread, being drawn, drawn, or held by the editor
// thread while it changes what the job keeps.
enum : std::int32_t { kDrawNone, kDrawWaiting, kDrawRunning, kDrawDone, kDrawHeld };
// Set in the request count once the step takes no more requests.
constexpr std::int32_t kRequestsClosed = 1 << 30;
// Deferred draws a step takes per job: a display in several overlapping dirty parts is drawn
// once in each.
constexpr std::int32_t kDrawsPerJob = 4;

std::int32_t toPixel(double v) { return std::int32_t(std::clamp(v, -1e9, 1e9)); }

}  // namespace

struct AM_FrameBatch::Run {
  // Per slot, grown (on the editor thread, before a start) to the most jobs a step had: the
  // frame's state, the deferred draw's state, pixels and owner; and the slots of the deferred
  // draws in the order asked.
  std::unique_ptr<std::atomic<std::int32_t>[]> states, drawStates;
  std::unique_ptr<AM_Context::PixelBox[]> boxes;
  std::unique_ptr<const void*[]> owners;
  std::unique_ptr<std::int32_t[]> order;
  std::size_t capacity = 0;
  std::int32_t count = 0;        // slots handed out by start
  std::int32_t maxRequests = 0;  // deferred draws this step takes
  bool started = false;
  std::atomic<std::int32_t> failures{0};
  // Deferred draws asked for (their slots in order), with kRequestsClosed once no more come.
  std::atomic<std::int32_t> requests{0};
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
    // A deferred draw of the job is done before it goes (it reads the job).
    if (mRun->drawStates[std::size_t(slot)].load(std::memory_order_relaxed) != kDrawNone)
      runDeferred(slot);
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
    // A deferred draw reads the frame: done before the frame changes.
    if (mRun->drawStates[std::size_t(job->mSlot)].load(std::memory_order_relaxed) != kDrawNone)
      runDeferred(job->mSlot);
    else
      paintSlot(job->mSlot, true);
    return;
  }
  drop(job);
  job->paintQueuedFrame();
}

void AM_FrameBatch::paintSlot(std::int32_t slot, bool paintIt, bool wait) {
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
  while (wait && seen != kFrameDone) {
    state.wait(seen, std::memory_order_acquire);
    seen = state.load(std::memory_order_acquire);
  }
}

void AM_FrameBatch::workerTask(void* batch, std::int32_t index) {
  auto* self = static_cast<AM_FrameBatch*>(batch);
  Run& run = *self->mRun;
  // The frames in the order queued, which is about the order the drawing asks for their
  // composites; one another thread has is skipped, not waited for.
  if (index < run.count) {
    self->paintSlot(index, true, false);
    return;
  }
  // A slot's draw asked for again runs on whichever index finds it waiting; the others skip.
  // Then the deferred draws in the order the drawing asks for them, each once it is asked for.
  const std::int32_t request = index - run.count;
  std::int32_t seen = run.requests.load(std::memory_order_acquire);
  while (!(seen & kRequestsClosed) && seen <= request) {
    run.requests.wait(seen, std::memory_order_acquire);
    seen = run.requests.load(std::memory_order_acquire);
  }
  if ((seen & ~kRequestsClosed) <= request) return;
  self->runDeferred(run.order[std::size_t(request)], false);
}

void AM_FrameBatch::runDeferred(std::int32_t slot, bool wait) {
  std::atomic<std::int32_t>& state = mRun->drawStates[std::size_t(slot)];
  std::int32_t seen = kDrawWaiting;
  if (state.compare_exchange_strong(seen, kDrawRunning, std::memory_order_acquire)) {
    runClaimed(slot);
    return;
  }
  // Another thread draws it: its pixels are drawn over only once it is done.
  while (wait && seen == kDrawRunning) {
    state.wait(seen, std::memory_order_acquire);
    seen = state.load(std::memory_order_acquire);
  }
}

void AM_FrameBatch::runClaimed(std::int32_t slot) {
  Run& run = *mRun;
  paintSlot(slot, true);
  try {
    if (AM_FrameJob* job = mJobs[std::size_t(slot)]) job->drawQueuedFrame();
  } catch (...) {
    run.failures.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<std::int32_t>& state = run.drawStates[std::size_t(slot)];
  state.store(kDrawDone, std::memory_order_release);
  state.notify_all();
}

void AM_FrameBatch::closeRequests() {
  mRun->requests.fetch_or(kRequestsClosed, std::memory_order_release);
  mRun->requests.notify_all();
}

bool AM_FrameBatch::canDefer(const AM_FrameJob* job, const AM_Context* context) const {
  return mWindow && context == mWindow && job && job->mSlot >= 0 && mRun->started &&
         mRequests < mRun->maxRequests;
}

void AM_FrameBatch::prepareDefer(AM_FrameJob* job) {
  Run& run = *mRun;
  const std::size_t slot = std::size_t(job->mSlot);
  std::atomic<std::int32_t>& state = run.drawStates[slot];
  for (;;) {
    std::int32_t seen = state.load(std::memory_order_acquire);
    if (seen == kDrawNone || seen == kDrawDone) {
      state.store(kDrawHeld, std::memory_order_relaxed);
      mHeldIsNew = true;
      return;
    }
    if (seen == kDrawRunning) {
      state.wait(seen, std::memory_order_acquire);
      continue;
    }
    if (seen != kDrawWaiting ||
        !state.compare_exchange_strong(seen, kDrawHeld, std::memory_order_acquire))
      continue;
    // Still waiting: this draw joins it (its request stays), or it is done first.
    if (job->mergesQueuedDraw()) {
      mHeldIsNew = false;
      return;
    }
    runClaimed(std::int32_t(slot));
  }
}

bool AM_FrameBatch::deferDraw(AM_FrameJob* job, const void* owner,
                              const AM_Context::PixelBox& box) {
  if (!job || job->mSlot < 0 || !mRun->started) return false;
  Run& run = *mRun;
  const std::size_t slot = std::size_t(job->mSlot);
  if (run.drawStates[slot].load(std::memory_order_relaxed) != kDrawHeld) return false;
  // A draw joining a kept one changes its pixels and this one's.
  run.boxes[slot] = mHeldIsNew ? box : run.boxes[slot].joined(box);
  run.owners[slot] = owner;
  ++mDeferredTotal;
  // Released: a thread that finds the state waiting reads the job's draw as kept now.
  run.drawStates[slot].store(kDrawWaiting, std::memory_order_release);
  if (!mHeldIsNew) return true;
  run.order[std::size_t(mRequests)] = job->mSlot;
  ++mRequests;
  // Publishes the slot with the count.
  run.requests.store(mRequests, std::memory_order_release);
  run.requests.notify_all();
  return true;
}

void AM_FrameBatch::supersede(const AM_Context& window, const AM_Rect& part) {
  if (!hasDeferred() || &window != mWindow) return;
  Run& run = *mRun;
  // The pixels the part's clear sets wholly (all of them when it is snapped to them).
  const double s = window.getScale();
  const double x0 = double(window.originX()) + double(part.x) * s;
  const double y0 = double(window.originY()) + double(part.y) * s;
  const double x1 = x0 + double(part.width) * s, y1 = y0 + double(part.height) * s;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    settleAll();
    return;
  }
  const AM_Context::PixelBox cleared{toPixel(std::ceil(x0)), toPixel(std::ceil(y0)),
                                     toPixel(std::floor(x1)), toPixel(std::floor(y1))};
  for (std::int32_t k = mSettled; k < mRequests; ++k) {
    const std::size_t slot = std::size_t(run.order[std::size_t(k)]);
    if (!run.boxes[slot].meets(cleared)) continue;
    std::atomic<std::int32_t>& state = run.drawStates[slot];
    std::int32_t seen = kDrawWaiting;
    if (!state.compare_exchange_strong(seen, kDrawHeld, std::memory_order_acquire)) {
      runDeferred(std::int32_t(slot));  // running: waited for
      continue;
    }
    // The clear sets the pixels anyway: the composites are cut to leave them (the rest of the
    // draw, into the job's images, still runs in its turn); or done now.
    AM_FrameJob* job = mJobs[slot];
    AM_Context::PixelBox remaining;
    if (job && job->excludeFromQueuedDraw(cleared, remaining)) {
      run.boxes[slot] = remaining;
      ++mCutTotal;
      state.store(kDrawWaiting, std::memory_order_release);
    } else {
      runClaimed(std::int32_t(slot));
    }
  }
  // Pixels the part only partly covers (a part not snapped to them) are drawn too.
  AM_Context::PixelBox touched;
  if (devicePixels(window, part, 0, touched))
    settle(touched);
  else
    settleAll();
}

void AM_FrameBatch::settle(const AM_Context::PixelBox& box, const void* except) {
  Run& run = *mRun;
  for (std::int32_t k = mSettled; k < mRequests; ++k) {
    const std::int32_t slot = run.order[std::size_t(k)];
    if (run.owners[std::size_t(slot)] == except || !run.boxes[std::size_t(slot)].meets(box))
      continue;
    if (run.drawStates[std::size_t(slot)].load(std::memory_order_acquire) != kDrawDone)
      runDeferred(slot);
  }
  while (mSettled < mRequests && run.drawStates[std::size_t(run.order[std::size_t(mSettled)])].load(
                                     std::memory_order_acquire) == kDrawDone)
    ++mSettled;
}

void AM_FrameBatch::settle(const AM_Context& window, const AM_Rect& units, const void* except) {
  if (!hasDeferred()) return;
  AM_Context::PixelBox box;
  if (!devicePixels(window, units, 1, box))
    settleAll();
  else
    settle(box, except);
}

void AM_FrameBatch::settleWithinClip(const AM_Context& window, const AM_Rect& units,
                                     const void* except) {
  // Nothing is drawn outside the clip (the part being drawn), margins of edges neither.
  AM_Context::PixelBox box, clip;
  if (!devicePixels(window, units, 1, box) || !devicePixels(window, window.getClip(), 0, clip)) {
    settleAll();
    return;
  }
  box.left = std::max(box.left, clip.left);
  box.top = std::max(box.top, clip.top);
  box.right = std::min(box.right, clip.right);
  box.bottom = std::min(box.bottom, clip.bottom);
  if (!box.isEmpty()) settle(box, except);
}

bool AM_FrameBatch::devicePixels(const AM_Context& window, const AM_Rect& units,
                                 std::int32_t margin, AM_Context::PixelBox& out) {
  const double s = window.getScale();
  const double x0 = double(window.originX()) + double(units.x) * s;
  const double y0 = double(window.originY()) + double(units.y) * s;
  const double x1 = x0 + double(units.width) * s, y1 = y0 + double(units.height) * s;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return false;
  out = {toPixel(std::floor(x0)) - margin, toPixel(std::floor(y0)) - margin,
         toPixel(std::ceil(x1)) + margin, toPixel(std::ceil(y1)) + margin};
  return true;
}

void AM_FrameBatch::settleAll() {
  for (; mSettled < mRequests; ++mSettled) runDeferred(mRun->order[std::size_t(mSettled)]);
}

void AM_FrameBatch::endDrawing() {
  settleAll();
  mWindow = nullptr;
}

void AM_FrameBatch::start() {
  mOpen = false;
  Run& run = *mRun;
  if (run.started || mJobs.empty()) return;
  const std::size_t count = mJobs.size();
  if (run.capacity < count) {
    run.states = std::make_unique<std::atomic<std::int32_t>[]>(count);
    run.drawStates = std::make_unique<std::atomic<std::int32_t>[]>(count);
    run.boxes = std::make_unique<AM_Context::PixelBox[]>(count);
    run.owners = std::make_unique<const void*[]>(count);
    run.order = std::make_unique<std::int32_t[]>(count * kDrawsPerJob);
    run.capacity = count;
  }
  for (std::size_t i = 0; i < count; ++i) {
    run.states[i].store(kFrameWaiting, std::memory_order_relaxed);
    run.drawStates[i].store(kDrawNone, std::memory_order_relaxed);
  }
  run.count = std::int32_t(count);
  run.maxRequests = run.count * kDrawsPerJob;
  run.failures.store(0, std::memory_order_relaxed);
  run.requests.store(0, std::memory_order_relaxed);
  mRequests = mSettled = 0;
  run.started = true;
  // Each worker index is a frame, then a deferred draw the drawing may ask for.
  if (mWorkers)
    mWorkers->start(run.workers, run.count + run.maxRequests, &AM_FrameBatch::workerTask, this);
}

std::int32_t AM_FrameBatch::paint() {
  mOpen = false;
  if (mJobs.empty()) return 0;
  start();
  Run& run = *mRun;
  // Every deferred draw done, and the workers waiting for more sent back.
  settleAll();
  mWindow = nullptr;
  closeRequests();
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
  mRequests = mSettled = 0;
  return failures;
}
