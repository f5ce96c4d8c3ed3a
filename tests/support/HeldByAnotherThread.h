#pragma once
// A lock that another thread holds, for tests of what an operation does while it cannot get it.
//
//   trx_test::HeldByAnotherThread held([&] { return engine.lockInstance(); });
//   ...                       // the lock is held until release() or the end of the object
//   held.release();
#include <condition_variable>
#include <mutex>
#include <thread>

namespace trx_test {

class HeldByAnotherThread {
 public:
  // acquire() runs on the other thread and answers the lock object (a std::unique_lock) it holds.
  template <class Acquire>
  explicit HeldByAnotherThread(Acquire acquire) {
    mThread = std::thread([this, acquire] {
      auto held = acquire();
      std::unique_lock<std::mutex> lock(mMutex);
      mHolding = true;
      mChanged.notify_all();
      mChanged.wait(lock, [this] { return mReleased; });
    });
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mHolding; });
  }
  ~HeldByAnotherThread() { release(); }
  HeldByAnotherThread(const HeldByAnotherThread&) = delete;
  HeldByAnotherThread& operator=(const HeldByAnotherThread&) = delete;

  // Lets the other thread give the lock up and end.
  void release() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mReleased = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) mThread.join();
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mHolding = false;
  bool mReleased = false;
  std::thread mThread;
};

}  // namespace trx_test
