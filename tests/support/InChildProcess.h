#pragma once
// Test support: runs a check in a forked child process, for what only another process shows —
// locks between processes, a call that might never return, a crash that would take the test
// executable down, a user without root's rights.
//
//   EXPECT_EQ(trx_test::runInChild([&] { return loadsWithin(); }), trx_test::ChildOutcome::Passed);
//
// The child runs the check and ends with _exit, so nothing of the parent is torn down twice. A
// child still running after the timeout is killed. The child's temporary files (a TempHome or
// LogCapture it makes, whose destructors _exit skips) go to a folder of its own that the parent
// removes when the child has ended.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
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

// A temporary folder every user may pass through, with all folders above it: the system's
// temporary folder when it is one, else the first of /tmp, /var/tmp and /dev/shm that is (a build
// farm's TMPDIR may be root's alone). Empty when there is none. Tests whose files a check run as
// kUnprivilegedId reads or writes keep them below it.
inline std::filesystem::path reachableTemporaryFolder() {
  const auto everyonePassesThrough = [](const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path at = std::filesystem::canonical(folder, error);
    if (error) return false;
    for (;; at = at.parent_path()) {
      const std::filesystem::file_status status = std::filesystem::status(at, error);
      if (error || (status.permissions() & std::filesystem::perms::others_exec) ==
                       std::filesystem::perms::none)
        return false;
      if (at == at.parent_path()) return true;
    }
  };
  std::error_code error;
  for (const std::filesystem::path& base :
       {std::filesystem::temp_directory_path(error), std::filesystem::path("/tmp"),
        std::filesystem::path("/var/tmp"), std::filesystem::path("/dev/shm")})
    if (!base.empty() && everyonePassesThrough(base)) return base;
  return {};
}

// Where tests keep their temporary files: reachableTemporaryFolder, so that a check run as
// kUnprivilegedId reaches them, else the system's temporary folder.
inline std::filesystem::path testTemporaryFolder() {
  std::filesystem::path base = reachableTemporaryFolder();
  return base.empty() ? std::filesystem::temp_directory_path() : base;
}

// A temporary folder below reachableTemporaryFolder that every user may pass through, whatever
// the umask (a TempHome below it must find it reachable), and kUnprivilegedId's own when made for
// that user as root. Removed with its contents at the end; empty when there is no such place.
class ReachableFolder {
 public:
  ReachableFolder(const std::string& prefix, bool forUnprivilegedUser) {
    namespace fs = std::filesystem;
    static int counter = 0;
    const fs::path base = reachableTemporaryFolder();
    if (base.empty()) return;
    mPath = base / (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code error;
    fs::remove_all(mPath, error);
    const fs::perms passable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    if (!fs::create_directory(mPath, error) || (fs::permissions(mPath, passable, error), error) ||
        (forUnprivilegedUser && ::geteuid() == 0 &&
         ::chown(mPath.c_str(), kUnprivilegedId, kUnprivilegedId) != 0))
      mPath.clear();
  }
  ~ReachableFolder() {
    std::error_code ignored;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
  }
  ReachableFolder(const ReachableFolder&) = delete;
  ReachableFolder& operator=(const ReachableFolder&) = delete;
  const std::filesystem::path& path() const { return mPath; }

 private:
  std::filesystem::path mPath;
};

// A folder of kUnprivilegedId's own below reachableTemporaryFolder, for a check run as that user.
class UnprivilegedFolder : public ReachableFolder {
 public:
  UnprivilegedFolder() : ReachableFolder("trx-unprivileged-", true) {}
};

struct ChildOptions {
  // Only a check that never returns should meet it: a second of work under the sanitizers takes
  // over 20 s on a machine loaded with ten times as many jobs as cores.
  std::chrono::milliseconds timeout{120000};
  bool unprivileged = false;  // as root: run the check as kUnprivilegedId
};

inline ChildOutcome runInChild(const std::function<bool()>& check, ChildOptions options = {}) {
  // The child's temporary files (a temporary HOME, its folders) go where it may write them, and
  // go with this folder when the child has ended however it ended.
  const ReachableFolder temporary("trx-child-", options.unprivileged);
  const pid_t pid = ::fork();
  if (pid < 0) return ChildOutcome::Failed;
  if (pid == 0) {
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
         ::setuid(kUnprivilegedId) != 0))
      ::_exit(3);
    if (!temporary.path().empty()) ::setenv("TMPDIR", temporary.path().c_str(), 1);
    // An exception must not reach the test program's own handler: the child would go on to run
    // the remaining tests.
    try {
      ::_exit(check() ? 0 : 1);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "exception in the child: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "exception in the child\n");
    }
    ::_exit(1);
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
