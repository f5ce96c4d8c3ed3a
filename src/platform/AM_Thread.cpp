/*
 * Wraps Linux calls for thread names, processor count and debugger detection; a failed query gives
 * a plain default: an empty name, one processor, no debugger.
 */
#include "AM_Thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

namespace AM_Platform {

void setCurrentThreadName(const char* name) {
  if (!name) return;
  // Linux allows 15 characters and the NUL; pthread_setname_np refuses a longer name outright, so
  // it is cut first.
  char cut[16];
  std::strncpy(cut, name, sizeof cut - 1);
  cut[sizeof cut - 1] = '\0';
  pthread_setname_np(pthread_self(), cut);
}

std::string currentThreadName() {
  char buf[16] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
  return buf;
}

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

bool isDebuggerAttached() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool attached = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      // The number is the tracer's process id, 0 when there is none.
      attached = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return attached;
}

void breakIntoDebugger() {
  // Without a debugger, SIGTRAP would by default end the process.
  if (isDebuggerAttached()) raise(SIGTRAP);
}

}  // namespace AM_Platform
