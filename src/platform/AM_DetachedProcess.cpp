#include "AM_DetachedProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace AM_Platform {

namespace {

void writeErrorAndExit(int pipeFd, int error) {
  // Nothing to do when this write fails: the parent then sees a clean start.
  [[maybe_unused]] ssize_t n = ::write(pipeFd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::string findProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos)
    return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t begin = 0;
  while (begin <= dirs.size()) {
    std::size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(begin, end - begin);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return {};
}

std::error_code spawnDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty())
    return std::make_error_code(std::errc::invalid_argument);
  const std::string program = findProgram(arguments.front());
  if (program.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The pipe tells the parent whether exec worked: it closes on exec (close-on-exec) and
  // carries errno when exec failed.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {errno, std::generic_category()};

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return {error, std::generic_category()};
  }
  if (middle == 0) {
    ::close(fds[0]);
    const pid_t child = ::fork();
    if (child < 0) writeErrorAndExit(fds[1], errno);
    if (child > 0) ::_exit(0);
    ::setsid();
    // The host's own descriptors (audio devices, databases, sockets) must not leak into the
    // program; the error pipe is close-on-exec already.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execve(program.c_str(), argv.data(), environ);
    writeErrorAndExit(fds[1], errno);
  }

  ::close(fds[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int childError = 0;
  ssize_t got;
  while ((got = ::read(fds[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (got == ssize_t(sizeof childError)) return {childError, std::generic_category()};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::make_error_code(std::errc::resource_unavailable_try_again);
  return {};
}

}  // namespace AM_Platform
