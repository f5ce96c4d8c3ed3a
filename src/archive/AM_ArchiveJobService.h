#pragma once
// The editor side of archive jobs: starts a job's worker, and on every step of the editor's timer
// asks the job's pending question and, once the job has ended, joins its worker, finishes the
// context and lets it go. Whoever offers sound-set jobs in the editor (the archive receiver) owns
// one service; tools drive one from their own timer host.
//
//   AM_FileArchive::JobService jobs(timerHost);
//   jobs.start(context, progress, "install-soundarchive", body, announce);
//   ... the timer host calls jobs.timerTask() every 25 ms ...
//
// When the service goes away while its job still runs (the receiver is replaced, the editor
// closes), the context is abandoned (questions are no longer asked) and kept process-wide until
// its worker ends; it is then joined, finished and released on a timer step or, at the latest,
// joined when the process ends. A context therefore never dies on its own worker thread.
//
// The timer host must outlive the service.
// Thread: [editor] for everything but the job's body.
#include <functional>
#include <memory>
#include <string>

#include "AM_ArchiveThreadContext.h"
#include "AM_TimerClient.h"

namespace AM_FileArchive {

class Progress;

class JobService final : public AM_TimerClient {
 public:
  explicit JobService(AM_TimerHost& timerHost);
  // Abandons a running job and keeps its context until the worker has ended.
  ~JobService() override;
  JobService(const JobService&) = delete;
  JobService& operator=(const JobService&) = delete;

  // [editor] Starts a job: holds the context (a context held before is let go as by the
  // destructor), tells announce about the progress while that call lasts (the editor copies the
  // shared pointer to follow the job), starts the worker and registers with the timer host.
  // Throws std::system_error when no thread can be started (the context is then not held).
  void start(std::shared_ptr<ThreadContext> context, std::shared_ptr<Progress> progress,
             std::string threadName, JobBody body,
             const std::function<void(const std::shared_ptr<Progress>&)>& announce = {});

  // [editor] True from start until the end step has joined the worker.
  bool isRunning() const { return mContext && mContext->isRunning(); }
  // [editor] The held context, or null.
  const std::shared_ptr<ThreadContext>& context() const { return mContext; }
  // [editor] Asks the running job to stop.
  void cancel();

  // [editor] The service step and, for a finished job, the end step. Also reaps contexts of
  // earlier services whose workers have ended. False when nothing is left to do.
  bool timerTask() override;

  // [editor] Joins, finishes and releases every kept context whose job has ended; answers how
  // many are still kept.
  static int reapAbandoned();

 private:
  void letGo();

  AM_TimerHost& mTimerHost;
  std::shared_ptr<ThreadContext> mContext;
};

}  // namespace AM_FileArchive
