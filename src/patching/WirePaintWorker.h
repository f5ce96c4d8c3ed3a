#pragma once
// The cable painter: one worker thread per process renders lit ("natural") patch cables, whose
// per-pixel shading is too slow for the editor's thread. An input jack queues a PaintWireJob
// with a copy of its path; the worker fills the cable into a memory context of the job's
// rectangle and compresses the visible pixels into the jack's WireCableImage, which the editor
// copies to the screen on every redraw of the cable. Until an image is ready the editor draws
// the flat fill.
//
//   WireCableImage image;                       // a member of the jack
//   queueWirePaintJob(job);                     // editor thread: starts the worker when needed
//   ... std::lock_guard lock(image.mutex); if (image.data.isCompressed() && !image.busy()) ...
//   purgeWirePaintJobs(&jack);                  // the jack goes: its queued jobs go first
//   killWirePaintWorker();                      // stops and joins the worker
//
// The worker starts on the first queued job, sleeps in interruptible steps of 100 ms while the
// queue is empty, and ends only when it is stopped (any input jack going, message 199); the next
// job starts it again. It never touches a view manager: it makes its contexts itself.
//
// Locks: the queue mutex guards the queue and the worker's handle and is never held while a job
// runs; each image's mutex guards its pixels, its shown flag, scale and rectangle (its count of
// pending jobs is atomic). No thread holds both mutexes at once.
//
// Thread: queueing, purging, killing [editor] (any editor of the process); the job runs on the
// worker.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "AM_GraphicsTypes.h"
#include "AM_ViewCompressedImageData.h"
#include "WireDrawing.h"

// A jack's rendered cable and its flags.
struct WireCableImage {
  std::mutex mutex;
  AM_ViewCompressedImageData data;
  // Jobs for this image queued or running (busy while above 0). A count, not a flag: a job that
  // ends while a newer one waits must not make the image look finished.
  std::atomic<std::int32_t> pending{0};
  bool busy() const { return pending.load(std::memory_order_acquire) > 0; }
  // The image was copied to the screen since it was rendered.
  bool shown = false;
  // The context scale it was rendered at (pixels per editor unit) and its rectangle.
  float scale = 1.0f;
  AM_Rect rect;
};

struct PaintWireJob {
  static constexpr std::int32_t kMaxPoints = 256;
  const void* owner = nullptr;  // the jack: one queued job each, purged when it goes
  WireCableImage* image = nullptr;
  std::int32_t count = 0;
  std::array<AM_Point, kMaxPoints> points{};
  WireRGBA colour;
  AM_Rect rect;  // editor units: the path's bounds grown by 8
  float thickness = 3.0f;
  float scale = 1.0f;  // of the editor's drawing context
  float look[WireLook::kPropertyCount] = {};
};

// Replaces a queued job of the same owner or appends the job; starts the worker when there is
// none ("start new WireCacheUpdater thread").
void queueWirePaintJob(const PaintWireJob& job);
// Drops the queued jobs whose owner the predicate names (a running job is not touched); their
// images are no longer busy. The owners must be alive (the caller's thread owns them).
void dropWirePaintJobs(const std::function<bool(const void* owner)>& dropped);
// Drops every queued job of the owner.
void purgeWirePaintJobs(const void* owner);
// Stops the worker and waits for it (a running job finishes first); nothing without one.
void killWirePaintWorker();
bool isWirePaintWorkerRunning();
std::int32_t wirePaintQueueSize();
// The job's work, on whichever thread calls it: render, compress into the image, count the job
// done.
void runWirePaintJob(const PaintWireJob& job);
