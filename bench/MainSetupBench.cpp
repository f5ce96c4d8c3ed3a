// The instrument's editor through the headless path (the driver trommelux-gui runs): opening it
// over the product engine from an installed data folder until its first frame is drawn (the
// first open in a new user folder, and a later one in a folder an earlier editor used), and a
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

// False (the benchmark skipped) when the data folder could not be installed.
bool dataFolderReady(benchmark::State& state) {
  if (!dataFolder().empty()) return true;
  state.SkipWithError("the data folder could not be installed");
  return false;
}

// The editor's options over the installed data folder, its plug-in folder made in `root` (kept
// until exit) and the preferences in the shared "Support" folder.
GuiOptions editorOptions(const fs::path& root) {
  GuiOptions options;
  options.engine = true;
  options.dataDir = dataFolder().string();
  const fs::path support = dataFolder().parent_path() / "Support";
  fs::create_directories(support);
  options.supportDir = support.string();
  fs::create_directories(root);
  options.rootDir = root.string();
  return options;
}

// One open: start-up (engine, initialize, the main setup in the default skin) to the first drawn
// frame; the editor goes outside the timing. The engine's share (built and engaged, which a host
// has done before it opens the editor) is added to `engineMs`.
bool openOnce(benchmark::State& state, const fs::path& root, double& engineMs) {
  auto driver = std::make_unique<GuiDriver>(editorOptions(root));
  std::string error;
  if (driver->run(error) != 0) {
    state.SkipWithError(error.c_str());
    return false;
  }
  driver->drawFrame(false);
  state.PauseTiming();
  engineMs += driver->engineMilliseconds();
  driver.reset();
  state.ResumeTiming();
  return true;
}

// The engine's share of the opens as a counter (milliseconds per open).
void reportEngineShare(benchmark::State& state, double engineMs) {
  state.counters["engine_ms"] = benchmark::Counter(engineMs, benchmark::Counter::kAvgIterations);
}

// The first open on a machine: a user folder of its own for every editor, so that each one
// makes its preset database (tables, tags, searches) and starts the first scan.
void openEditorFirst(benchmark::State& state) {
  QuietLog quiet;
  if (!dataFolderReady(state)) return;
  int round = 0;
  double engineMs = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path root = dataFolder().parent_path() / ("first-" + std::to_string(round++));
    state.ResumeTiming();
    if (!openOnce(state, root, engineMs)) return;
  }
  reportEngineShare(state, engineMs);
}
BENCHMARK(openEditorFirst)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a user sees every later time: one user folder for every editor, its preset database made
// by an open before the timing.
void openEditorLater(benchmark::State& state) {
  QuietLog quiet;
  if (!dataFolderReady(state)) return;
  const fs::path root = dataFolder().parent_path() / "later";
  {
    GuiDriver first(editorOptions(root));
    std::string error;
    first.run(error);
  }
  double engineMs = 0.0;
  for (auto _ : state)
    if (!openOnce(state, root, engineMs)) return;
  reportEngineShare(state, engineMs);
}
BENCHMARK(openEditorLater)->Unit(benchmark::kMillisecond)->Iterations(10);

// The editor over the engine with the main setup at the scale given in percent, drawn once;
// null (the benchmark skipped) when it cannot be opened.
std::unique_ptr<GuiDriver> openAtScale(benchmark::State& state) {
  if (!dataFolderReady(state)) return nullptr;
  GuiOptions options = editorOptions(dataFolder().parent_path() / "redraw");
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
