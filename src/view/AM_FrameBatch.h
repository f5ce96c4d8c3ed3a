#pragma once
// AM_FrameBatch and AM_FrameJob: the frames that displays queue during an editor's timer chain
// and that the draw workers (AM_DrawWorkers) paint while the editor thread draws.
//
// A frame job (a display) prepares its frame on the editor thread (the image's size, the mode,
// the mask) and queues itself; its paintQueuedFrame then touches only its own images and what it
// prepared: no view manager, nothing another job touches (the debug log, which any thread may
// write, aside). The batch takes jobs only while the view manager's timer step has it open and
// its pool has threads; otherwise queue answers false and the display paints at once, as it
// would without a batch.
//
// When the chain is done the step starts the batch: the workers take the jobs from the last
// queued backwards while the editor thread draws; a display it draws first has its frame
// painted (paintNow: by the editor thread when no worker has taken it, else waited for). The
// step's paint then paints what is left and waits for the workers. Each job is painted once, by
// one thread; its image is read only after that.
//
//   if (mViewMan->frameBatch().queue(this)) return;  // painted before the step draws it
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
  bool isQueued() const { return mSlot >= 0; }

 protected:
  AM_FrameJob() = default;
  AM_FrameJob(const AM_FrameJob&) = delete;
  AM_FrameJob& operator=(const AM_FrameJob&) = delete;
  ~AM_FrameJob() = default;

 private:
  friend class AM_FrameBatch;
  std::int32_t mSlot = -1;  // the job's place in the batch, -1 when not queued
};

class AM_FrameBatch {
 public:
  AM_FrameBatch();
  AM_FrameBatch(const AM_FrameBatch&) = delete;
  AM_FrameBatch& operator=(const AM_FrameBatch&) = delete;
  // Paints what is queued (the workers may not go on with a batch that is gone).
  ~AM_FrameBatch();

  // Null: every frame is painted at once.
  void setWorkers(std::shared_ptr<AM_DrawWorkers> workers);
  AM_DrawWorkers* workers() const { return mWorkers.get(); }
  // From open to start, queue takes jobs.
  void open() { mOpen = true; }
  bool isOpen() const { return mOpen; }
  // False (nothing queued) when the batch is closed or has no worker threads; a job already
  // queued stays queued once.
  bool queue(AM_FrameJob* job);
  // A queued job's frame painted before this returns, and the job taken out: before start by
  // the editor thread (its frame is about to change); after it by the editor thread unless a
  // worker has it, which is waited for.
  void paintNow(AM_FrameJob* job);
  // A queued job taken out unpainted (it is going away); after start a painting a worker has
  // begun is waited for.
  void drop(AM_FrameJob* job);
  // Closes the batch and hands its jobs to the workers, which paint them from the last queued
  // on while the editor thread goes on.
  void start();
  // Starts when not started, paints what no worker has taken, waits for every job and empties
  // the batch; how many jobs threw.
  std::int32_t paint();
  // Jobs painted by paint since construction.
  std::int64_t painted() const { return mPainted; }

 private:
  struct Run;
  // The job of the slot painted by the calling thread unless another has it, which is waited
  // for.
  void paintSlot(std::int32_t slot, bool paintIt);
  static void workerTask(void* batch, std::int32_t index);

  std::shared_ptr<AM_DrawWorkers> mWorkers;
  std::vector<AM_FrameJob*> mJobs;
  std::unique_ptr<Run> mRun;
  bool mOpen = false;
  std::int64_t mPainted = 0;
};
