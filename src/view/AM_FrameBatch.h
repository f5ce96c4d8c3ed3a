#pragma once
// AM_FrameBatch and AM_FrameJob: the frames that displays queue during an editor's timer chain
// and that the step paints all at once, on the draw workers (AM_DrawWorkers) and the editor
// thread, before it draws.
//
// A frame job (a display) prepares its frame on the editor thread (the image's size, the mode,
// the mask) and queues itself; its paintQueuedFrame then touches only its own images and what it
// prepared: no view manager, nothing another job touches (the debug log, which any thread may
// write, aside). The batch takes jobs only while the view manager's timer step has it open and
// its pool has threads; otherwise queue answers false and the display paints at once, as it
// would without a batch.
//
//   if (mViewMan->frameBatch().queue(this)) return;  // painted before the step draws
//   paintQueuedFrame();                              // painted now
//
// Thread: [editor]; paintQueuedFrame runs on a draw worker or the editor thread.
#include <cstdint>
#include <memory>
#include <vector>

class AM_DrawWorkers;

// A display's frame that the batch may paint later in the step (see the top comment).
class AM_FrameJob {
 public:
  // Paints the frame prepared when it was queued (a worker or the editor thread).
  virtual void paintQueuedFrame() = 0;
  // [editor] How much work the frame is (its image's pixels): the largest are handed out first,
  // so that no worker starts a large one when the others are nearly done.
  virtual std::int64_t frameCost() const { return 1; }
  bool isQueued() const { return mQueued; }

 protected:
  AM_FrameJob() = default;
  AM_FrameJob(const AM_FrameJob&) = delete;
  AM_FrameJob& operator=(const AM_FrameJob&) = delete;
  ~AM_FrameJob() = default;

 private:
  friend class AM_FrameBatch;
  bool mQueued = false;
};

class AM_FrameBatch {
 public:
  // Null: every frame is painted at once.
  void setWorkers(std::shared_ptr<AM_DrawWorkers> workers);
  AM_DrawWorkers* workers() const { return mWorkers.get(); }
  // From open to paint, queue takes jobs.
  void open() { mOpen = true; }
  bool isOpen() const { return mOpen; }
  // False (nothing queued) when the batch is closed or has no worker threads; a job already
  // queued stays queued once.
  bool queue(AM_FrameJob* job);
  // A queued job painted now, on the editor thread, and taken out (before its frame changes).
  void paintNow(AM_FrameJob* job);
  // A queued job taken out unpainted (it is going away).
  void drop(AM_FrameJob* job);
  // Paints every queued job and closes the batch; how many jobs threw.
  std::int32_t paint();
  // Jobs painted by paint since construction.
  std::int64_t painted() const { return mPainted; }

 private:
  std::shared_ptr<AM_DrawWorkers> mWorkers;
  std::vector<AM_FrameJob*> mJobs;
  bool mOpen = false;
  std::int64_t mPainted = 0;
};
