/*
 * Resolves the /proc/self/exe link; a failed or empty read gives an empty string.
 */
#include "AM_HostProcess.h"

#include <unistd.h>

namespace AM_Platform {

std::string hostExecutablePath() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating null, so n sets the length.
  return std::string(buffer, std::size_t(n));
}

}  // namespace AM_Platform
