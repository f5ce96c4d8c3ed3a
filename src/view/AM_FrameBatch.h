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
// When the chain is done the step starts the batch: the workers take the jobs in the order
// queued while the editor thread draws; a display it draws that cannot leave its composite to
// the batch (below) has its frame painted first (paintNow: by the editor thread when no worker
// has taken it, else waited for). The step's paint then paints what is left and waits for the
// workers. Each job is painted once, by one thread; its image is read only after that.
//
//   if (mViewMan->frameBatch().queue(this)) return;  // painted before the step draws it
//   paintQueuedFrame();                              // painted now
//
// While the drawing pass draws into the window (beginDrawing to endDrawing), a queued display
// may leave the rest of its draw, which needs its frame (the border into its image, its
// composite into the window), to the batch: deferDraw. A worker does it once the frame is
// painted (drawQueuedFrame), so the editor thread neither paints nor composites it. The bytes
// stay those of the inline draw because nothing touches a deferred draw's pixels before it is
// done: the drawing pass settles the deferred draws that a control about to be drawn, a part's
// overlays or the end of the pass meet (settle), a part's clear cuts them to leave the pixels
// it clears alone or settles them (supersede), and a display defers only when nothing of its
// own is drawn over it later in the pass. A display drawn again in a later part keeps that draw
// after the first; both run in order on one thread.
//
// Thread: [editor]; paintQueuedFrame and drawQueuedFrame run on a draw worker or the editor
// thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_Context.h"

class AM_DrawWorkers;

// A display's frame that the batch may paint later in the step (see the top comment).
class AM_FrameJob {
 public:
  // Paints the frame prepared when it was queued (a worker or the editor thread).
  virtual void paintQueuedFrame() = 0;
  // The rest of a draw left to the batch (deferDraw), after the frame (a worker or the editor
  // thread); touches only the job's images and the pixels it named.
  virtual void drawQueuedFrame() {}
  // The kept draw cut so that it leaves the cleared pixels alone (a clear sets them later
  // anyway), with the pixels it then changes; false when it cannot be (the editor thread, while
  // no other thread has the draw).
  virtual bool excludeFromQueuedDraw(const AM_Context::PixelBox& /*cleared*/,
                                     AM_Context::PixelBox& /*remaining*/) {
    return false;
  }
  // Whether another draw may be kept after the one kept, both run in order by one thread (the
  // editor thread, while no other thread has the draw).
  virtual bool mergesQueuedDraw() { return false; }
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
  // Closes the batch and hands its jobs to the workers, which paint them in the order queued,
  // then do the draws deferred to them, while the editor thread goes on.
  void start();
  // Starts when not started, paints what no worker has taken, waits for every job and empties
  // the batch; how many jobs threw.
  std::int32_t paint();
  // Jobs painted by paint since construction.
  std::int64_t painted() const { return mPainted; }

  // --- draws deferred during the drawing pass ---
  // The drawing pass draws into the context until endDrawing (which settles every deferred
  // draw); deferDraw takes draws into it only in between.
  void beginDrawing(const AM_Context* window) { mWindow = window; }
  void endDrawing();
  // Whether the job's draw into the context can be left to the batch: the drawing is under way
  // into it and the job is queued and started. Then, once the draw reached what needs the
  // frame: prepareDefer, the job keeps what is left, deferDraw.
  //
  //   if (batch.canDefer(this, context)) { ...draw what needs no frame...
  //     batch.prepareDefer(this); batch.deferDraw(this, owner, image.deferDraw(...)); }
  bool canDefer(const AM_FrameJob* job, const AM_Context* context) const;
  // The job's earlier deferred draw of this step done, or held to be run with this one after
  // it: the job may then change what it keeps.
  void prepareDefer(AM_FrameJob* job);
  // The job's drawQueuedFrame, which changes only box of the window's pixels, left to the
  // thread that has its frame (see the top comment); owner is what settle's except names (the
  // display). False without a prepareDefer.
  bool deferDraw(AM_FrameJob* job, const void* owner, const AM_Context::PixelBox& box);
  // Before a part of the window is cleared (editor units, snapped to whole pixels): deferred
  // composites meeting it are cut to leave its pixels alone (the clear sets them anyway; the
  // rest of their draw still runs), or settled where the job cannot cut them.
  void supersede(const AM_Context& window, const AM_Rect& part);
  // Whether a deferred draw may still be under way.
  bool hasDeferred() const { return mSettled < mRequests; }
  // The deferred draws meeting the box, but the owner's, done: by the calling thread unless
  // another has one, which is waited for.
  void settle(const AM_Context::PixelBox& box, const void* except = nullptr);
  // The same for a rectangle of editor units of the window (a control's bounds), with a
  // pixel of margin for anti-aliased edges.
  void settle(const AM_Context& window, const AM_Rect& units, const void* except = nullptr);
  void settleAll();
  // settle for a rectangle about to be drawn into the context, within its clip: nothing unless
  // deferred draws may be under way in it (cheap enough for every control drawn).
  void settleBefore(const AM_Context* context, const AM_Rect& units, const void* except = nullptr) {
    if (hasDeferred() && context == mWindow) settleWithinClip(*context, units, except);
  }
  // Draws deferred, and deferred draws cut by a part's clear, since construction.
  std::int64_t deferred() const { return mDeferredTotal; }
  std::int64_t cut() const { return mCutTotal; }

 private:
  struct Run;
  // The job of the slot painted by the calling thread unless another has it, which is waited
  // for when asked.
  void paintSlot(std::int32_t slot, bool paintIt, bool wait = true);
  static void workerTask(void* batch, std::int32_t index);
  // The slot's deferred draw done by the calling thread (its frame first) unless another thread
  // has it, which is waited for when asked.
  void runDeferred(std::int32_t slot, bool wait = true);
  // A deferred draw this thread claimed (or holds): its frame, the draw, done.
  void runClaimed(std::int32_t slot);
  void settleWithinClip(const AM_Context& window, const AM_Rect& units, const void* except);
  // The pixels of the window the rectangle of editor units meets, and margin more on each
  // side; false when they are not finite.
  static bool devicePixels(const AM_Context& window, const AM_Rect& units, std::int32_t margin,
                           AM_Context::PixelBox& out);
  // No more requests this step: the workers waiting for one go back.
  void closeRequests();

  std::shared_ptr<AM_DrawWorkers> mWorkers;
  std::vector<AM_FrameJob*> mJobs;
  std::unique_ptr<Run> mRun;
  bool mOpen = false;
  std::int64_t mPainted = 0;
  const AM_Context* mWindow = nullptr;  // the drawing pass's context, between begin and end
  std::int32_t mRequests = 0;           // deferred draws of this step, in order
  std::int32_t mSettled = 0;            // the first of them not known done
  bool mHeldIsNew = false;              // prepareDefer's draw needs a request of its own
  std::int64_t mDeferredTotal = 0, mCutTotal = 0;
};
