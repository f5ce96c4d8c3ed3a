#include "AM_ArchiveJobService.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "AM_ArchiveProgress.h"

namespace AM_FileArchive {

namespace {

// Contexts whose service went away while their worker ran. Reaped on timer steps; the rest are
// cancelled and joined when the process ends.
class AbandonedContexts {
 public:
  ~AbandonedContexts() {
    std::vector<std::shared_ptr<ThreadContext>> left;
    {
      std::lock_guard<std::mutex> lock(mLock);
      left.swap(mContexts);
    }
    for (auto& context : left) {
      context->cancel();
      context->join();
    }
  }
  void keep(std::shared_ptr<ThreadContext> context) {
    std::lock_guard<std::mutex> lock(mLock);
    mContexts.push_back(std::move(context));
  }
  int reap() {
    std::vector<std::shared_ptr<ThreadContext>> ended;
    int kept = 0;
    {
      std::lock_guard<std::mutex> lock(mLock);
      auto it = mContexts.begin();
      while (it != mContexts.end()) {
        if ((*it)->state() == ThreadContext::kFinished) {
          ended.push_back(std::move(*it));
          it = mContexts.erase(it);
        } else {
          ++it;
        }
      }
      kept = int(mContexts.size());
    }
    // Outside the lock: the worker may be ending, and the end step may take a while. The end
    // step runs finish as well, so what a job holds (an install's busy library) is let go.
    for (auto& context : ended) context->serviceStep();
    return kept;
  }

 private:
  std::mutex mLock;
  std::vector<std::shared_ptr<ThreadContext>> mContexts;
};

AbandonedContexts& abandonedContexts() {
  static AbandonedContexts contexts;
  return contexts;
}

}  // namespace

JobService::JobService(AM_TimerHost& timerHost) : mTimerHost(timerHost) {
  abandonedContexts();  // made before any service, so it outlives them all
}

JobService::~JobService() {
  letGo();
  mTimerHost.removeTimerTask(this);
}

void JobService::letGo() {
  if (!mContext) return;
  if (mContext->state() == ThreadContext::kFinished) {
    mContext->serviceStep();  // its end step is still due: join and finish here
  } else if (mContext->isRunning()) {
    mContext->abandon();
    abandonedContexts().keep(std::move(mContext));
  }
  mContext.reset();  // a finished or never started job: joined here, on the editor's thread
}

void JobService::start(std::shared_ptr<ThreadContext> context, std::shared_ptr<Progress> progress,
                       std::string threadName, JobBody body,
                       const std::function<void(const std::shared_ptr<Progress>&)>& announce) {
  if (context->isRunning()) throw std::logic_error("archive job context already has a worker");
  letGo();
  if (announce) announce(progress);
  std::thread worker = startJobThread(context, progress, std::move(threadName), std::move(body));
  context->setWorker(std::move(worker));
  mContext = std::move(context);
  mTimerHost.addTimerTask(this);
}

void JobService::cancel() {
  if (mContext) mContext->cancel();
}

bool JobService::timerTask() {
  const int kept = reapAbandoned();
  if (mContext && mContext->serviceStep()) mContext.reset();
  return mContext != nullptr || kept > 0;
}

int JobService::reapAbandoned() { return abandonedContexts().reap(); }

}  // namespace AM_FileArchive
