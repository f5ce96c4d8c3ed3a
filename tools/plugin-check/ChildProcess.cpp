/*
 * Runs the current executable again through /proc/self/exe with posix_spawn, with a pipe for the
 * child's report if one is asked for. The parent closes its copy of the write end after the spawn,
 * so that reading readEnd meets end of file once the child's side is closed too.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace trx_check {

pid_t startSelf(const ChildStart& start, int& readEnd, std::string& error) {
  readEnd = -1;
  int pipeEnds[2] = {-1, -1};
  if (start.reportFd >= 0 && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("cannot make the child's pipe: ") + std::strerror(errno);
    return -1;
  }
  // posix_spawn takes null-terminated arrays of char*: these copies own the characters and must
  // live, unchanged, until it returns.
  std::vector<std::string> args = start.args, env = start.env;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends are close-on-exec; the duplicate at reportFd is what stays open in the child.
  if (start.reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], start.reportFd);
  if (!start.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, start.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(),
                                    env.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  // posix_spawn returns the error number itself, hence strerror(spawned) and not errno.
  if (spawned != 0) {
    if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
    error = std::string("cannot start the child: ") + std::strerror(spawned);
    return -1;
  }
  readEnd = pipeEnds[0];
  return child;
}

int takeReportFd(int fd) {
  if (fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return -1;
  return fd;
}

}  // namespace trx_check
