// The plug-in file itself and the process it lives in: scans as a host makes them, repeated loads
// and unloads, what the file exports, two formats in one process, exit with instances alive, and
// the process-wide settings a plug-in must leave as it found them.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "Checks.h"
#include "ChildProcess.h"
#include "ElfExports.h"

extern char** environ;
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace trx_check {

namespace {

// Loads and unloads in the child of J40, and the heap growth they may leave over all of them.
constexpr int kLoadCycles = 100;
constexpr long long kLoadCyclesGrowthLimit = 1 << 20;

// A child of J40 tells its parent of each step it finishes (kChildStep) and that it is about to
// exit (kChildExiting) through a pipe on this descriptor. The parent judges the time between two
// signs, not the child's whole run: a loaded machine stretches a hundred loads far beyond any
// fixed total, while one load, or an exit, that takes a minute is a hang on any machine.
constexpr int kChildProgressFd = 100;
constexpr char kChildStep = '.', kChildExiting = 'x';
int gProgressFd = -1;  // in the child

void tellParent(char sign) {
  if (gProgressFd < 0) return;
  while (::write(gProgressFd, &sign, 1) < 0 && errno == EINTR) {
  }
}

// A file mapped read-only for the life of the object; an empty view when it cannot be opened or
// mapped (or is empty).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
      void* data = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        mData = data;
        mSize = std::size_t(info.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (mData) ::munmap(mData, mSize);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool ok() const { return mData != nullptr; }
  std::string_view bytes() const { return {static_cast<const char*>(mData), mSize}; }

 private:
  void* mData = nullptr;
  std::size_t mSize = 0;
};

// The time the calling thread has waited on a run queue for a core so far, in milliseconds (the
// second field of /proc/thread-self/schedstat); -1 where the kernel does not keep it.
double runQueueDelayMilliseconds() {
  std::ifstream in("/proc/thread-self/schedstat");
  unsigned long long running = 0, waiting = 0;
  if (!(in >> running >> waiting)) return -1.0;
  return double(waiting) / 1e6;
}

// How long a child may go without a sign: TROMMELUX_CHECK_CHILD_SECONDS when set (the checker's
// own tests shorten it), else a minute.
std::chrono::milliseconds childSilenceLimit() {
  const char* text = std::getenv("TROMMELUX_CHECK_CHILD_SECONDS");
  const double seconds = text && *text ? std::atof(text) : 0.0;
  return std::chrono::milliseconds(seconds > 0.0 ? std::int64_t(seconds * 1000.0) : 60000);
}

}  // namespace

void setChildProgressFd(int fd) { gProgressFd = takeReportFd(fd); }

std::int32_t filesOpen() {
  std::int32_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

// The names of this process's threads.
std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// A note rendered for a while; the peak of what came out.
double playNote(Instance& instance) {
  instance.left.clear();
  renderNote(instance, 60, 0.25, 48000.0, 256);
  return peak(instance.left);
}

// The checker itself in a child process in a role (--exit-with-instances: it makes instances,
// plays them and calls exit(0) with them alive; --load-cycles: it loads and unloads the plug-in
// and prints how much the heap grew). Its exit status, or -1 when it did not end within the time;
// its standard output in output when asked for.
int runChild(Format& format, const char* role, std::string& detail, std::string* output = nullptr) {
  const std::string option = "--" + std::string(format.name()), formatPath = format.location();
  const char* home = std::getenv("HOME");
  const std::string outputFile = (home ? std::string(home) : std::string("/tmp")) +
                                 "/child-output-" + std::to_string(::getpid());
  ChildStart start;
  start.args = {"trommelux-check", role, "--format", format.name(), option, formatPath};
  start.args.insert(start.args.end(), {"--progress-fd", std::to_string(kChildProgressFd)});
  start.reportFd = kChildProgressFd;
  start.stdoutFile = output ? outputFile : "/dev/null";
  // Its own temporary folders go inside this run's private home, which this process removes at its
  // end: the child's exit runs none of the destructors that would.
  // Instances alive at exit are the point, not leaks: the leak checker stays off in the child.
  // Unloaded libraries leave what they allocated unreachable: the cycles' child measures that
  // itself.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
      start.env.emplace_back(*e);
  if (home) start.env.push_back(std::string("TMPDIR=") + home);
  const char* asan = std::getenv("ASAN_OPTIONS");
  start.env.push_back(std::string("ASAN_OPTIONS=") +
                      (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  int progress = -1;
  const pid_t child = startSelf(start, progress, detail);
  if (child < 0) return -1;
  // Waits for the child's end; the clock restarts with each sign it gives.
  const auto limit = childSilenceLimit();
  auto lastSign = std::chrono::steady_clock::now();
  std::int64_t steps = 0;
  bool exiting = false;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    pollfd ready{progress, POLLIN, 0};
    if (progress >= 0 && ::poll(&ready, 1, 20) > 0) {
      char signs[256];
      const ssize_t n = ::read(progress, signs, sizeof signs);
      if (n == 0 ||
          (n < 0 && errno != EINTR)) {  // the child closed it: only its end is left to wait for
        ::close(progress);
        progress = -1;
      }
      for (ssize_t k = 0; k < n; ++k) {
        exiting = exiting || signs[k] == kChildExiting;
        steps += signs[k] == kChildStep;
        lastSign = std::chrono::steady_clock::now();
      }
    } else if (progress < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (std::chrono::steady_clock::now() - lastSign > limit) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      if (progress >= 0) ::close(progress);
      const std::string seconds = std::to_string(limit.count() / 1000.0);
      detail = exiting ? "the child hung in exit"
                       : "the child (" + std::string(role + 2) + ") hung after " +
                             std::to_string(steps) + " steps: nothing for " +
                             seconds.substr(0, seconds.find('.') + 2) + " s";
      return -1;
    }
  }
  if (progress >= 0) ::close(progress);
  if (output) {
    std::ifstream in(outputFile);
    output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove(outputFile, ec);
  }
  if (WIFSIGNALED(status)) {
    detail = "the child died of signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

// The bytes the process's heap holds now: the sanitizer's count in its build, the C library's
// otherwise.
std::int64_t heapInUse() {
  if (__sanitizer_get_current_allocated_bytes)
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
  const struct mallinfo2 info = ::mallinfo2();
  return std::int64_t(info.uordblks + info.hblkhd);
}

// What a plug-in may not change in its host's process.
struct ProcessState {
  std::string locale;
  unsigned mxcsr = 0;
  unsigned short x87 = 0;
  std::vector<std::string> signals, environment;

  static ProcessState now() {
    ProcessState s;
    if (const char* l = std::setlocale(LC_ALL, nullptr)) s.locale = l;
    s.mxcsr = _mm_getcsr() & ~0x3fu;  // without the sticky exception flags
    asm volatile("fnstcw %0" : "=m"(s.x87));
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction a {};
      if (::sigaction(sig, nullptr, &a) != 0) continue;
      std::string line = std::to_string(sig) + ":" +
                         std::to_string(reinterpret_cast<std::uintptr_t>(a.sa_handler)) + ":" +
                         std::to_string(a.sa_flags);
      for (int m = 1; m < NSIG; ++m) line += sigismember(&a.sa_mask, m) ? "1" : "0";
      s.signals.push_back(line);
    }
    for (char** e = environ; e && *e; ++e) s.environment.emplace_back(*e);
    std::sort(s.environment.begin(), s.environment.end());
    return s;
  }
  // The first difference from before, empty when none.
  std::string differenceFrom(const ProcessState& before) const {
    if (locale != before.locale) return "the locale became " + locale;
    if (mxcsr != before.mxcsr)
      return "MXCSR became " + std::to_string(mxcsr) + " from " + std::to_string(before.mxcsr);
    if (x87 != before.x87) return "the x87 control word changed";
    for (std::size_t k = 0; k < signals.size() && k < before.signals.size(); ++k)
      if (signals[k] != before.signals[k])
        return "the handler of signal " + signals[k].substr(0, signals[k].find(':')) + " changed";
    if (environment != before.environment) {
      std::vector<std::string> changed;
      std::set_symmetric_difference(environment.begin(), environment.end(),
                                    before.environment.begin(), before.environment.end(),
                                    std::back_inserter(changed));
      return "the environment changed (" + (changed.empty() ? std::string() : changed[0]) + ")";
    }
    return {};
  }
};

std::optional<ProcessState>& stateAtStart() {
  static std::optional<ProcessState> state;
  return state;
}

}  // namespace

void recordProcessStateAtStart() {
  if (!stateAtStart()) stateAtStart() = ProcessState::now();
}

CheckResult checkModuleLoad(CheckContext& ctx) {
  // A scan's time is the time on the clock less the time the scanning thread waited for a core
  // (the kernel's run-queue delay): other programs on a loaded machine stretch the clock, not
  // the scan, while a scan that waits for a lock, a server or a sleep still counts those waits.
  // Where the kernel keeps no such account the clock alone is judged.
  std::vector<double> times, wallTimes;
  for (int k = 0; k < 10; ++k) {
    std::string error;
    const double delayBefore = runQueueDelayMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    if (!ctx.format.scan(error))
      return CheckResult::fail("scan " + std::to_string(k + 1) + " failed: " + error);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double delayAfter = runQueueDelayMilliseconds();
    const double waited =
        delayBefore >= 0.0 && delayAfter >= delayBefore ? delayAfter - delayBefore : 0.0;
    wallTimes.push_back(wall);
    times.push_back(std::max(wall - waited, 0.0));
  }
  std::sort(times.begin(), times.end());
  std::sort(wallTimes.begin(), wallTimes.end());
  const double median = times[times.size() / 2];
  std::string figure = "scan time " + fixed(median, 1) + " ms (median of 10; " +
                       fixed(wallTimes[wallTimes.size() / 2], 1) +
                       " ms on the clock with the waits for a core)";

  // Each open and close leaves no thread or file behind.
  const std::vector<std::string> threads = threadNames();
  const std::int32_t files = filesOpen();
  for (int k = 0; k < 100; ++k) {
    std::string error;
    if (!ctx.format.scan(error))
      return CheckResult::fail("load " + std::to_string(k + 1) + " failed: " + error, figure);
    // A joined thread may stay listed for a moment while the kernel reaps it.
    std::vector<std::string> t = threadNames();
    for (int wait = 0; wait < 50 && t != threads; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      t = threadNames();
    }
    const std::int32_t f = filesOpen();
    if (t != threads || f != files) {
      std::vector<std::string> extra;
      std::set_difference(t.begin(), t.end(), threads.begin(), threads.end(),
                          std::back_inserter(extra));
      std::string named;
      for (const auto& n : extra) named += " " + n;
      return CheckResult::fail(
          "after load and unload " + std::to_string(k + 1) + ": " +
              std::to_string(std::int64_t(t.size()) - std::int64_t(threads.size())) + " threads (" +
              named + " ) and " + std::to_string(f - files) + " files more than before",
          figure);
    }
  }
  figure += ", 100 loads and unloads leave no thread or file";

  // In a process that holds the plug-in nowhere else, so that each unload is one.
  {
    std::string detail, output;
    const int code = runChild(ctx.format, "--load-cycles", detail, &output);
    if (code != 0 || output.empty())
      return CheckResult::fail(
          detail.empty() ? "the load-cycles child ended with " + std::to_string(code) : detail,
          figure);
    // The child's last line (it prints its seed first).
    output.erase(output.find_last_not_of('\n') + 1);
    const long long growth = std::atoll(output.c_str() + (output.rfind('\n') + 1));
    figure += ", heap " + std::string(growth >= 0 ? "+" : "") + std::to_string(growth / 1024) +
              " KB over " + std::to_string(kLoadCycles) + " more";
    if (growth >= kLoadCyclesGrowthLimit)
      return CheckResult::fail("each load and unload leaves memory behind", figure);
  }

  std::vector<std::string> names;
  std::string error;
  // Mapped, not copied: a sanitizer build's library is over 100 MB, and the reader touches only
  // its headers and symbol tables.
  const MappedFile library(ctx.format.library());
  if (!library.ok()) return CheckResult::fail("cannot read " + ctx.format.library(), figure);
  if (!elfExports(library.bytes(), names, error)) return CheckResult::fail(error, figure);
  const std::vector<std::string> allowed = ctx.format.entryPoints();
  // Instantiations of the C++ library's own templates (std::vector<int>'s members and the like) are
  // exported by every C++ library built without hidden visibility and are the same code in all:
  // they are counted, not judged.
  auto standardTemplate = [](const std::string& n) {
    return n.rfind("_ZNSt", 0) == 0 || n.rfind("_ZNKSt", 0) == 0 || n.rfind("_ZSt", 0) == 0;
  };
  std::int32_t standard = 0;
  for (const std::string& n : names) {
    if (std::find(allowed.begin(), allowed.end(), n) != allowed.end()) continue;
    if (standardTemplate(n)) {
      ++standard;
      continue;
    }
    return CheckResult::fail("exports " + n + ", which is no entry point (" +
                                 std::to_string(names.size()) + " names exported)",
                             figure);
  }
  figure +=
      ", " + std::to_string(names.size()) + " names exported" +
      (standard ? " (" + std::to_string(standard) + " of them the C++ library's templates)" : "");

  // The same plug-in's files in the other formats the run was given, each playing beside this one.
  {
    std::string skipped;
    std::vector<std::unique_ptr<Format>> others = sameInOtherFormats(ctx, skipped);
    auto mine = ctx.create();
    if (!mine || !mine->prepare(48000.0, 256)) return CheckResult::fail("create failed", figure);
    std::string beside;
    for (auto& other : others) {
      auto theirs = other->create(ctx.oracle);
      if (!theirs || !theirs->prepare(48000.0, 256))
        return CheckResult::fail(std::string(other->name()) + " create failed", figure);
      const double a = playNote(*mine), b = playNote(*theirs), c = playNote(*mine);
      if (a < 1e-3 || b < 1e-3 || c < 1e-3)
        return CheckResult::fail(std::string("silent beside ") + other->name() + " (peaks " +
                                     fixed(a, 3) + ", " + fixed(b, 3) + ", " + fixed(c, 3) + ")",
                                 figure);
      beside += (beside.empty() ? "" : ", ") + std::string(other->name()) + " " + other->location();
    }
    figure += others.empty() ? ", side by side not tried (no other format of it given" +
                                   (skipped.empty() ? std::string() : ": " + skipped) + ")"
                             : ", plays beside " + beside;
  }

  std::string detail;
  const int code = runChild(ctx.format, "--exit-with-instances", detail);
  if (code != 0)
    return CheckResult::fail(
        detail.empty() ? "exit with instances alive ended with " + std::to_string(code) : detail,
        figure);
  figure += ", exit with instances alive: 0";
  if (!ctx.timed) return CheckResult::pass(figure + " (scan time not judged)");
  if (median >= 100.0) return CheckResult::fail("scanning takes 100 ms or more", figure);
  return CheckResult::pass(figure);
}

int exitWithInstancesChild(Format& format) {
  // Never destroyed, and held through a static so the leak checker at exit sees them reachable,
  // as a host's would be.
  static auto* alive = new std::vector<std::unique_ptr<Instance>>;
  static auto* oracle = new OutputOracle;
  for (int k = 0; k < 3; ++k) {
    auto instance = format.create(*oracle);
    if (!instance || !instance->prepare(48000.0, 256)) return 3;
    renderNote(*instance, 60 + k, 0.1, 48000.0, 256);
    alive->push_back(std::move(instance));
    tellParent(kChildStep);
  }
  tellParent(kChildExiting);
  std::exit(0);
}

int loadCyclesChild(Format& format) {
  std::string error;
  // The host's own first-use costs (the loader's tables, dlerror's buffer) come with the first
  // loads.
  const auto scan = [&] {
    const bool scanned = format.scan(error);
    tellParent(kChildStep);
    return scanned;
  };
  for (int k = 0; k < 3; ++k)
    if (!scan()) return 3;
  const std::int64_t before = heapInUse();
  for (int k = 0; k < kLoadCycles; ++k)
    if (!scan()) return 3;
  std::printf("%lld\n", static_cast<long long>(heapInUse() - before));
  tellParent(kChildExiting);
  return 0;
}

CheckResult checkProcessGlobals(CheckContext& ctx) {
  // Taken before any plug-in file was loaded: what the load and the checks before this one did
  // to the process counts too, in whatever order the checks ran.
  recordProcessStateAtStart();
  const ProcessState before = *stateAtStart();
  if (const std::string change = ProcessState::now().differenceFrom(before); !change.empty())
    return CheckResult::fail("since the plug-in was loaded: " + change);
  std::string error;
  {
    auto instance = ctx.create();
    if (!instance || !instance->prepare(48000.0, 256)) return CheckResult::fail("create failed");
    renderNote(*instance, 60, 0.5, 48000.0, 256);
    std::string blob;
    instance->saveState(blob);
    instance->loadState(blob);
    instance->stop();
    std::string change = ProcessState::now().differenceFrom(before);
    if (!change.empty()) return CheckResult::fail("while an instance lives: " + change);
  }
  if (!ctx.format.scan(error)) return CheckResult::fail("scan failed: " + error);
  std::string change = ProcessState::now().differenceFrom(before);
  if (!change.empty()) return CheckResult::fail(change);
  // Load, open the editor, process, close it and unload.
  const EditorPart editor = editorLeavesXHandlers(ctx);
  if (!editor.problem.empty()) return CheckResult::fail(editor.problem);
  change = ProcessState::now().differenceFrom(before);
  if (!change.empty()) return CheckResult::fail("with the editor: " + change);
  const std::string figure =
      "locale, MXCSR, x87, " + std::to_string(before.signals.size()) + " signal handlers, " +
      std::to_string(before.environment.size()) + " environment entries unchanged" +
      (editor.ran ? ", and the X error handlers, with the editor opened and closed"
                  : "; the editor part not run: " + editor.reason);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
