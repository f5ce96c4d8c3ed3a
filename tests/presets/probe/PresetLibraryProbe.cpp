// A second process on a preset library, for the tests of two processes: it sets the library up
// as a second plug-in host would and prints what it sees, then optionally edits a preset, serves
// commands, or writes to the library as a busy second host does.
//
//   preset_library_probe <database> <tag list> <nks map> [--wait-for <file>] [--scan-on-startup]
//                        [--slow-scan] [--root <database path> <folder>]...
//                        [rename <presetID> <new name> | serve | write <ms>]
//
// Output: "setup=<result> status=<status> lock=<holds the lock>" and, after an edit,
// "changes=<this process's change count>"; "error=<text>" when the library cannot be opened.
// --wait-for waits until the file exists before the library is opened (several probes then
// open one together).
//
// serve: one command per line of standard input, one line of answer each (the timer steps run
// only inside commands):
//   state                  "status=<s> lock=<0|1> flag=<scan flag> scans=<scans started>
//                          taxonomy=<0|1>"
//   tick <milliseconds>    the editor's timer step and a list's change check every 25 ms
//   settle <seconds>       ticks until no scan runs and the status is told ("settled" or
//                          "unsettled")
//   own <seconds>          ticks until this process holds the library's lock ("owned" or
//                          "not owned")
//   rescan <mode>          startRescan: "started=<0|1>"
//   mark <presetID> <index>, author <presetID> <text>, save <name> <search text>
//   markof <presetID>      the preset's mark as this process reads it ("-1": none)
//   searches               the saved searches' names, joined by "|"
//   quit
// write: an edit (a preset's author, in turn over the first rows) every given milliseconds until
// standard input ends; then "writes=<done> failures=<edits whose change was not counted>".
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_SearchList.h"
#include "AM_TimerLoop.h"

namespace fs = std::filesystem;

namespace {

// Counts the scans this process runs, as its preset lists see them: each change from another
// status to a scanning one (2, 3 or 5).
class ScanCounter final : public AM_Presets::DatabaseUpdatesDelegate {
 public:
  explicit ScanCounter(const AM_Presets::Database::Impl& impl) : mImpl(impl) {}
  int scans = 0;
  void databaseStateChanged(AM_Presets::Database*, int status, bool) override {
    // Told at registration too: a library that never published tells its first value (5) then.
    const bool scanning =
        (status == AM_Presets::kStatusWalking || status == AM_Presets::kStatusReading ||
         status == AM_Presets::kStatusReplacing) &&
        (mTold || mImpl.hasScanThread());
    if (scanning && !mScanning) ++scans;
    mScanning = scanning;
    mTold = true;
  }
  void databasePresetsChanged(AM_Presets::Database*) override {}
  void databaseFolderContentsChanged(AM_Presets::Database*) override {}
  void databaseFoldersChanged(AM_Presets::Database*, bool) override {}
  void databaseTagsChanged(AM_Presets::Database*) override {}
  void databaseMetaFieldChanged(AM_Presets::Database*, int) override {}
  void databaseSearchesChanged(AM_Presets::Database*) override {}
  void databaseSearchUpdated(AM_Presets::Database*) override {}
  void databaseClosing(AM_Presets::Database*) override {}
  void databaseContentInstalled(AM_Presets::Database*) override {}

