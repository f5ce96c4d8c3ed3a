// The instrument's editor through the headless path (the driver trommelux-gui runs): opening it
// over the product engine from an installed data folder until its first frame is drawn, and a
// full redraw of the main setup at 100 % and 200 %, with the spans of earlier frames kept and
// without them. The data folder is installed once into a
// temporary folder by scripts/install-data (fonts included).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AM_AGG_Context.h"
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

// The editor over the engine with the main setup at the scale given in percent, drawn once;
// null (the benchmark skipped) when it cannot be opened.
std::unique_ptr<GuiDriver> openAtScale(benchmark::State& state) {
  if (dataFolder().empty()) {
    state.SkipWithError("the data folder could not be installed");
    return nullptr;
  }
  GuiOptions options = editorOptions();
  const fs::path script = dataFolder().parent_path() / "scale.script";
  std::ofstream(script) << "scale " << double(state.range(0)) / 100.0 << "\n";
  options.scriptFile = script.string();
  auto driver = std::make_unique<GuiDriver>(options);
  std::string error;
  if (driver->run(error) != 0) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  driver->drawFrame(true);
  return driver;
}

// The whole main setup drawn again at the scale given in percent: the picture of the controls
// as they are (the context blends the spans of rings and texts it drew before).
void redrawMainSetup(benchmark::State& state) {
  QuietLog quiet;
  const std::unique_ptr<GuiDriver> driver = openAtScale(state);
  if (!driver) return;
  for (auto _ : state) driver->drawFrame(true);
  state.SetLabel(std::to_string(state.range(0)) + " %");
}
BENCHMARK(redrawMainSetup)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The same redraw with nothing kept from earlier frames (as when every control has changed):
// every ring and text is rasterised.
void redrawMainSetupUncached(benchmark::State& state) {
  QuietLog quiet;
  const std::unique_ptr<GuiDriver> driver = openAtScale(state);
  if (!driver) return;
  auto* context = dynamic_cast<AM_AGG_Context*>(driver->viewMan()->getDrawContext());
  if (!context) {
    state.SkipWithError("the editor does not draw into an AGG context");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    context->forgetKeptSpans();
    state.ResumeTiming();
    driver->drawFrame(true);
  }
  state.SetLabel(std::to_string(state.range(0)) + " %, nothing kept");
}
BENCHMARK(redrawMainSetupUncached)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
