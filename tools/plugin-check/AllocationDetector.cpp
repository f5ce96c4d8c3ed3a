/*
 * Turns heap events and intercepted calls into violation counts. Whatever the source, an event
 * ends in violation(), which counts it only while the calling thread is armed, is not already
 * reporting, and the detector has not been stopped. Arming and watching are per thread; the
 * counters, the largest size and the stop flag are shared between threads and so atomic. Where the
 * sanitizer's hooks are the source, install() must run before they deliver anything.
 */
#include "AllocationDetector.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

extern "C" {
// Weak, so without a sanitizer these addresses are null and the program still links; test each one
// before calling it.
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// Called by the address sanitizer when it starts an error report (a memory error, or a signal it
// handles), and by the undefined-behaviour sanitizer for each report.
void __asan_on_error() { trx_check::AllocationDetector::stopForGood(); }
void __ubsan_on_report() { trx_check::AllocationDetector::stopForGood(); }
}

namespace trx_check {

#if TRX_CHECK_HEAP_INTERPOSE
std::int64_t heapCallsInUse();  // HeapCalls.cpp
#endif

namespace {

thread_local bool tArmed = false;
thread_local bool tInHook = false;
std::atomic<bool> gStopped{false};
constexpr std::size_t kKinds = std::size_t(AllocationDetector::Kind::Count);
std::atomic<std::int64_t> gViolations[kKinds];
// Shared by the kinds: three heap violations use up the backtraces, and a lock after them is only
// counted.
std::atomic<std::int64_t> gPrinted{0};
constexpr std::int64_t kPrinted = 3;  // backtraces printed per run of a check

void printBacktrace() {
  if (__sanitizer_print_stack_trace) {
    __sanitizer_print_stack_trace();
    return;
  }
  // backtrace_symbols_fd writes straight to the descriptor, without the malloc that
  // backtrace_symbols needs.
  void* frames[48];
  ::backtrace_symbols_fd(frames, ::backtrace(frames, 48), STDERR_FILENO);
}

thread_local bool tWatching = false;
std::atomic<std::size_t> gLargest{0};

void onMalloc(const volatile void*, std::size_t size) { AllocationDetector::heapAllocation(size); }
void onFree(const volatile void* p) {
  // Freeing null is legal and releases nothing, so it does not count.
  if (p) AllocationDetector::heapRelease();
}

}  // namespace

void AllocationDetector::heapAllocation(std::size_t size) {
  if (tWatching) {
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen. If 200 and 300 race and 300 is stored first, the thread with
    // 200 then sees 300 and leaves the loop.
    while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  violation(Kind::Heap, "allocation");
}

void AllocationDetector::heapRelease() { violation(Kind::Heap, "release"); }

// Nothing clears this flag again; reset() zeroes the counts only.
void AllocationDetector::stopForGood() { gStopped.store(true); }

void AllocationDetector::violation(Kind kind, const char* what) {
  if (!tArmed || tInHook || gStopped.load(std::memory_order_relaxed)) return;
  tInHook = true;  // what the report itself calls is not the plug-in's
  gViolations[std::size_t(kind)].fetch_add(1);
  // fetch_add returns the old value, so the first violation is number 1 and the fourth is counted
  // but not printed.
  const std::int64_t n = gPrinted.fetch_add(1) + 1;
  if (n <= kPrinted) {
    std::fprintf(stderr, "D17: %s inside the audio call (violation %lld):\n", what,
                 static_cast<long long>(n));
    printBacktrace();
  }
  tInHook = false;
}

bool AllocationDetector::available() { return heapWatch() != nullptr; }

const char* AllocationDetector::heapWatch() {
  if (__sanitizer_install_malloc_and_free_hooks) return "the address sanitizer's allocator hooks";
#if TRX_CHECK_HEAP_INTERPOSE
  return "the checker's own heap calls";
#else
  return nullptr;
#endif
}

std::int64_t AllocationDetector::heapInUse() {
  if (__sanitizer_get_current_allocated_bytes)
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
#if TRX_CHECK_HEAP_INTERPOSE
  return heapCallsInUse();
#else
  return -1;
#endif
}

bool AllocationDetector::blockingWatched() {
#if TRX_CHECK_INTERPOSE
  return true;
#else
  return false;
#endif
}

void AllocationDetector::install() {
  static const bool installed = [] {
    // The unwinder loads its library on the first backtrace: not inside a report.
    void* frames[4];
    ::backtrace(frames, 4);
    // The static initializer runs once, even when several threads call install() together.
    return __sanitizer_install_malloc_and_free_hooks &&
           __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
  }();
  (void)installed;
}

std::int64_t AllocationDetector::violations() {
  std::int64_t all = 0;
  for (auto& v : gViolations) all += v.load();
  return all;
}
std::int64_t AllocationDetector::violations(Kind kind) {
  // Count is only the array size, so it must not be passed as a kind.
  return gViolations[std::size_t(kind)].load();
}
void AllocationDetector::reset() {
  for (auto& v : gViolations) v.store(0);
  gPrinted.store(0);
}
bool AllocationDetector::armed() { return tArmed; }
// Affects the calling thread only; a new thread starts disarmed.
void AllocationDetector::setArmed(bool on) { tArmed = on; }
std::size_t AllocationDetector::largestWatched() { return gLargest.load(); }
void AllocationDetector::resetLargest() { gLargest.store(0); }
void AllocationDetector::setWatching(bool on) { tWatching = on; }
bool AllocationDetector::watching() { return tWatching; }

}  // namespace trx_check
