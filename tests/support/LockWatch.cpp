#include "LockWatch.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRX_LOCK_WATCH_OFF 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TRX_LOCK_WATCH_OFF 1
#endif

namespace {
std::atomic<std::int64_t> gCount{0};
// In the executable itself: the initial-exec model, nothing is allocated on a thread's first use.
thread_local bool tArmed = false;
}  // namespace

namespace trx_test {

bool LockWatch::available() {
#if TRX_LOCK_WATCH_OFF
  return false;
#else
  return true;
#endif
}
std::int64_t LockWatch::count() { return gCount.load(); }
void LockWatch::reset() { gCount.store(0); }
LockWatch::Armed::Armed() : mWas(tArmed) { tArmed = true; }
LockWatch::Armed::~Armed() { tArmed = mWas; }

}  // namespace trx_test

#if !TRX_LOCK_WATCH_OFF
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  using Lock = int (*)(pthread_mutex_t*);
  // Constant-initialised (no guard, which could lock); found on first use.
  static std::atomic<Lock> following{nullptr};
  Lock lock = following.load(std::memory_order_acquire);
  if (!lock) {
    lock = reinterpret_cast<Lock>(::dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    following.store(lock, std::memory_order_release);
  }
  if (tArmed) gCount.fetch_add(1);
  return lock(m);
}
#endif
