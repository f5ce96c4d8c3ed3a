#include "AM_ArchiveThreadContext.h"

#include <fmt/format.h>

#include <stdexcept>

#include "AM_ArchiveProgress.h"
#include "AM_FileArchive.h"
#include "AM_ThreadName.h"

namespace AM_FileArchive {

ThreadContext::~ThreadContext() {
  if (!mWorker.joinable()) return;
  if (mWorker.get_id() == std::this_thread::get_id()) {
    logLine("ERROR: archive job context released on its own worker; the worker is detached.");
    mWorker.detach();
    return;
  }
  mWorker.join();
}

void ThreadContext::setWorker(std::thread&& worker) {
  if (mWorker.joinable()) throw std::logic_error("archive job context already has a worker");
  mWorker = std::move(worker);
}

void ThreadContext::join() {
  if (mWorker.joinable()) mWorker.join();
}

bool ThreadContext::runOnGuiThread(std::function<void()> request) {
  if (!request) return false;
  std::unique_lock<std::mutex> lock(mLock);
  if (mAbandoned || isCancelled()) return false;
  mRequest = std::move(request);
  mState.store(kPending, std::memory_order_release);
  // While the editor runs the request, cancel and abandon wait for it: the request writes
  // into this context, and the worker must not read that half-done.
  mChanged.wait(lock, [this] {
    return state() != kPending || ((mAbandoned || isCancelled()) && !mInService);
  });
  if (state() == kPending) {  // woken without an answer
    mRequest = nullptr;
    mState.store(kRunning, std::memory_order_release);
    return false;
  }
  return true;
}

bool ThreadContext::serviceStep() {
  switch (state()) {
    case kPending: {
      std::function<void()> request;
      {
        std::lock_guard<std::mutex> lock(mLock);
        if (state() != kPending || mInService) return false;
        request = std::move(mRequest);
        mRequest = nullptr;
        mInService = true;
      }
      // Outside the lock: a question may run a modal dialog, and its answer may cancel the job.
      try {
        request();
      } catch (const std::exception& e) {
        logLine(fmt::format("ERROR: archive job question failed - {}", e.what()));
      }
      {
        std::lock_guard<std::mutex> lock(mLock);
        mInService = false;
        mState.store(kAnswered, std::memory_order_release);
      }
      mChanged.notify_all();
      return false;
    }
    case kFinished:
      join();
      if (!mFinishCalled) {
        mFinishCalled = true;
        finish();
      }
      return true;
    default:
      return false;
  }
}

void ThreadContext::markFinished() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mState.store(kFinished, std::memory_order_release);
  }
  mChanged.notify_all();
}

void ThreadContext::cancel() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mCancelled.store(true, std::memory_order_release);
  }
  mChanged.notify_all();
}

void ThreadContext::abandon() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mAbandoned = true;
  }
  mChanged.notify_all();
}

bool ThreadContext::isAbandoned() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mAbandoned;
}

std::thread startJobThread(std::shared_ptr<ThreadContext> context,
                           std::shared_ptr<Progress> progress, std::string threadName,
                           JobBody body) {
  return std::thread([context = std::move(context), progress = std::move(progress),
                      threadName = std::move(threadName), body = std::move(body)]() mutable {
    AM_STD::setThreadName(AM_STD::currentThreadId(), threadName.c_str());
    try {
      body(progress, context);
    } catch (const std::exception& e) {
      logLine(
          fmt::format("ERROR: archive job {} ended by an exception - {}", threadName, e.what()));
    } catch (...) {
      logLine(fmt::format("ERROR: archive job {} ended by an exception.", threadName));
    }
    // Released here, on the worker, before the editor can see state 3: the editor side holds
    // the context until it has joined this thread, so its last release is never ours.
    body = nullptr;
    progress->setDone();
    auto finishing = std::move(context);
    progress.reset();
    finishing->markFinished();
  });
}

void ProductNames::copyFrom(const ProductIdentity& identity) {
  makerName = identity.makerName;
  productFolderName = identity.productFolderName;
  productName = identity.productName;
}

}  // namespace AM_FileArchive
