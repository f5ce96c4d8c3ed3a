// trommelux-check: a checking host that loads the plug-in in each format and runs the host
// checks against it, one line per check and format, then a summary; exits non-zero on any
// failure.
//
//   trommelux-check --list
//   trommelux-check --format vst3 --seed 7 A1 B8 E24
//   trommelux-check --golden tests/plugin-check/golden          (every check, every format)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Checks.h"
#include "CrashReport.h"
#include "EditorHost.h"

using namespace trx_check;

namespace {

void usage() {
  std::puts(
      "usage: trommelux-check [options] [check id ...]\n"
      "  --list                 the checks, with the reason for those not built yet\n"
      "  --format F             vst3, vst2, aax or all (default all; may repeat)\n"
      "  --seed N               seed of the random choices (default: from the clock)\n"
      "  --vst3 PATH            the VST3 bundle (Trommelux.vst3)\n"
      "  --vst2 PATH            the VST2 shared object\n"
      "  --aax PATH             the AAX plug-in library\n"
      "  --golden DIR           compare with the golden files there\n"
      "  --write-golden         write the golden files instead of comparing\n"
      "  --untimed              report time limits without judging them (a loaded machine)");
}

// The plug-ins write their settings into HOME: give them a folder of their own for the run.
struct PrivateHome {
  PrivateHome() {
    root = std::filesystem::temp_directory_path() / ("trx-check-home-" + std::to_string(::getpid()));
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> formats, ids;
  std::string vst3 = TRX_CHECK_VST3, vst2 = TRX_CHECK_VST2, aax = TRX_CHECK_AAX;
  std::filesystem::path golden;
  bool list = false, writeGolden = false, exitWithInstances = false, loadCycles = false,
       timed = true;
  std::uint32_t seed = std::uint32_t(std::random_device{}());
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    auto value = [&]() -> std::string {
      if (k + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++k];
    };
    if (a == "--list") list = true;
    else if (a == "--format") formats.push_back(value());
    else if (a == "--seed") seed = std::uint32_t(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--vst3") vst3 = value();
    else if (a == "--vst2") vst2 = value();
    else if (a == "--aax") aax = value();
    else if (a == "--golden") golden = value();
    else if (a == "--write-golden") writeGolden = true;
    else if (a == "--untimed") timed = false;
    else if (a == "--exit-with-instances") exitWithInstances = true;  // J40's child process
    else if (a == "--load-cycles")
      loadCycles = true;  // J40's other child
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
      ids.push_back(a);
    }
  }
  const std::vector<CheckDef>& checks = allChecks();
  for (const std::string& id : ids) {
    bool known = false;
    for (const CheckDef& c : checks) known = known || id == c.id;
    if (!known) {
      std::fprintf(stderr, "unknown check %s (see --list)\n", id.c_str());
      return 2;
    }
  }
  if (list) {
    for (const CheckDef& c : checks)
      std::printf("%-4s %-42s %s\n", c.id, c.title, c.run ? "built" : (std::string("pending: ") + c.pending).c_str());
    return 0;
  }
  if (formats.empty() || (formats.size() == 1 && formats[0] == "all")) formats = {"vst3", "vst2", "aax"};

  PrivateHome home;
  installCrashReport();
  recordProcessStateAtStart();
  xHandlersAtStart();
  std::printf("seed %u\n", seed);
  std::fflush(stdout);
  std::int32_t passed = 0, failed = 0, pending = 0, notApplicable = 0, notRun = 0;
  for (const std::string& name : formats) {
    std::unique_ptr<Format> format = name == "vst3"   ? makeVst3Format(vst3)
                                     : name == "vst2" ? makeVst2Format(vst2)
                                     : name == "aax"  ? makeAaxFormat(aax)
                                                      : nullptr;
    if (!format) {
      std::fprintf(stderr, "unknown format %s\n", name.c_str());
      return 2;
    }
    std::string error;
    if (exitWithInstances) return format->load(error) ? exitWithInstancesChild(*format) : 4;
    if (loadCycles) return loadCyclesChild(*format);
    if (!format->load(error)) {
      std::printf("--   %-5s FAIL  cannot load: %s\n", name.c_str(), error.c_str());
      ++failed;
      continue;
    }
    for (const CheckDef& c : checks) {
      if (!ids.empty() && std::find(ids.begin(), ids.end(), std::string(c.id)) == ids.end()) continue;
      if (!c.run) {
        std::printf("%-4s %-5s pending  %s\n", c.id, name.c_str(), c.pending);
        ++pending;
        continue;
      }
      CheckContext ctx{*format, seed, std::mt19937(seed), {}, golden, writeGolden, timed};
      CheckResult r;
      setRunningCheck(c.id, format->name());
      try {
        r = c.run(ctx);
      } catch (const std::exception& e) {
        r = CheckResult::fail(std::string("exception: ") + e.what());
      }
      setRunningCheck(nullptr, nullptr);
      if (r.status != CheckResult::Status::Fail && ctx.oracle.violations > 0)
        r.status = CheckResult::Status::Fail;
      if (ctx.oracle.violations > 0)
        r.detail += (r.detail.empty() ? "" : "; ") + std::string("C12: ") +
                    std::to_string(ctx.oracle.violations) + " violations (" + ctx.oracle.kinds +
                    "), first: " + ctx.oracle.firstViolation;
      if (r.status == CheckResult::Status::NotApplicable || r.status == CheckResult::Status::NotRun) {
        const bool na = r.status == CheckResult::Status::NotApplicable;
        std::printf("%-4s %-5s %s  %s\n", c.id, name.c_str(), na ? "n/a  " : "not run", r.figure.c_str());
        std::fflush(stdout);
        ++(na ? notApplicable : notRun);
        continue;
      }
      const bool ok = r.status == CheckResult::Status::Pass;
      std::printf("%-4s %-5s %s  %s%s%s\n", c.id, name.c_str(), ok ? "pass" : "FAIL", r.figure.c_str(),
                  ok || r.figure.empty() ? "" : " | ", ok ? "" : r.detail.c_str());
      std::fflush(stdout);
      (ok ? passed : failed)++;
    }
  }
  std::printf("%d passed, %d failed, %d pending, %d not applicable, %d not run (seed %u)\n", passed,
              failed, pending, notApplicable, notRun, seed);
  return failed ? 1 : 0;
}
