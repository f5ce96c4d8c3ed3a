#pragma once
// The context of one archive job, shared by the job's worker thread and the editor's thread:
// its state, the worker thread, the question the worker wants asked on the editor's thread, and
// (in subclasses) the job's decisions and results.
//
// States: 0 running, 2 a question is pending, 1 the editor has asked it, 3 the job has ended.
//
//   worker:  bool asked = context->runOnGuiThread([&] { decision = askUser(...); });
//            (blocks until the editor's thread has run the request; false when it never will)
//   editor:  on every timer step, context->serviceStep(): runs a pending request; once the job
//            has ended joins the worker, calls finish() once and answers true.
//
// A job may be cancelled from any thread (cancel; the job reads isCancelled between items). A
// context whose editor side goes away is abandoned: a pending question and every later one are
// answered "not asked" at once, so a worker never waits for a receiver that is gone. A context
// is never destroyed on its own worker thread: the editor side keeps a running context
// (AM_ArchiveJobService.h) until it has ended and been joined.
//
// Thread: each function says who calls it. state(), isCancelled() and cancel() are [any].
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ProductIdentity.h"

namespace AM_FileArchive {

class Progress;

class ThreadContext {
 public:
  enum State : int { kRunning = 0, kAnswered = 1, kPending = 2, kFinished = 3 };

  ThreadContext() = default;
  // Joins the worker. Should the last owner let go on the worker itself (a caller that skipped
  // the job service), the worker is detached instead of joining itself, and that is logged.
  virtual ~ThreadContext();
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

  // [editor] Called once, after the worker has been joined.
  virtual void finish() {}

  // [any]
  int state() const { return mState.load(std::memory_order_acquire); }

  // [editor] Takes the job's worker thread. A context has one worker: a second one while the
  // first is joinable is refused with std::logic_error and stays with the caller.
  void setWorker(std::thread&& worker);
  // [editor] True from setWorker until the worker has been joined.
  bool isRunning() const { return mWorker.joinable(); }
  // [editor] Joins a joinable worker; never from the worker itself (std::system_error).
  void join();

  // [worker] Has the editor's thread run the request and waits until it has. True when it ran
  // (whatever it wrote is then visible here); false when it never will: an empty request, a
  // cancelled job, or an abandoned context.
  bool runOnGuiThread(std::function<void()> request);

  // [editor] One timer step: runs a pending request, or ends a finished job (join, finish).
  // True once the job has ended and been finished; the caller then lets go of the context.
  bool serviceStep();

  // [worker] The finishing step of a job: state 3. Run by the job frame on every way out.
  void markFinished();

  // [any] Asks the job to stop at its next check and wakes a worker waiting for an answer.
  void cancel();
  bool isCancelled() const { return mCancelled.load(std::memory_order_acquire); }

  // [editor] Nobody will answer questions any more; wakes a waiting worker.
  void abandon();
  bool isAbandoned() const;

 private:
  std::atomic<int> mState{kRunning};
  std::atomic<bool> mCancelled{false};
  mutable std::mutex mLock;
  std::condition_variable mChanged;
  std::function<void()> mRequest;  // guarded by mLock
  bool mInService = false;         // the editor is running the request; guarded by mLock
  bool mAbandoned = false;         // guarded by mLock
  bool mFinishCalled = false;      // editor only
  std::thread mWorker;             // editor only
};

// The context of an unpack or pack job: the conflict decision, 4 (ask at the first conflict)
// when made. finish() does nothing.
class PackThreadContext : public ThreadContext {
 public:
  enum ConflictDecision : int {
    kStop = 0,
    kSkip = 1,
    kDeleteAndReplace = 2,
    kReplace = 3,
    kAsk = 4
  };
  std::atomic<int> conflictDecision{kAsk};
};

// The names under which the product keeps its files, copied into a job's context when the job
// starts, so that the worker never reads the editor's identity.
struct ProductNames {
  std::string makerName;
  std::string productFolderName;
  std::string productName;

  // [editor] Takes the identity's names.
  void copyFrom(const ProductIdentity& identity);
};

// The body of a job on its worker thread.
using JobBody =
    std::function<void(const std::shared_ptr<Progress>&, const std::shared_ptr<ThreadContext>&)>;

// [editor] Starts a job's worker: it names itself threadName, runs body with its own shared
// pointers to progress and context, and on every way out (an exception too, which is logged)
// marks the progress done and the context finished. Throws std::system_error when no thread
// can be started. The caller stores the thread with ThreadContext::setWorker.
std::thread startJobThread(std::shared_ptr<ThreadContext> context,
                           std::shared_ptr<Progress> progress, std::string threadName,
                           JobBody body);

}  // namespace AM_FileArchive
