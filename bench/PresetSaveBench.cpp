// Saving a preset from the list of a real editor on a real preset library, the state as large as
// the argument (64 KiB: a usual preset; 1 MiB: one with samples or long scripts):
//
//   SaveWithBackup      "Backup + Save" over the existing preset: the ".bak" copy (every third
//                       save drops both copies first), the state written through a temporary
//                       file and renamed into place, the library row read again
//   SaveSilently        the saver's overwrite without a question: the test write, the state, the
//                       library row
//
// The file and the library live on the temporary folder's file system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AM_PresetDatabaseImpl.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"

namespace fs = std::filesystem;

namespace {

class StateInterface : public view_test::TestInterface {
 public:
  using view_test::TestInterface::TestInterface;
  std::string getStateInfo(const char*) override { return state; }
  std::string state;
};

struct Fixture : BenchPresetList<StateInterface> {
  Fixture()
      : BenchPresetList(
            "trx-save-bench",
            {.product = "TrxSaveBench", .module = "PCore", .build = [](auto& p, std::int32_t m) {
               p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
               p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
               p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
             }}) {
    attachList();
  }
  void prepare(std::size_t bytes) {
    editor.viewInterface.state = "#AM=Trommelux\n#cm=main\n" + std::string(bytes, 'x') + "\n";
    if (!fs::exists(root / "Local" / "Pad.qvp") && !list->savePreset("Pad", true, false, local))
      throw std::runtime_error("the first save failed");
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void SaveWithBackup(benchmark::State& state) {
  Fixture& f = fixture();
  f.prepare(std::size_t(state.range(0)));
  for (auto _ : state) {
    f.dialogs.queueButton(0);  // "Backup + Save"
    if (!f.list->savePreset("Pad", false, false, f.local)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void SaveSilently(benchmark::State& state) {
  Fixture& f = fixture();
  f.prepare(std::size_t(state.range(0)));
  for (auto _ : state)
    if (!f.list->savePreset("Pad", true, false, f.local)) state.SkipWithError("save failed");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(SaveWithBackup)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveSilently)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
