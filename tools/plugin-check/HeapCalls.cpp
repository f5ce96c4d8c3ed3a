// The heap calls, defined in the checker where no sanitizer owns the heap (a Release or
// RelWithDebInfo build): the dynamic linker binds the loaded plug-in's calls to these, each tells
// the detector about the allocation or release and hands it to the C library's allocator under its
// own name, which never comes back here. C++ new and delete reach them through the C++ library's
// operators, which allocate with malloc and release with free. The names are exported from the
// executable by the linker's list in CMakeLists.txt.
#if TRX_CHECK_HEAP_INTERPOSE
#include <errno.h>
#include <stddef.h>

#include "AllocationDetector.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);
}

namespace {
using trx_check::AllocationDetector;
}

extern "C" {

void* malloc(size_t n) {
  AllocationDetector::heapAllocation(n);
  return __libc_malloc(n);
}

void* calloc(size_t count, size_t n) {
  AllocationDetector::heapAllocation(count * n);
  return __libc_calloc(count, n);
}

void* realloc(void* p, size_t n) {
  AllocationDetector::heapAllocation(n);
  return __libc_realloc(p, n);
}

void free(void* p) {
  if (p) AllocationDetector::heapRelease();
  __libc_free(p);
}

void* memalign(size_t alignment, size_t n) {
  AllocationDetector::heapAllocation(n);
  return __libc_memalign(alignment, n);
}

void* aligned_alloc(size_t alignment, size_t n) {
  AllocationDetector::heapAllocation(n);
  return __libc_memalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  AllocationDetector::heapAllocation(n);
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t n) {
  AllocationDetector::heapAllocation(n);
  return __libc_valloc(n);
}

void* pvalloc(size_t n) {
  AllocationDetector::heapAllocation(n);
  return __libc_pvalloc(n);
}

}  // extern "C"
#endif
