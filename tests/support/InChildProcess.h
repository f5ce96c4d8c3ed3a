#pragma once
// Test support: runs a check in a forked child process, for what only another process shows —
// locks between processes, a call that might never return, a crash that would take the test
// executable down, a user without root's rights.
//
//   EXPECT_EQ(trx_test::runInChild([&] { return loadsWithin(); }), trx_test::ChildOutcome::Passed);
//
// The child runs the check and ends with _exit, so nothing of the parent is torn down twice. A
// child still running after the timeout is killed.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace trx_test {

enum class ChildOutcome {
  Passed,           // the check answered true
  Failed,           // the check answered false
  TimedOut,         // still running at the timeout: killed
  Crashed,          // ended by a signal
  CouldNotDropRoot  // an unprivileged run could not give up root
};

inline std::ostream& operator<<(std::ostream& out, ChildOutcome outcome) {
  switch (outcome) {
    case ChildOutcome::Passed:
      return out << "passed";
    case ChildOutcome::Failed:
      return out << "failed";
    case ChildOutcome::TimedOut:
      return out << "timed out";
    case ChildOutcome::Crashed:
      return out << "crashed";
    case ChildOutcome::CouldNotDropRoot:
      return out << "could not drop root";
  }
  return out;
}

// The user ("nobody") an unprivileged run becomes when the tests run as root.
inline constexpr uid_t kUnprivilegedId = 65534;

struct ChildOptions {
  // Only a check that never returns should meet it: a second of work under the sanitizers takes
  // over 20 s on a machine loaded with ten times as many jobs as cores.
  std::chrono::milliseconds timeout{120000};
  bool unprivileged = false;  // as root: run the check as kUnprivilegedId
};

inline ChildOutcome runInChild(const std::function<bool()>& check, ChildOptions options = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) return ChildOutcome::Failed;
  if (pid == 0) {
    if (options.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
          ::setuid(kUnprivilegedId) != 0)
        ::_exit(3);
    }
    ::_exit(check() ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return ChildOutcome::TimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) return ChildOutcome::Crashed;
  if (!WIFEXITED(status)) return ChildOutcome::Failed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ChildOutcome::Passed;
    case 3:
      return ChildOutcome::CouldNotDropRoot;
    default:
      return ChildOutcome::Failed;
  }
}

// The check as an ordinary user: root may write everywhere, so a root test asks from a child
// that has given root up.
inline ChildOutcome asUnprivilegedUser(const std::function<bool()>& check) {
  return runInChild(check, ChildOptions{.unprivileged = true});
}

}  // namespace trx_test