 private:
  const AM_Presets::Database::Impl& mImpl;
  bool mTold = false;
  bool mScanning = false;
};

void tick(AM_Presets::Database::Impl& impl, AM_TimerLoop& timer) {
  timer.tick();
  impl.pollDatabaseChanges(false, false);
}

void serve(AM_Presets::Database& library, bool slowScan) {
  AM_Presets::Database::Impl& impl = library.impl();
  ScanCounter counter(impl);
  AM_TimerLoop timer;
  library.addListener(&counter, timer);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "quit") break;
    if (command == "state") {
      std::printf("status=%d lock=%d flag=%d scans=%d taxonomy=%d\n", impl.status(),
                  int(impl.holdsLock()), impl.readScanFlag(), counter.scans,
                  int(impl.taxonomyLoaded()));
    } else if (command == "tick") {
      int milliseconds = 0;
      in >> milliseconds;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      do {
        tick(impl, timer);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      } while (std::chrono::steady_clock::now() < end);
      std::printf("ticked\n");
    } else if (command == "settle") {
      int seconds = 0;
      in >> seconds;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      bool settled = false;
      while (!settled && std::chrono::steady_clock::now() < end) {
        tick(impl, timer);
        settled = !impl.scanRunning() && !impl.hasScanThread() &&
                  impl.publishedStatus() == impl.status() &&
                  impl.status() != AM_Presets::kStatusOtherOwner;
        if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::printf("%s\n", settled ? "settled" : "unsettled");
    } else if (command == "own") {
      int seconds = 0;
      in >> seconds;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (!impl.holdsLock() && std::chrono::steady_clock::now() < end) {
        tick(impl, timer);
        if (!impl.holdsLock()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      std::printf("%s\n", impl.holdsLock() ? "owned" : "not owned");
    } else if (command == "rescan") {
      int mode = 0;
      in >> mode;
      std::printf("started=%d\n", int(impl.startRescan(false, slowScan, mode)));
    } else if (command == "mark") {
      long long id = 0;
      int index = 0;
      in >> id >> index;
      impl.replaceTagInRange(id, index);
      std::printf("marked\n");
    } else if (command == "markof") {
      long long id = 0;
      in >> id;
      const std::optional<std::int32_t> mark = impl.tagsInRange(id);
      std::printf("%d\n", mark ? int(*mark) : -1);
    } else if (command == "author") {
      long long id = 0;
      std::string text;
      in >> id >> text;
      impl.setMetaField(id, 1, text);
      std::printf("written\n");
    } else if (command == "save") {
      std::string name;
      in >> name;
      std::string text;
      std::getline(in >> std::ws, text);
      const auto item = impl.searchLists()->savedSearches()->add(text, {}, {}, {}, name);
      std::printf("saved=%d\n", item ? 1 : 0);
    } else if (command == "searches") {
      std::string names;
      for (const auto& item : impl.searchLists()->savedSearches()->items())
        names += (names.empty() ? "" : "|") + item->name;
      std::printf("%s\n", names.c_str());
    } else {
      std::printf("unknown=%s\n", command.c_str());
    }
    std::fflush(stdout);
  }
  library.removeListener(&counter);
}

bool inputEnded() {
  pollfd input{0, POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0) return false;
  char byte;
  return ::read(0, &byte, 1) <= 0;
}

void write(AM_Presets::Database::Impl& impl, int milliseconds) {
  const auto pause = std::chrono::milliseconds(milliseconds);
  int writes = 0;
  int failures = 0;
  for (int i = 0; !inputEnded(); ++i) {
    const std::int64_t changes = impl.changeCount();
    impl.setMetaField(i % 16, 1, "Writer " + std::to_string(i));
    if (impl.changeCount() != changes)
      ++writes;
    else
      ++failures;
    std::this_thread::sleep_for(pause);
  }
  std::printf("writes=%d failures=%d\n", writes, failures);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::fprintf(stderr,
                 "usage: %s <database> <tag list> <nks map> [--wait-for <file>] "
                 "[--scan-on-startup] [--slow-scan] [--root <database path> <folder>]... "
                 "[rename <id> <name> | serve | write <ms>]\n",
                 argv[0]);
    return 2;
  }
  std::size_t next = 3;
  bool scanOnStartup = false;
  bool slowScan = false;
  std::vector<std::pair<std::string, std::string>> roots;
  for (; next < args.size() && args[next].starts_with("--"); ++next) {
    if (args[next] == "--scan-on-startup") {
      scanOnStartup = true;
    } else if (args[next] == "--slow-scan") {
      slowScan = true;
    } else if (args[next] == "--root" && next + 2 < args.size()) {
      roots.emplace_back(args[next + 1], args[next + 2]);
      next += 2;
    } else if (args[next] == "--wait-for" && next + 1 < args.size()) {
      const fs::path start = args[++next];
      while (!fs::exists(start)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  try {
    AM_Presets::Database library(args[0]);
    for (const auto& [databasePath, folder] : roots) library.addRoot(databasePath, folder);
    AM_Presets::Database::Impl& impl = library.impl();
    const bool result = impl.setUp(args[1], args[2], false, scanOnStartup, slowScan);
    std::printf("setup=%d status=%d lock=%d\n", int(result), impl.status(), int(impl.holdsLock()));
    std::fflush(stdout);
    if (next + 2 < args.size() && args[next] == "rename") {
      impl.renamePreset(std::stoll(args[next + 1]), args[next + 2]);
      std::printf("changes=%lld\n", static_cast<long long>(impl.changeCount()));
    } else if (next < args.size() && args[next] == "serve") {
      serve(library, slowScan);
    } else if (next + 1 < args.size() && args[next] == "write") {
      write(impl, std::stoi(args[next + 1]));
    }
    impl.abortScanAndWait();
  } catch (const std::exception& e) {
    std::printf("error=%s\n", e.what());
    return 1;
  }
  return 0;
}
