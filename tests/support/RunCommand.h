#pragma once
// Test support: running a program without a shell and capturing its output, and running the
// system's Python with a script, for checks by tools that are not ours.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace trx_test {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program with arguments, without a shell; standard input is /dev/null.
inline CommandResult runCommand(const std::vector<std::string>& arguments) {
  CommandResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::FILE* null = std::fopen("/dev/null", "r");
    if (null) ::dup2(::fileno(null), 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0)
    result.output.append(buffer.data(), std::size_t(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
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
