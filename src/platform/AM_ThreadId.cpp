/*
 * Answers the kernel ids of the process and the calling thread, and names a thread by id: the
 * calling thread through setCurrentThreadName, another through its comm entry in /proc.
 */
#include "AM_ThreadId.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_Thread.h"

namespace AM_Platform {

std::uint32_t currentProcessId() { return std::uint32_t(::getpid()); }

std::uint32_t currentThreadId() { return std::uint32_t(::gettid()); }

bool setThreadNameById(std::uint32_t threadId, const char* name) {
  if (!name) return false;
  if (threadId == currentThreadId()) {
    setCurrentThreadName(name);
    return true;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%u/comm", unsigned(threadId));
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t length = std::min<std::size_t>(std::strlen(name), 15);
  // A short write counts as failure too; for a thread that has ended, the open above already
  // fails.
  const bool ok = ::write(fd, name, length) == ssize_t(length);
  ::close(fd);
  return ok;
}

}  // namespace AM_Platform
