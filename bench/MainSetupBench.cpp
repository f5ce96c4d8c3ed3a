// The instrument's editor through the headless path (the driver trommelux-gui runs): opening it
// over the product engine from an installed data folder until its first frame is drawn (the
// first open in a new user folder, and a later one in a folder an earlier editor used), and a
// full redraw of the main setup at 100 % and 200 %, with the spans of earlier frames kept and
// without them. The data folder is installed once into a
// temporary folder by scripts/install-data (fonts included).
//
// With notes playing (an audio thread renders a chord in 25 ms slices paced to the clock, as a
// host's audio thread would, the sequencer's output on the oscillator's volume): the editor's
// timer step with every live display running (the scope, the sequencer's and the mapper's lit
// steps, the envelope editors) at 100 % and 200 %, its slowest step against the 25 ms period,
// and the first step after an open on its own; and the audio thread's CPU time per second of
// audio with the editor open and ticking against the engine alone (no editor: the displays'
// engine side rests), in alternating rounds on one engine.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_DebugLog.h"
#include "AM_ViewMan.h"
#include "AM_ViewTimer.h"
#include "GuiDriver.h"
#include "GuiParameterSource.h"
#include "HostSession.h"
#include "QuietLog.h"
#include "WorstStep.h"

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
std::unique_ptr<GuiDriver> openAtScale(benchmark::State& state, std::int64_t percent) {
  if (!dataFolderReady(state)) return nullptr;
  GuiOptions options = editorOptions(dataFolder().parent_path() / "redraw");
  const fs::path script = dataFolder().parent_path() / "scale.script";
  std::ofstream(script) << "scale " << double(percent) / 100.0 << "\n";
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
  const std::unique_ptr<GuiDriver> driver = openAtScale(state, state.range(0));
  if (!driver) return;
  for (auto _ : state) driver->drawFrame(true);
  state.SetLabel(std::to_string(state.range(0)) + " %");
}
BENCHMARK(redrawMainSetup)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The same redraw with nothing kept from earlier frames (as when every control has changed):
// every ring and text is rasterised.
void redrawMainSetupUncached(benchmark::State& state) {
  QuietLog quiet;
  const std::unique_ptr<GuiDriver> driver = openAtScale(state, state.range(0));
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

// --- with notes playing ---------------------------------------------------------------------

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A host's audio thread on a session: a chord held from the first slice, the sequencer's
// 16th-note output on the first oscillator's volume, 25 ms rendered per slice and the slices
// paced to the clock. Counts the thread's CPU time spent in the renders.
class PlayingAudio {
 public:
  explicit PlayingAudio(HostSession& session) : mSession(session) {
    std::string error;
    mSession.setParameter("Osc1", "VMSc", "Seq16", error);
    mSession.setParameter("Osc1", "VMDpt", "#100", error);
    mThread = std::thread([this] { run(); });
  }
  ~PlayingAudio() {
    mStop = true;
    mThread.join();
  }
  PlayingAudio(const PlayingAudio&) = delete;
  PlayingAudio& operator=(const PlayingAudio&) = delete;
  // CPU milliseconds per second of audio rendered since the start.
  double cpuMsPerSecond() const {
    const double audio = double(mSlices.load()) * 0.025;
    return audio > 0.0 ? 1000.0 * mCpuSeconds.load() / audio : 0.0;
  }
  // The render CPU time and the slices rendered so far.
  double cpuSeconds() const { return mCpuSeconds.load(); }
  std::int64_t slices() const { return mSlices.load(); }

 private:
  void run() {
    AM_STD::RealtimeThreadScope realtime;
    HostEvents chord;
    for (const int key : {48, 55, 60, 64}) chord.add(0, 0x90, std::uint8_t(key), 100);
    const HostEvents none;
    std::vector<float> left, right;
    left.reserve(1 << 16);
    right.reserve(1 << 16);
    auto next = std::chrono::steady_clock::now();
    bool first = true;
    while (!mStop.load()) {
      left.clear();
      right.clear();
      const double start = threadSeconds();
      mSession.render(first ? chord : none, 0.025, left, right);
      mCpuSeconds = mCpuSeconds.load() + (threadSeconds() - start);
      mSlices.fetch_add(1);
      first = false;
      next += std::chrono::milliseconds(25);
      std::this_thread::sleep_until(next);
    }
  }

  HostSession& mSession;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<double> mCpuSeconds{0.0};
  std::atomic<std::int64_t> mSlices{0};
};

// The editor's timer step and the drawing pass it asks for, at the scale given in percent,
// every 25 ms while the notes play; the slowest step as "worst_ms".
void editorTickWhilePlaying(benchmark::State& state) {
  QuietLog quiet;
  const std::unique_ptr<GuiDriver> driver = openAtScale(state, state.range(0));
  if (!driver) return;
  GuiEngineSource* source = driver->engineSource();
  if (!source) {
    state.SkipWithError("the editor has no engine");
    return;
  }
  PlayingAudio audio(source->session());
  double worstMs = 0.0, worstCpuMs = 0.0, firstMs = -1.0, scaleStepCpuMs = -1.0;
  std::int64_t step = 0, worstCpuStep = 0;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const double cpuStart = threadSeconds();
    const double before = worstMs;
    worstMs = 0.0;
    timeWorstStep(worstMs, [&] {
      driver->viewMan()->onTimer();
      driver->drawFrame(false);
    });
    if (firstMs < 0.0) firstMs = worstMs;
    worstMs = std::max(worstMs, before);
    const double cpuMs = 1000.0 * (threadSeconds() - cpuStart);
    if (cpuMs > worstCpuMs) {
      worstCpuMs = cpuMs;
      worstCpuStep = step;
    }
    if (step == AM_ViewTimer::kScaleApplyStep - 1) scaleStepCpuMs = cpuMs;
    ++step;
    state.PauseTiming();
    next += std::chrono::milliseconds(25);
    std::this_thread::sleep_until(next);
    state.ResumeTiming();
  }
  // The wall time counts the waits of a loaded machine's scheduler too; the CPU time does not.
  state.counters["worst_ms"] = worstMs;
  state.counters["worst_cpu_ms"] = worstCpuMs;
  state.counters["worst_cpu_step"] = double(worstCpuStep);  // 0 is the first step
  state.counters["first_ms"] = firstMs;
  // The step that applies the stored scale again (its CPU time).
  state.counters["scale_step_cpu_ms"] = scaleStepCpuMs;
  state.counters["audio_cpu_ms_per_s"] = audio.cpuMsPerSecond();
  state.SetLabel(std::to_string(state.range(0)) + " %");
}
BENCHMARK(editorTickWhilePlaying)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// The first timer step after the open alone, a new editor for every iteration (the open outside
// the timing) with the notes playing: the wall time ("real") and the editor thread's CPU time of
// that step ("step_cpu_ms"), and the slowest of them ("worst_ms", "worst_cpu_ms").
void firstEditorStepWhilePlaying(benchmark::State& state) {
  QuietLog quiet;
  double cpuMs = 0.0, worstMs = 0.0, worstCpuMs = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<GuiDriver> driver = openAtScale(state, state.range(0));
    if (!driver || !driver->engineSource()) return;
    auto audio = std::make_unique<PlayingAudio>(driver->engineSource()->session());
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    state.ResumeTiming();
    const double cpuStart = threadSeconds();
    timeWorstStep(worstMs, [&] {
      driver->viewMan()->onTimer();
      driver->drawFrame(false);
    });
    const double stepCpuMs = 1000.0 * (threadSeconds() - cpuStart);
    state.PauseTiming();
    cpuMs += stepCpuMs;
    worstCpuMs = std::max(worstCpuMs, stepCpuMs);
    audio.reset();
    driver.reset();
    state.ResumeTiming();
  }
  state.counters["step_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
  state.counters["worst_ms"] = worstMs;
  state.counters["worst_cpu_ms"] = worstCpuMs;
  state.SetLabel(std::to_string(state.range(0)) + " %");
}
BENCHMARK(firstEditorStepWhilePlaying)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The audio thread's CPU time per second of audio with the editor closed and open, on one
// engine, the audio thread rendering throughout. Rounds of 1.5 s take turns in three kinds: the
// engine alone (the editor's open count taken back, so the displays' engine side rests, and no
// editor step); the displays' engine side running but no editor step (what the engine itself
// does for an open editor); and the editor open at 100 % and ticking every 25 ms (that, plus the
// editor thread's drawing beside the audio thread on shared caches and memory). A loaded machine
// drifts over seconds, so the counters are medians over the rounds of each kind, in ms per s:
// "closed", "displays_only" and "open", and against closed in percent: "displays_percent" and
// "open_percent" (the goal under 5).
void renderCostEditorOpenOrClosed(benchmark::State& state) {
  QuietLog quiet;
  const std::unique_ptr<GuiDriver> driver = openAtScale(state, 100);
  if (!driver) return;
  GuiEngineSource* source = driver->engineSource();
  if (!source) {
    state.SkipWithError("the editor has no engine");
    return;
  }
  enum Kind { kClosed, kDisplaysOnly, kOpen, kKinds };
  constexpr int kCycles = 6;
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
  };
  std::vector<double> costs[kKinds];
  for (auto _ : state) {
    PlayingAudio audio(source->session());
    // The chord's attack and the first steps' one-time work stay outside the rounds.
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) {
      driver->viewMan()->onTimer();
      driver->drawFrame(false);
      next += std::chrono::milliseconds(25);
      std::this_thread::sleep_until(next);
    }
    for (int round = 0; round < kCycles * kKinds; ++round) {
      // Each cycle starts one kind later, so no kind always follows the same other.
      const Kind kind = Kind((round + round / kKinds) % kKinds);
      if (kind == kClosed) source->setEditorOpen(false);
      const double cpuBefore = audio.cpuSeconds();
      const std::int64_t slicesBefore = audio.slices();
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      next = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() < end) {
        if (kind == kOpen) {
          driver->viewMan()->onTimer();
          driver->drawFrame(false);
        }
        next += std::chrono::milliseconds(25);
        std::this_thread::sleep_until(next);
      }
      const double seconds = 0.025 * double(audio.slices() - slicesBefore);
      if (seconds > 0.0) costs[kind].push_back(1000.0 * (audio.cpuSeconds() - cpuBefore) / seconds);
      if (kind == kClosed) source->setEditorOpen(true);
    }
  }
  const double closed = median(costs[kClosed]);
  auto percent = [&](double value) {
    return closed > 0.0 ? 100.0 * (value - closed) / closed : 0.0;
  };
  state.counters["closed"] = closed;
  state.counters["displays_only"] = median(costs[kDisplaysOnly]);
  state.counters["open"] = median(costs[kOpen]);
  state.counters["displays_percent"] = percent(median(costs[kDisplaysOnly]));
  state.counters["open_percent"] = percent(median(costs[kOpen]));
  state.SetLabel(std::to_string(kCycles) + " rounds of 1.5 s per kind");
}
BENCHMARK(renderCostEditorOpenOrClosed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
