// What an open editor costs at rest: the instrument's editor through the headless path (the
// driver trommelux-gui runs) over the product engine, each factory preset loaded through its
// preset list, no key held. The engine renders silence in 25 ms slices with the editor's timer
// step after each, as a host's audio and UI threads take turns; after a second to settle, the
// next `--ticks` steps are measured: how many pushed pixels to the window and how many pixels,
// and the editor thread's CPU time in the steps alone (the renders left out).
//
//   bench_idle_editor --data DIR [--scale S] [--ticks N] [--key] [PRESET...]
//
// DIR is an installed data folder (scripts/install-data); without PRESETs every ".qvp" under
// DIR/Presets, in name order. --key holds A3 through the measured steps (the live displays
// moving). One line per preset:
//
//   preset NAME scale S ticks N pushes P pixels X cpu_us_per_tick C
//
// (NAME with "_" for blanks).
//
// Under callgrind (bench/idle-editor/idle-tick-callgrind) the steps are counted alone: only
// `idleEditorTick` is collected, and the counts are dumped after each preset with its name.
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_ViewMan.h"
#include "GuiDriver.h"
#include "GuiParameterSource.h"
#include "HostEvents.h"
#include "HostSession.h"
#include "QuietLog.h"

namespace fs = std::filesystem;

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One timer step and the drawing it asks for: what callgrind collects.
[[gnu::noinline]] void idleEditorTick(AM_ViewMan& viewMan) { viewMan.onTimer(); }

// "pushed COUNT PIXELS ..." into its two numbers.
void readPushed(const std::string& report, long& count, long& pixels) {
  count = pixels = 0;
  std::sscanf(report.c_str(), "pushed %ld %ld", &count, &pixels);
}

struct Options {
  fs::path data;
  double scale = 1.0;
  int ticks = 400;
  bool key = false;
  std::vector<fs::path> presets;
};

int usage() {
  std::fprintf(stderr,
               "usage: bench_idle_editor --data DIR [--scale 0.25..4] [--ticks 1..100000] [--key] "
               "[PRESET...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--data" && more)
      o.data = argv[++i];
    else if (a == "--scale" && more)
      o.scale = std::atof(argv[++i]);
    else if (a == "--ticks" && more)
      o.ticks = std::atoi(argv[++i]);
    else if (a == "--key")
      o.key = true;
    else if (a.rfind("--", 0) == 0)
      return usage();
    else
      o.presets.emplace_back(a);
  }
  if (o.data.empty() || !(o.scale >= 0.25 && o.scale <= 4.0) || o.ticks < 1 || o.ticks > 100000)
    return usage();
  std::error_code failed;
  if (o.presets.empty()) {
    for (const auto& entry : fs::recursive_directory_iterator(o.data / "Presets", failed))
      if (entry.path().extension() == ".qvp") o.presets.push_back(entry.path());
    std::sort(o.presets.begin(), o.presets.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  }
  if (o.presets.empty()) {
    std::fprintf(stderr, "bench_idle_editor: no presets in %s\n", o.data.string().c_str());
    return 1;
  }

  QuietLog quiet;
  const fs::path work = fs::temp_directory_path() / ("trx-idle-editor-" + std::to_string(getpid()));
  fs::create_directories(work / "root");
  fs::create_directories(work / "support");
  std::ofstream(work / "scale.script") << "scale " << o.scale << "\n";
  int status = 0;
  {
    GuiOptions options;
    options.engine = true;
    options.dataDir = o.data.string();
    options.rootDir = (work / "root").string();
    options.supportDir = (work / "support").string();
    options.scriptFile = (work / "scale.script").string();
    GuiDriver driver(options);
    std::string error;
    GuiEngineSource* source = nullptr;
    if (driver.run(error) != 0 || !(source = driver.engineSource()) || !driver.viewMan()) {
      std::fprintf(stderr, "bench_idle_editor: the editor did not open: %s\n", error.c_str());
      status = 1;
    }
    AM_ViewMan* viewMan = driver.viewMan();
    std::vector<float> left, right;
    // Renders `seconds` after the events, a timer step after every 25 ms or so of audio.
    auto renderTicking = [&](const HostEvents& events, double seconds,
                             const std::function<void()>& step) {
      left.clear();
      right.clear();
      HostSession& session = source->session();
      session.render(
          events, seconds, left, right, [&](std::int64_t, std::int64_t) { step(); },
          std::int64_t(session.sampleRate() * 0.025));
    };
    HostEvents press, release;
    press.add(0, 0x90, 57, 100);
    release.add(0, 0x80, 57, 0);
    const HostEvents none;
    for (std::size_t p = 0; status == 0 && p < o.presets.size(); ++p) {
      const fs::path& preset = o.presets[p];
      std::ofstream(work / "load.script") << "loadpreset '" << preset.string() << "'\n";
      if (!driver.runScript(work / "load.script", error)) {
        std::fprintf(stderr, "bench_idle_editor: %s: %s\n", preset.string().c_str(), error.c_str());
        status = 1;
        break;
      }
      // The load drawn, the displays fallen still (with the key, its attack past).
      renderTicking(o.key ? press : none, 1.0, [&] { viewMan->onTimer(); });
      driver.takePushedReport();
      double cpu = 0.0;
      int ticks = 0;
      renderTicking(none, 0.03 * double(o.ticks), [&] {
        if (ticks >= o.ticks) return;
        ++ticks;
        const double start = threadSeconds();
        idleEditorTick(*viewMan);
        cpu += threadSeconds() - start;
      });
      long count = 0, pixels = 0;
      readPushed(driver.takePushedReport(), count, pixels);
      std::string name = preset.stem().string();
      std::replace(name.begin(), name.end(), ' ', '_');  // one word in the table
      const std::string dumpName = name + "@" + std::to_string(o.scale);
      CALLGRIND_DUMP_STATS_AT(dumpName.c_str());
      std::printf("preset %s scale %g ticks %d pushes %ld pixels %ld cpu_us_per_tick %.1f\n",
                  name.c_str(), o.scale, ticks, count, pixels,
                  ticks > 0 ? 1e6 * cpu / double(ticks) : 0.0);
      std::fflush(stdout);
      // The key goes with its preset.
      if (o.key) renderTicking(release, 0.05, [&] { viewMan->onTimer(); });
    }
  }
  fs::remove_all(work, failed);
  return status;
}
