// The blocking calls the audio path must not make, defined in the checker so that the dynamic
// linker binds the loaded plug-in's calls to them: each reports a violation when its thread is
// inside an audio call, then forwards to the next definition (the sanitizer's interceptor or the C
// library). Try-locks are not counted: they never wait. The names are exported from the
// executable by the linker's list in CMakeLists.txt.
#if TRX_CHECK_INTERPOSE
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include "AllocationDetector.h"

namespace {

using trx_check::AllocationDetector;
using Kind = AllocationDetector::Kind;

// The next definition of name; the condition-variable calls have an older version of another
// layout, so the current one is asked for by version first.
void* next(const char* name, const char* version = nullptr) {
  void* f = version ? ::dlvsym(RTLD_NEXT, name, version) : nullptr;
  return f ? f : ::dlsym(RTLD_NEXT, name);
}

template <class F>
F resolved(F& cache, const char* name, const char* version = nullptr) {
  F f = __atomic_load_n(&cache, __ATOMIC_ACQUIRE);
  if (!f) {
    f = reinterpret_cast<F>(next(name, version));
    __atomic_store_n(&cache, f, __ATOMIC_RELEASE);
  }
  return f;
}

}  // namespace

// One forwarding definition: the name, its kind, return type, parameters and arguments.
#define TRX_WATCH(kind, ret, name, params, args, ...)             \
  extern "C" ret name params {                                    \
    static ret(*real) params = nullptr;                           \
    AllocationDetector::violation(Kind::kind, #name);             \
    return resolved(real, #name __VA_OPT__(, ) __VA_ARGS__) args; \
  }

TRX_WATCH(Lock, int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
TRX_WATCH(Lock, int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t),
          (m, t))
TRX_WATCH(Lock, int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
TRX_WATCH(Lock, int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
TRX_WATCH(Lock, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m),
          "GLIBC_2.3.2")
TRX_WATCH(Lock, int, pthread_cond_timedwait,
          (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t),
          "GLIBC_2.3.2")
TRX_WATCH(Lock, int, sem_wait, (sem_t * s), (s))
TRX_WATCH(Lock, int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))

TRX_WATCH(File, ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
TRX_WATCH(File, ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
TRX_WATCH(File, ssize_t, pread, (int fd, void* b, size_t n, off_t o), (fd, b, n, o))
TRX_WATCH(File, ssize_t, pwrite, (int fd, const void* b, size_t n, off_t o), (fd, b, n, o))
TRX_WATCH(File, ssize_t, readv, (int fd, const struct iovec* v, int n), (fd, v, n))
TRX_WATCH(File, ssize_t, writev, (int fd, const struct iovec* v, int n), (fd, v, n))
TRX_WATCH(File, FILE*, fopen, (const char* p, const char* m), (p, m))
TRX_WATCH(File, FILE*, fopen64, (const char* p, const char* m), (p, m))
TRX_WATCH(File, size_t, fread, (void* b, size_t s, size_t n, FILE* f), (b, s, n, f))
TRX_WATCH(File, size_t, fwrite, (const void* b, size_t s, size_t n, FILE* f), (b, s, n, f))
TRX_WATCH(File, int, fflush, (FILE * f), (f))
TRX_WATCH(File, int, fsync, (int fd), (fd))
TRX_WATCH(File, ssize_t, send, (int fd, const void* b, size_t n, int fl), (fd, b, n, fl))
TRX_WATCH(File, ssize_t, sendto,
          (int fd, const void* b, size_t n, int fl, const struct sockaddr* a, socklen_t l),
          (fd, b, n, fl, a, l))
TRX_WATCH(File, ssize_t, sendmsg, (int fd, const struct msghdr* m, int fl), (fd, m, fl))
TRX_WATCH(File, ssize_t, recv, (int fd, void* b, size_t n, int fl), (fd, b, n, fl))
TRX_WATCH(File, ssize_t, recvfrom,
          (int fd, void* b, size_t n, int fl, struct sockaddr* a, socklen_t* l),
          (fd, b, n, fl, a, l))
TRX_WATCH(File, ssize_t, recvmsg, (int fd, struct msghdr* m, int fl), (fd, m, fl))
TRX_WATCH(File, int, connect, (int fd, const struct sockaddr* a, socklen_t l), (fd, a, l))
TRX_WATCH(File, int, accept, (int fd, struct sockaddr* a, socklen_t* l), (fd, a, l))
TRX_WATCH(File, int, poll, (struct pollfd * f, nfds_t n, int t), (f, n, t))
TRX_WATCH(File, int, select, (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t),
          (n, r, w, e, t))

TRX_WATCH(Sleep, unsigned, sleep, (unsigned s), (s))
TRX_WATCH(Sleep, int, usleep, (useconds_t u), (u))
TRX_WATCH(Sleep, int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))
TRX_WATCH(Sleep, int, clock_nanosleep,
          (clockid_t c, int f, const struct timespec* t, struct timespec* r), (c, f, t, r))

// open and openat take their mode only when they create.
namespace {
mode_t modeOf(int flags, va_list& list) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(list, int)) : 0;
}
}  // namespace

#define TRX_WATCH_OPEN(name)                              \
  extern "C" int name(const char* path, int flags, ...) { \
    static int (*real)(const char*, int, ...) = nullptr;  \
    va_list list;                                         \
    va_start(list, flags);                                \
    const mode_t mode = modeOf(flags, list);              \
    va_end(list);                                         \
    AllocationDetector::violation(Kind::File, #name);     \
    return resolved(real, #name)(path, flags, mode);      \
  }
#define TRX_WATCH_OPENAT(name)                                     \
  extern "C" int name(int dir, const char* path, int flags, ...) { \
    static int (*real)(int, const char*, int, ...) = nullptr;      \
    va_list list;                                                  \
    va_start(list, flags);                                         \
    const mode_t mode = modeOf(flags, list);                       \
    va_end(list);                                                  \
    AllocationDetector::violation(Kind::File, #name);              \
    return resolved(real, #name)(dir, path, flags, mode);          \
  }
TRX_WATCH_OPEN(open)
TRX_WATCH_OPEN(open64)
TRX_WATCH_OPENAT(openat)
TRX_WATCH_OPENAT(openat64)
#endif
