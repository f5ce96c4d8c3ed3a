/*
 * Starts a program with its standard output on a pipe, reads the pipe to its end and then reaps
 * the child. Failures before or during the start are returned in startError; after that, the
 * result tells how the program ended.
 */
#include "AM_ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "AM_DetachedProcess.h"

extern char** environ;

namespace AM_Platform {

namespace {

std::error_code lastChildError() { return {errno, std::generic_category()}; }

// posix_spawn's attributes and file actions, released on every path out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  bool ready = false;
  SpawnSetup() { ready = ::posix_spawn_file_actions_init(&actions) == 0; }
  ~SpawnSetup() {
    if (ready) ::posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

ChildResult runChildProcess(const std::vector<std::string>& arguments) {
  ChildResult result;
  if (arguments.empty() || arguments.front().empty()) {
    result.startError = std::make_error_code(std::errc::invalid_argument);
    return result;
  }
  const std::string program = findProgram(arguments.front());
  if (program.empty()) {
    result.startError = std::make_error_code(std::errc::no_such_file_or_directory);
    return result;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers refer to the caller's strings, which must stay unchanged until the spawn returns.
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps both ends out of programs that other threads start meanwhile; the dup2
  // below gives the child a descriptor 1 without that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.startError = lastChildError();
    return result;
  }
  SpawnSetup setup;
  // Each step runs only if the ones before it succeeded, so rc keeps the first error. Closing from
  // 3 upwards comes last, after the pipe has been copied to 1.
  int rc = setup.ready ? 0 : ENOMEM;
  if (rc == 0) rc = ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 1);
  if (rc == 0) rc = ::posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  pid_t pid = -1;
  if (rc == 0)
    rc = ::posix_spawn(&pid, program.c_str(), &setup.actions, nullptr, argv.data(), environ);
  ::close(fds[1]);
  // The parent's write end is closed by now; left open, it would keep the read loop from ever
  // seeing the end of the output.
  if (rc != 0) {
    ::close(fds[0]);
    result.startError = std::error_code(rc, std::generic_category());
    return result;
  }

  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Once the limit is reached room is 0, but reading goes on so that the child does not block on
    // a full pipe.
    const std::size_t room = kMaxChildOutput - result.output.size();
    result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(fds[0]);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A program killed by a signal leaves exited false and exitStatus at -1.
  if (waited == pid && WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace AM_Platform
