// trommelux-check: a checking host that loads the plug-in files it is given in each format and
// runs the host checks against them, one line per check and format, then a summary; exits
// non-zero on any failure. Each check runs in a process of its own, so a plug-in that crashes
// costs the check it crashed in, which is reported failed, and the run goes on.
//
//   trommelux-check --list
//   trommelux-check --vst3 ~/.vst3/Trommelux.vst3 --seed 7 A1 B8 E24
//   trommelux-check --vst3 T.vst3 --vst2 T.so --aax T_AAX.so --golden DIR   (all checks, files)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Checks.h"
#include "ChildProcess.h"
#include "CrashReport.h"
#include "EditorHost.h"

extern "C" void __lsan_do_leak_check() __attribute__((weak));

using namespace trx_check;

namespace {

void usage() {
  std::puts(
      "usage: trommelux-check [options] [check id ...]\n"
      "  --list                 the checks, with the reason for those not built yet\n"
      "  --vst3 PATH            a VST3 bundle (such as ~/.vst3/Trommelux.vst3)\n"
      "  --vst2 PATH            a VST2 shared object\n"
      "  --aax PATH             an AAX plug-in library\n"
      "  --format F             vst3, vst2, aax or all (default: every format given; may repeat)\n"
      "  --seed N               seed of the random choices (default: from the clock)\n"
      "  --golden DIR           compare with the golden files there\n"
      "  --write-golden         write the golden files instead of comparing\n"
      "  --untimed              report time limits without judging them (a loaded machine)\n"
      "The checks take their plug-ins from these options only; each check runs in a process of\n"
      "its own, so a plug-in that crashes fails that check and the run goes on. Every rendered\n"
      "block passes an output oracle (no unwritten, non-finite or subnormal sample, nothing past\n"
      "the block, inputs untouched), and every audio call is watched for heap use, locks, file\n"
      "and socket calls and sleeps, with a backtrace per violation. The editor checks open\n"
      "windows of their own and need an X display (without one they say \"not run\"). Checks of\n"
      "the instrument's own promises say \"n/a\" for another plug-in. A child of J40 counts as\n"
      "hung after TROMMELUX_CHECK_CHILD_SECONDS (default 60) without a step; D21 calls a\n"
      "thread deadlocked after 5 s without a step, 60 s with --untimed.\n"
      "A check that needs an input the run lacks (E28 the golden folder) says \"not run\" and\n"
      "why. Prints one line per check with its figure, then a summary. Exit status: 0 no check\n"
      "failed (those not run or n/a are no failures), 1 one failed, 2 a usage error.");
}

// The descriptor on which a check's process reports its status to the run.
constexpr int kStatusFd = 101;

// The plug-ins write their settings into HOME: give them a folder of their own for the run.
struct PrivateHome {
  PrivateHome() {
    root =
        std::filesystem::temp_directory_path() / ("trx-check-home-" + std::to_string(::getpid()));
    // The plug-ins' debug log goes to a file on the desktop when there is one, not to stderr.
    std::filesystem::create_directories(root / "Desktop");
    // The folders a user's home has, where plug-ins keep their settings and data.
    for (const char* folder : {".config", ".local/share", ".cache"})
      std::filesystem::create_directories(root / folder);
    std::ofstream(root / "Desktop" / "Trommelux.log");
    ::setenv("HOME", root.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_DIRS");
  }
  ~PrivateHome() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

struct Options {
  std::vector<std::string> formats, ids;
  PluginFiles files;
  std::filesystem::path golden;
  bool list = false, writeGolden = false, timed = true;
  std::uint32_t seed = std::uint32_t(std::random_device{}());
  // The roles of a child process.
  std::string check;  // --run-check: the one check this process runs
  bool exitWithInstances = false, loadCycles = false;
  int statusFd = -1, progressFd = -1;
};

std::string pathOf(const PluginFiles& files, const std::string& format) {
  for (const auto& [name, path] : files)
    if (name == format) return path;
  return {};
}

void setPath(PluginFiles& files, const std::string& format, const std::string& path) {
  for (auto& [name, given] : files)
    if (name == format) {
      given = path;
      return;
    }
  files.emplace_back(format, path);
}

// The arguments of a check's process: the run's own options, one format and one check.
std::vector<std::string> checkArgs(const Options& o, const std::string& format, const char* id) {
  std::vector<std::string> args = {"trommelux-check", "--run-check", id, "--format", format};
  args.insert(args.end(), {"--seed", std::to_string(o.seed)});
  args.insert(args.end(), {"--status-fd", std::to_string(kStatusFd)});
  for (const auto& [name, path] : o.files) args.insert(args.end(), {"--" + name, path});
  if (!o.golden.empty()) args.insert(args.end(), {"--golden", o.golden.string()});
  if (o.writeGolden) args.push_back("--write-golden");
  if (!o.timed) args.push_back("--untimed");
  return args;
}

// How one check ended, as its process reported it; a process that ended without a report (a
// signal the checker could not catch, or an exit inside the plug-in) gets its failure line here.
char runCheckProcess(const Options& o, const std::string& format, const CheckDef& c) {
  std::fflush(stdout);
  ChildStart start;
  start.args = checkArgs(o, format, c.id);
  start.reportFd = kStatusFd;
  int statusEnd = -1;
  std::string error;
  const pid_t child = startSelf(start, statusEnd, error);
  if (child < 0) {
    std::printf("%-4s %-5s FAIL  %s\n", c.id, format.c_str(), error.c_str());
    return CheckStatus::kFail;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the process reported is in the pipe by now; a process the plug-in left behind may
  // hold the pipe open, so nothing waits for more.
  char reported = 0;
  ::fcntl(statusEnd, F_SETFL, O_NONBLOCK);
  while (::read(statusEnd, &reported, 1) < 0 && errno == EINTR) {
  }
  ::close(statusEnd);
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const std::string ending = WIFSIGNALED(status)
                                 ? "signal " + std::to_string(WTERMSIG(status))
                                 : "exit status " + std::to_string(WEXITSTATUS(status));
  if (reported == 0) {
    std::printf("%-4s %-5s FAIL  crashed: its process ended with %s and no report\n", c.id,
                format.c_str(), ending.c_str());
    return CheckStatus::kFail;
  }
  if (reported != CheckStatus::kCrashed && reported != CheckStatus::kFail &&
      reported != CheckStatus::kCannotLoad && !clean) {
    std::printf("%-4s %-5s FAIL  its process ended with %s after the check\n", c.id, format.c_str(),
                ending.c_str());
    return CheckStatus::kFail;
  }
  return reported;
}

// The one check of a child process: loads the format, runs the check, prints its line and
// reports how it ended.
int runOneCheck(const Options& o) {
  const std::string& name = o.formats.front();
  const CheckDef* def = nullptr;
  for (const CheckDef& c : allChecks())
    if (o.check == c.id) def = &c;
  if (!def || !def->run) return 2;
  setStatusFd(takeReportFd(o.statusFd));
  installCrashReport();
  recordProcessStateAtStart();
  xHandlersAtStart();
  CheckResult r;
  {
    std::unique_ptr<Format> format = makeFormat(name, pathOf(o.files, name));
    std::string error;
    if (!format->load(error)) {
      std::printf("--   %-5s FAIL  cannot load: %s\n", name.c_str(), error.c_str());
      std::fflush(stdout);
      reportStatus(CheckStatus::kCannotLoad);
      return 0;
    }
    CheckContext ctx{*format, o.seed, std::mt19937(o.seed), {}, o.golden, o.writeGolden,
                     o.timed, o.files};
    setRunningCheck(def->id, format->name());
    try {
      r = def->run(ctx);
    } catch (const std::exception& e) {
      r = CheckResult::fail(std::string("exception: ") + e.what());
    }
    if (r.status != CheckResult::Status::Fail && ctx.oracle.violations > 0)
      r.status = CheckResult::Status::Fail;
    if (ctx.oracle.violations > 0)
      r.detail += (r.detail.empty() ? "" : "; ") + std::string("C12: ") +
                  std::to_string(ctx.oracle.violations) + " violations (" + ctx.oracle.kinds +
                  "), first: " + ctx.oracle.firstViolation;
  }
  // What the check leaked, while its line can still name it.
  if (__lsan_do_leak_check) __lsan_do_leak_check();
  setRunningCheck(nullptr, nullptr);
  const char* id = def->id;
  if (r.status == CheckResult::Status::NotApplicable || r.status == CheckResult::Status::NotRun) {
    const bool na = r.status == CheckResult::Status::NotApplicable;
    std::printf("%-4s %-5s %s  %s\n", id, name.c_str(), na ? "n/a  " : "not run", r.figure.c_str());
    std::fflush(stdout);
    reportStatus(na ? CheckStatus::kNotApplicable : CheckStatus::kNotRun);
    return 0;
  }
  const bool ok = r.status == CheckResult::Status::Pass;
  std::printf("%-4s %-5s %s  %s%s%s\n", id, name.c_str(), ok ? "pass" : "FAIL", r.figure.c_str(),
              ok || r.figure.empty() ? "" : " | ", ok ? "" : r.detail.c_str());
  std::fflush(stdout);
  reportStatus(ok ? CheckStatus::kPass : CheckStatus::kFail);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    auto value = [&]() -> std::string {
      if (k + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++k];
    };
    if (a == "--list")
      o.list = true;
    else if (a == "--format")
      o.formats.push_back(value());
    else if (a == "--seed")
      o.seed = std::uint32_t(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--vst3" || a == "--vst2" || a == "--aax")
      setPath(o.files, a.substr(2), value());
    else if (a == "--golden")
      o.golden = value();
    else if (a == "--write-golden")
      o.writeGolden = true;
    else if (a == "--untimed")
      o.timed = false;
    else if (a == "--run-check")
      o.check = value();  // a check's own process
    else if (a == "--status-fd")
      o.statusFd = std::atoi(value().c_str());
    else if (a == "--exit-with-instances")
      o.exitWithInstances = true;  // J40's child process
    else if (a == "--load-cycles")
      o.loadCycles = true;          // J40's other child
    else if (a == "--progress-fd")  // J40's children: where they report each step
      setChildProgressFd(std::atoi(value().c_str()));
    else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      usage();
      return 2;
    } else {
      o.ids.push_back(a);
    }
  }
  const std::vector<CheckDef>& checks = allChecks();
  for (const std::string& id : o.ids) {
    bool known = false;
    for (const CheckDef& c : checks) known = known || id == c.id;
    if (!known) {
      std::fprintf(stderr, "unknown check %s (see --list)\n", id.c_str());
      return 2;
    }
  }
  if (o.writeGolden && o.golden.empty()) {
    std::fprintf(stderr, "--write-golden needs the folder to write to (--golden DIR)\n");
    return 2;
  }
  if (o.list) {
    for (const CheckDef& c : checks)
      std::printf("%-4s %-42s %s\n", c.id, c.title,
                  c.run ? "built" : (std::string("pending: ") + c.pending).c_str());
    return 0;
  }
  if (o.formats.empty() || (o.formats.size() == 1 && o.formats[0] == "all")) {
    o.formats.clear();
    for (const char* name : {"vst3", "vst2", "aax"})
      if (!pathOf(o.files, name).empty()) o.formats.push_back(name);
  }
  if (o.formats.empty()) {
    std::fprintf(stderr, "no plug-in given: --vst3, --vst2 or --aax names the file to check\n");
    usage();
    return 2;
  }
  for (const std::string& name : o.formats) {
    if (name != "vst3" && name != "vst2" && name != "aax") {
      std::fprintf(stderr, "unknown format %s\n", name.c_str());
      return 2;
    }
    if (pathOf(o.files, name).empty()) {
      std::fprintf(stderr, "no %s plug-in given (--%s PATH)\n", name.c_str(), name.c_str());
      return 2;
    }
  }

  // J40's children, started by a check's process: the format's file alone.
  if (o.exitWithInstances || o.loadCycles) {
    std::unique_ptr<Format> format =
        makeFormat(o.formats.front(), pathOf(o.files, o.formats.front()));
    std::string error;
    if (o.loadCycles) return loadCyclesChild(*format);
    return format->load(error) ? exitWithInstancesChild(*format) : 4;
  }
  if (!o.check.empty()) return runOneCheck(o);

  PrivateHome home;
  // What the checks' processes leave in the temporary folder when a plug-in ends one (its folders
  // of links, the plug-in's own files) goes with the private home.
  ::setenv("TMPDIR", home.root.c_str(), 1);
  std::printf("seed %u\n", o.seed);
  std::fflush(stdout);
  std::int32_t passed = 0, failed = 0, pending = 0, notApplicable = 0, notRun = 0;
  for (const std::string& name : o.formats) {
    for (const CheckDef& c : checks) {
      if (!o.ids.empty() && std::find(o.ids.begin(), o.ids.end(), std::string(c.id)) == o.ids.end())
        continue;
      if (!c.run) {
        std::printf("%-4s %-5s pending  %s\n", c.id, name.c_str(), c.pending);
        ++pending;
        continue;
      }
      const char status = runCheckProcess(o, name, c);
      if (status == CheckStatus::kCannotLoad) {
        ++failed;
        break;  // the format's other checks could not load it either
      }
      switch (status) {
        case CheckStatus::kPass:
          ++passed;
          break;
        case CheckStatus::kNotApplicable:
          ++notApplicable;
          break;
        case CheckStatus::kNotRun:
          ++notRun;
          break;
        default:
          ++failed;
          break;
      }
    }
  }
  std::printf("%d passed, %d failed, %d pending, %d not applicable, %d not run (seed %u)\n", passed,
              failed, pending, notApplicable, notRun, o.seed);
  return failed ? 1 : 0;
}
