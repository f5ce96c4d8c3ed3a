#include "AllocationDetector.h"

#include <atomic>
#include <cstddef>
#include <cstdio>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
}

namespace trx_check {

namespace {

thread_local bool tArmed = false;
thread_local bool tInHook = false;
std::atomic<std::int64_t> gViolations{0};
constexpr std::int64_t kPrinted = 3;  // backtraces printed per run of a check

void violation(const char* what) {
  if (!tArmed || tInHook) return;
  tInHook = true;
  const std::int64_t n = gViolations.fetch_add(1) + 1;
  if (n <= kPrinted) {
    std::fprintf(stderr, "D17: %s inside the audio call (violation %lld):\n", what, static_cast<long long>(n));
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
  }
  tInHook = false;
}

thread_local bool tWatching = false;
std::atomic<std::size_t> gLargest{0};

void onMalloc(const volatile void*, std::size_t size) {
  if (tWatching) {
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  violation("allocation");
}
void onFree(const volatile void* p) {
  if (p) violation("release");
}

}  // namespace

bool AllocationDetector::available() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }

void AllocationDetector::install() {
  static const bool installed =
      available() && __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
  (void)installed;
}

std::int64_t AllocationDetector::violations() { return gViolations.load(); }
void AllocationDetector::reset() { gViolations.store(0); }
bool AllocationDetector::armed() { return tArmed; }
void AllocationDetector::setArmed(bool on) { tArmed = on; }
std::size_t AllocationDetector::largestWatched() { return gLargest.load(); }
void AllocationDetector::resetLargest() { gLargest.store(0); }
void AllocationDetector::setWatching(bool on) { tWatching = on; }
bool AllocationDetector::watching() { return tWatching; }

}  // namespace trx_check
