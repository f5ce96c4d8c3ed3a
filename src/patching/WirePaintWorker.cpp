/*
 * Hands cable jobs from the editors to one background thread through a shared deque. Jobs are
 * copied in and out under the queue mutex, and rendering happens with no lock held; only the
 * finished pixels are stored under the image's mutex. An image's pending count rises when a job is
 * appended and falls when that job has run or been dropped.
 */
#include "WirePaintWorker.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_MemoryContext.h"

namespace {

struct WirePaintQueue {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<PaintWireJob> jobs;
  std::unique_ptr<std::jthread> worker;
};

WirePaintQueue& wirePaintQueue() {
  // Never destroyed: editors may close while the process ends.
  static WirePaintQueue* queue = new WirePaintQueue;
  return *queue;
}

// The worker's body: takes jobs off the queue until it is stopped.
class WireCacheUpdater {
 public:
  void operator()(std::stop_token stop) const {
    WirePaintQueue& q = wirePaintQueue();
    while (!stop.stop_requested()) {
      PaintWireJob job;
      {
        std::unique_lock lock(q.mutex);
        if (q.jobs.empty()) {
          // Whatever ends the wait, the loop starts over, so the stop flag is tested again before
          // a job is taken.
          q.wake.wait_for(lock, stop, std::chrono::milliseconds(100),
                          [&] { return !q.jobs.empty(); });
          continue;
        }
        // From here the job is the worker's own copy: purging its owner no longer finds it in the
        // queue.
        job = q.jobs.front();
        q.jobs.pop_front();
      }
      runWirePaintJob(job);
    }
    AM_STD::debugPrintf("WireCacheUpdater interrupted");
  }
};

}  // namespace

void runWirePaintJob(const PaintWireJob& job) {
  if (!job.image) return;
  const float s = job.scale > 0.0f ? job.scale : 1.0f;
  // Rounded up so that a partly covered pixel gets room: width 101 at scale 1.5 is 151.5, hence
  // 152 pixels.
  const std::int32_t width = truncToInt(std::ceil(double(job.rect.width) * s));
  const std::int32_t height = truncToInt(std::ceil(double(job.rect.height) * s));
  std::unique_ptr<AM_MemoryContext> context;
  if (width > 0 && height > 0 && AM_Context::acceptsSize(width, height))
    context = std::make_unique<AM_MemoryContext>(width, height);
  // A null context means an empty or unaccepted size: the image keeps its old pixels, yet its
  // pending count must still fall below.
  if (context) {
    context->setScale(s);
    context->setOrigin(-job.rect.x * s, -job.rect.y * s);
    paintWireUsingFillPath(*context, job.points.data(), job.count, job.colour, true, job.thickness,
                           job.look);
  }
  std::lock_guard lock(job.image->mutex);
  if (context) {
    job.image->data.clear();
    job.image->shown = false;
    job.image->data.compress(*context);
    job.image->scale = s;
    job.image->rect = job.rect;
  }
  // Lowered last and under the image's lock, so a reader holding that lock never sees the count
  // fall before the new pixels are in place.
  job.image->pending.fetch_sub(1, std::memory_order_acq_rel);
}

void queueWirePaintJob(const PaintWireJob& job) {
  WirePaintQueue& q = wirePaintQueue();
  std::lock_guard lock(q.mutex);
  // The new thread may start at once, but it blocks on the queue mutex until the job has been
  // pushed.
  if (!q.worker) {
    AM_STD::debugPrintf("start new WireCacheUpdater thread");
    q.worker = std::make_unique<std::jthread>(WireCacheUpdater{});
  }
  bool replaced = false;
  for (auto it = q.jobs.begin(); it != q.jobs.end(); ++it)
    if (it->owner == job.owner) {
      q.jobs.erase(it);
      replaced = true;
      break;
    }
  // A replacement inherits the count of the job it removed. With one job running and one queued
  // the count is 2; replacing the queued one leaves 2, and the two runs bring it to 0.
  if (!replaced && job.image) job.image->pending.fetch_add(1, std::memory_order_acq_rel);
  q.jobs.push_back(job);
  q.wake.notify_one();
}

void dropWirePaintJobs(const std::function<bool(const void* owner)>& dropped) {
  WirePaintQueue& q = wirePaintQueue();
  std::vector<WireCableImage*> idle;
  {
    std::lock_guard lock(q.mutex);
    // The predicate runs under the queue mutex, which is not recursive, so it must not call back
    // into the queue functions.
    std::erase_if(q.jobs, [&](const PaintWireJob& job) {
      if (!dropped(job.owner)) return false;
      idle.push_back(job.image);
      return true;
    });
  }
  // Their cables are no longer waited for: they draw flat and ask again.
  for (WireCableImage* image : idle)
    if (image) image->pending.fetch_sub(1, std::memory_order_acq_rel);
}

void purgeWirePaintJobs(const void* owner) {
  dropWirePaintJobs([owner](const void* o) { return o == owner; });
}

void killWirePaintWorker() {
  WirePaintQueue& q = wirePaintQueue();
  // The handle is moved out under the lock but joined without it, because the worker needs that
  // mutex to leave its wait. Jobs still queued stay there for the next worker.
  std::unique_ptr<std::jthread> worker;
  {
    std::lock_guard lock(q.mutex);
    worker = std::move(q.worker);
  }
  if (!worker) return;
  AM_STD::debugPrintf("killing wirePaintWorker thread");
  worker->request_stop();
  worker->join();
  worker.reset();
  AM_STD::debugPrintf("WirePaintWorker killed");
}

bool isWirePaintWorkerRunning() {
  WirePaintQueue& q = wirePaintQueue();
  std::lock_guard lock(q.mutex);
  return q.worker != nullptr;
}

std::int32_t wirePaintQueueSize() {
  WirePaintQueue& q = wirePaintQueue();
  std::lock_guard lock(q.mutex);
  return std::int32_t(q.jobs.size());
}
