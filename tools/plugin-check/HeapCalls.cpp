// The heap calls, defined in the checker where no sanitizer owns the heap (a Release or
// RelWithDebInfo build): the dynamic linker binds the loaded plug-in's calls to these, each tells
// the detector about the allocation or release and hands it to the C library's allocator under its
// own name, which never comes back here. C++ new and delete reach them through the C++ library's
// operators, which allocate with malloc and release with free. The names are exported from the
// executable by the linker's list in CMakeLists.txt.
//
// Each block is asked for with room behind the caller's bytes: up to the block's usable end a
// pattern, and in the last 8 bytes the size the caller asked for. A release (free, realloc) finds
// both intact, or the block was written past its end: the heap is damaged, and the check's
// process ends with its failure at once (CrashReport.h). The sizes also give the bytes in
// use, which the memory checks read.
#if TRX_CHECK_HEAP_INTERPOSE
#include <errno.h>
#include <malloc.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "AllocationDetector.h"
#include "CrashReport.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

using trx_check::AllocationDetector;

constexpr size_t kTrailer = 16;  // at least 8 bytes of pattern, then the size
constexpr unsigned char kPattern = 0xa5;
std::atomic<int64_t> gInUse{0};

// The size kept at the block's usable end.
unsigned char* sizeSlot(void* p) {
  return static_cast<unsigned char*>(p) + malloc_usable_size(p) - 8;
}

// The caller's block of n bytes, with the trailer written; null stays null.
void* finish(void* p, size_t n) {
  if (!p) return p;
  unsigned char* slot = sizeSlot(p);
  unsigned char* end = static_cast<unsigned char*>(p) + n;
  memset(end, kPattern, size_t(slot - end));
  const uint64_t size = n;
  memcpy(slot, &size, sizeof size);
  gInUse.fetch_add(int64_t(n), std::memory_order_relaxed);
  return p;
}

// The caller's size of a block about to be released, once its trailer is found intact.
size_t released(void* p) {
  unsigned char* slot = sizeSlot(p);
  uint64_t size = 0;
  memcpy(&size, slot, sizeof size);
  const size_t room = size_t(slot - static_cast<unsigned char*>(p));
  if (size + 8 > room)
    trx_check::failFatally(
        "the heap was damaged: a block was written past its end, over its size "
        "record (found when it was released)");
  for (const unsigned char* at = static_cast<unsigned char*>(p) + size; at < slot; ++at)
    if (*at != kPattern)
      trx_check::failFatally("the heap was damaged: a block of ", int64_t(size),
                             " bytes was written past its end (found when it was released)");
  gInUse.fetch_sub(int64_t(size), std::memory_order_relaxed);
  return size;
}

// n plus the trailer; false when that overflows.
bool withTrailer(size_t n, size_t& total) { return !__builtin_add_overflow(n, kTrailer, &total); }

void* aligned(size_t alignment, size_t n) {
  size_t total = 0;
  if (!withTrailer(n, total)) {
    errno = ENOMEM;
    return nullptr;
  }
  AllocationDetector::heapAllocation(n);
  return finish(__libc_memalign(alignment, total), n);
}

}  // namespace

namespace trx_check {

std::int64_t heapCallsInUse() { return gInUse.load(std::memory_order_relaxed); }

}  // namespace trx_check

extern "C" {

void* malloc(size_t n) {
  size_t total = 0;
  if (!withTrailer(n, total)) {
    errno = ENOMEM;
    return nullptr;
  }
  AllocationDetector::heapAllocation(n);
  return finish(__libc_malloc(total), n);
}

void* calloc(size_t count, size_t n) {
  size_t bytes = 0, total = 0;
  if (__builtin_mul_overflow(count, n, &bytes) || !withTrailer(bytes, total)) {
    errno = ENOMEM;
    return nullptr;
  }
  AllocationDetector::heapAllocation(bytes);
  return finish(__libc_calloc(1, total), bytes);
}

void* realloc(void* p, size_t n) {
  if (!p) return malloc(n);
  AllocationDetector::heapAllocation(n);
  const size_t before = released(p);
  size_t total = 0;
  if (n == 0 || !withTrailer(n, total)) {
    if (n == 0) {  // as the C library does: the block is released
      __libc_free(p);
      return nullptr;
    }
    gInUse.fetch_add(int64_t(before), std::memory_order_relaxed);
    errno = ENOMEM;
    return nullptr;
  }
  void* moved = __libc_realloc(p, total);
  if (!moved) {  // the old block stays the caller's, its trailer as it was
    gInUse.fetch_add(int64_t(before), std::memory_order_relaxed);
    return nullptr;
  }
  return finish(moved, n);
}

void free(void* p) {
  if (!p) return;
  AllocationDetector::heapRelease();
  released(p);
  __libc_free(p);
}

void* memalign(size_t alignment, size_t n) { return aligned(alignment, n); }

void* aligned_alloc(size_t alignment, size_t n) { return aligned(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = aligned(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t n) { return aligned(size_t(::sysconf(_SC_PAGESIZE)), n); }

void* pvalloc(size_t n) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  if (n > SIZE_MAX - page) {
    errno = ENOMEM;
    return nullptr;
  }
  return aligned(page, (n + page - 1) / page * page);
}

}  // extern "C"
#endif
