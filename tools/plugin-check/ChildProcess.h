#pragma once
// The checker started again in a child process, in a role its arguments name: each check runs in
// one (main.cpp), and J40 starts its own. The child gets a pipe's write end at a descriptor number
// of the parent's choosing, through which it reports; its standard output is the parent's or a
// file.
#include <sys/types.h>

#include <string>
#include <vector>

namespace trx_check {

struct ChildStart {
  std::vector<std::string> args;  // argv[0] first
  int reportFd = -1;              // the pipe's write end in the child (-1: no pipe)
  std::string stdoutFile;         // empty: the parent's standard output
  std::vector<std::string> env;   // empty: the parent's environment
};

// The child's process id and the parent's end of the pipe (-1 when none was asked for); -1 with
// the reason in error when it could not start.
pid_t startSelf(const ChildStart& start, int& readEnd, std::string& error);

// The descriptor a child was told to report on (its --*-fd option): marked close-on-exec, so that
// what the plug-in starts does not inherit it; -1 for a bad number.
int takeReportFd(int fd);

}  // namespace trx_check
