// The instrument's editor through the headless path (the driver trommelux-gui runs): opening it
// over the product engine from an installed data folder until its first frame is drawn, and a
// full redraw of the main setup at 100 % and 200 %, of the same picture and of one where every
// control has changed. The data folder is installed once into a
// temporary folder by scripts/install-data (fonts included).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_Context.h"
#include "AM_ViewMan.h"
#include "GuiDriver.h"
#include "QuietLog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The installed data folder, made on first use and removed at exit.
const fs::path& dataFolder() {
  static const fs::path folder = [] {
    const fs::path root =
        fs::temp_directory_path() / ("trx-bench-main-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::string script = TRX_INSTALL_DATA, target = root.string();
    char* arguments[] = {script.data(), target.data(), nullptr};
    pid_t child = 0;
    int status = 1;
    if (::posix_spawn(&child, arguments[0], nullptr, nullptr, arguments, environ) == 0)
      ::waitpid(child, &status, 0);
    if (status != 0) return fs::path();
    static struct Remove {
      fs::path path;
      ~Remove() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
      }
    } remove{root};
    return root / "Trommelux.data";
  }();
  return folder;
}

// One user folder for every editor, as on a user's machine: the first open makes its preset
// database, the later ones open it.
GuiOptions editorOptions() {
  GuiOptions options;
  options.engine = true;
  options.dataDir = dataFolder().string();
  const fs::path support = dataFolder().parent_path() / "Support";
  fs::create_directories(support);
  options.supportDir = support.string();
  return options;
}

// Start-up (engine, initialize, the main setup in the default skin) to the first drawn frame.
void openEditor(benchmark::State& state) {
  QuietLog quiet;
  if (dataFolder().empty()) {
    state.SkipWithError("the data folder could not be installed");
    return;
  }
  {  // the user folder's first open (its preset database made) is not what is measured
    GuiDriver first(editorOptions());
    std::string error;
    first.run(error);
  }
  for (auto _ : state) {
    auto driver = std::make_unique<GuiDriver>(editorOptions());
    std::string error;
    if (driver->run(error) != 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    driver->drawFrame(false);
    state.PauseTiming();
    driver.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(openEditor)->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole main setup drawn again at the scale given in percent.
void redrawMainSetup(benchmark::State& state) {
  QuietLog quiet;
  if (dataFolder().empty()) {
    state.SkipWithError("the data folder could not be installed");
    return;
  }
  GuiOptions options = editorOptions();
  const fs::path script = dataFolder().parent_path() / "scale.script";
  std::ofstream(script) << "scale " << double(state.range(0)) / 100.0 << "\n";
  options.scriptFile = script.string();
  GuiDriver driver(options);
  std::string error;
  if (driver.run(error) != 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  driver.drawFrame(true);
  for (auto _ : state) driver.drawFrame(true);
  state.SetLabel(std::to_string(state.range(0)) + " %");
}
BENCHMARK(redrawMainSetup)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The same redraw with nothing drawn before at that place: the drawing context's scale moves by
// one float step per frame (the picture stays the same size), so no ring or text finds the spans
// of an earlier frame, as when every control has changed.
void redrawMainSetupChanged(benchmark::State& state) {
  QuietLog quiet;
  if (dataFolder().empty()) {
    state.SkipWithError("the data folder could not be installed");
    return;
  }
  GuiOptions options = editorOptions();
  const fs::path script = dataFolder().parent_path() / "scale.script";
  const float scale = float(state.range(0)) / 100.0f;
  std::ofstream(script) << "scale " << double(scale) << "\n";
  options.scriptFile = script.string();
  GuiDriver driver(options);
  std::string error;
  if (driver.run(error) != 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  AM_Context* context = driver.viewMan()->getDrawContext();
  float moved = scale;
  for (auto _ : state) {
    state.PauseTiming();
    moved = std::nextafter(moved, 2.0f * scale);
    context->setScale(moved);
    state.ResumeTiming();
    driver.drawFrame(true);
  }
  state.SetLabel(std::to_string(state.range(0)) + " %, all changed");
}
BENCHMARK(redrawMainSetupChanged)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
