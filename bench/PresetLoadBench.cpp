// Loading a preset with a state of 1 MB (TRX_BENCH_STATE_KB changes that) through the main
// preset list of a real editor, in each host format: the file read, its header checked, the
// state handed to the view interface (which only looks at it here), the list and the core's
// preset texts updated and the undo step recorded. The engine's own reading of the state is
// bench_state_text's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetFileFixtures.h"
#include "QuietLog.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The engine's side: takes the state as an engine's loader would (one pass over the bytes).
class TakingInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  void setStateInfo(const void* data, std::int32_t size, const char*) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < size; ++i) sum += bytes[i];
    benchmark::DoNotOptimize(sum);
    taken = size;
  }
  std::int32_t taken = 0;
};

std::size_t stateBytes() {
  const char* kb = std::getenv("TRX_BENCH_STATE_KB");
  const long value = kb ? std::strtol(kb, nullptr, 10) : 1024;
  return std::size_t(value > 0 ? value : 1024) * 1024;
}

struct Fixture {
  QuietLog quiet;
  trx_test::TempFolder temp;
  trx_test::EditorBench<AM_OffscreenViewMan, TakingInterface> editor{
      {.product = "TrxLoadBench", .module = "PCore", .build = [](auto& p, auto m) {
         p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
         p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
       }}};
  std::unique_ptr<ModulePresetList> list;
  std::string state;

  Fixture() {
    list =
        std::make_unique<ModulePresetList>(*editor.viewMan, "TrxLoadBench", "Presets", "main", 0);
    state = "#AM=Trommelux\n";
    while (state.size() < stateBytes()) state += "Osc1:Wave=3.000000\n";
    state.resize(stateBytes());
    trx_test::writeFile(temp / "Big.qvp", state);
    trx_test::writeFile(temp / "Big.fxp", trx_test::fxpFile(state));
    trx_test::writeFile(
        temp / "Big.vstpreset",
        trx_test::vstPresetFile({{"Comp", trx_test::vstComponentState(state, false)}}));
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void LoadState(benchmark::State& state, const char* file) {
  Fixture& f = fixture();
  const fs::path path = f.temp / file;
  for (auto _ : state) {
    if (!f.list->loadPresetFromPath(path)) state.SkipWithError("the load failed");
    // The undo history keeps ten whole states; it is not what is measured.
    state.PauseTiming();
    f.editor.viewMan->flushUndoHistory();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * f.editor.viewInterface.taken);
}

}  // namespace

BENCHMARK_CAPTURE(LoadState, qvp, "Big.qvp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadState, fxp, "Big.fxp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadState, vstpreset, "Big.vstpreset")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
