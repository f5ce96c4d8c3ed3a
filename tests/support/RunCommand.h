#pragma once
// Test support: running a program without a shell and capturing its output, and running the
// system's Python with a script, for checks by tools that are not ours.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace trx_test {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program with arguments, without a shell; standard input is /dev/null. The program is
// started with posix_spawn, not fork: a sanitizer build's test process is large, and a fork
// copies its page tables and then takes a fault for each page it writes again, at every start
// of a program the suites run by the hundred. A program that cannot be started answers 127, as
// a shell does.
inline CommandResult runCommand(const std::vector<std::string>& arguments) {
  CommandResult result;
  if (arguments.empty()) return result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    result.exitCode = 127;
    result.output = arguments[0] + ": " + std::strerror(spawned) + "\n";
    return result;
  }
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0 ||
         (got < 0 && errno == EINTR))
    if (got > 0) result.output.append(buffer.data(), std::size_t(got));
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The system's Python, with Debian's packages (zipfile of its standard library, msgpack).
inline std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs a Python script with arguments; fails the calling test on a non-zero exit.
inline CommandResult runPython(const std::string& script, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {python(), "-c", script});
  return runCommand(arguments);
}

}  // namespace trx_test
