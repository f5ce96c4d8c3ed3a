/*
 * Runs a background thread that repeatedly offers a fixed list of graphics the chance to load
 * their images. The running flag ties the methods together: start claims it, stop clears it and
 * wakes the thread, and run tests it between waits and graphics. The thread also ends by itself
 * after a round that reports no work.
 */
#include "AM_ViewImageLoader.h"

#include <chrono>

#include "AM_Object.h"
#include "AM_ThreadName.h"

AM_ViewImageLoader::~AM_ViewImageLoader() { stop(); }

bool AM_ViewImageLoader::start(std::vector<AM_Object*> graphics) {
  bool expected = false;
  if (!mRunning.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
  // A thread that ended by itself is still joinable.
  if (mThread.joinable()) mThread.join();
  // No thread reads the list at this point, since the earlier one was joined; the new one walks it
  // without a lock.
  mGraphics = std::move(graphics);
  mRounds.store(0, std::memory_order_release);
  try {
    mThread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Otherwise the flag would stand for a thread that never began and block the next start.
    mRunning.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

bool AM_ViewImageLoader::stop() {
  {
    // Under the wake lock, so that the thread cannot miss the notification between its test of
    // the flag and its wait.
    std::lock_guard<std::mutex> guard(mWakeLock);
    mRunning.store(false, std::memory_order_release);
  }
  mWake.notify_all();
  if (!mThread.joinable()) return false;
  mThread.join();
  return true;
}

bool AM_ViewImageLoader::waitMilliseconds(std::int32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(mWakeLock);
  mWake.wait_until(lock, deadline, [this] { return !isRunning(); });
  return isRunning();
}

void AM_ViewImageLoader::run() {
  AM_STD::setThreadName(AM_STD::currentThreadId(), kThreadName);
  waitMilliseconds(kStartDelayMs);
  std::uint32_t work = 10;
  while (work != 0 && isRunning()) {
    work = 0;
    if (!waitMilliseconds(kRoundDelayMs)) break;
    mRounds.fetch_add(1, std::memory_order_acq_rel);
    for (AM_Object* graphic : mGraphics) {
      // A stop takes effect between graphics, not inside one.
      if (!isRunning()) break;
      graphic->receive(nullptr, kLoadImagesMessage, 0, &work);
    }
  }
  mRunning.store(false, std::memory_order_release);
}
