// The modulation modules' cost per voice: the envelope, the LFO and the mapper each run for one
// voice over one second of audio at 48 kHz in 64-frame chunks (750 calls), by calling the
// module's procedure the way the voice circuit does ("cost": CPU seconds per second of audio
// and voice). A second entry per module renders the whole engine with 8 voices through the
// render entry, for the share the module adds to it. The mapper's tap-map rebuild (off the
// audio thread) is measured on its own.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench --target bench_modules && build/bench/bench/bench_modules
#include <benchmark/benchmark.h>

#include <functional>
#include <string_view>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_DenormalScope.h"
#include "AM_Lfo.h"
#include "AM_ModMapper.h"
#include "ModuleTestEngine.h"
#include "Vendrak_ADSR.h"

namespace {

constexpr float kRate = 48000.f;
constexpr std::int32_t kChunksPerSecond = 48000 / 64;
constexpr std::int32_t kVoices = 8;

// The engine logs while it starts; the benchmark measures the modules, not the terminal.
class DiscardingOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

void setCost(benchmark::State& state, double voiceSecondsPerIteration) {
  state.counters["cost"] =
      benchmark::Counter(double(state.iterations()) * voiceSecondsPerIteration,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

using Setup = std::function<void(trx_test::ModuleEngine&, AM_AudioObject*)>;

trx_test::ModuleEngine::Builder envelope() {
  return [](trx_test::ModuleEngine& e) -> AM_AudioObject* {
    auto* env = e.addVoiceModule(new Vendrak_ADSR(&e, "ENV1: Env1"));
    env->setAlwaysActive(true);
    return env;
  };
}
trx_test::ModuleEngine::Builder lfo() {
  return [](trx_test::ModuleEngine& e) -> AM_AudioObject* {
    auto* l = e.addVoiceModule(new AM_Lfo(&e, "LFO1: LFO1"));
    l->setProcedureMode(1);
    l->setAlwaysActive(true);
    l->setFadeCurve(1);
    l->setFadeTimeScale(2.5f);
    return l;
  };
}
trx_test::ModuleEngine::Builder mapper() {
  return [](trx_test::ModuleEngine& e) -> AM_AudioObject* {
    auto* m = e.addVoiceModule(new AM_ModMapper(&e, "MMap1: MMap1"));
    m->setAlwaysActive(true);
    m->allocateTapMaps();
    return m;
  };
}

// Settings that keep each module busy: the envelope in a slow rise with rate and level
// modulation, the LFO with swing and a fade, the mapper interpolating a moving source.
void envelopeSettings(trx_test::ModuleEngine& e, AM_AudioObject* m) {
  e.set(m, Vendrak_ADSR::kAttack, 100.f);
  e.set(m, Vendrak_ADSR::kRateMod, 50.f);
  e.set(m, Vendrak_ADSR::kRateModSource, float(e.getModSourceIndex("KeyFollow")));
  e.set(m, Vendrak_ADSR::kLevelMod, 30.f);
  e.set(m, Vendrak_ADSR::kLevelModSource, float(e.getModSourceIndex("Velocity")));
}
void lfoSettings(trx_test::ModuleEngine& e, AM_AudioObject* m) {
  e.set(m, AM_Lfo::kSwing, 50.f);
  e.set(m, AM_Lfo::kDelay, 100.f);
  e.set(m, AM_Lfo::kSync, -3.f);
}
void mapperSettings(trx_test::ModuleEngine& e, AM_AudioObject* m) {
  e.set(m, AM_ModMapper::kMode, AM_ModMapper::kMapSmooth);
  e.set(m, AM_ModMapper::kSource, float(e.getModSourceIndex("KeyFollow")));
}

struct Bench {
  trx_test::ModuleRig rig;
  explicit Bench(trx_test::ModuleEngine::Builder build, const Setup& setup) : rig(build) {
    rig.engine.start(kRate);
    setup(rig.engine, rig.engine.watched());
    for (std::int32_t v = 0; v < kVoices; ++v) rig.engine.noteOn(0, 48 + 5 * v);
    rig.engine.render(64 * 8);
  }
  // The voice circuit's entry for the module, moved to voice v.
  CircuitEntry entry(std::int32_t v) {
    AM_VoiceCircuit* circuit = rig.engine.voices();
    const CircuitProcessList* list = circuit->processList();
    for (std::int32_t i = 0; i < list->entryCount; ++i) {
      if (list->entries[i].module != rig.engine.watched()) continue;
      CircuitEntry e = copyEntryForRun(list->entries[i]);
      e.dataBlock = static_cast<std::uint8_t*>(e.dataBlock) +
                    std::int64_t(v) * circuit->parameters()->voiceStride;
      e.voice = v;
      return e;
    }
    return CircuitEntry{};
  }
};

void oneVoice(benchmark::State& state, trx_test::ModuleEngine::Builder build, Setup setup) {
  DiscardingOutput output;
  AM_Platform::installDebugOutput(&output);
  {
    Bench bench(std::move(build), setup);
    CircuitEntry entry = bench.entry(0);
    AM_ProcessInfo* info = bench.rig.engine.getProcessInfo();
    AM_STD::DenormalScope flush;
    for (auto _ : state) {
      for (std::int32_t chunk = 0; chunk < kChunksPerSecond; ++chunk) {
        std::int32_t offset = 0;
        std::int32_t count = 4;
        entry.procedure(&offset, &count, &entry, info);
        info->framePosition += 64;
      }
      benchmark::ClobberMemory();
    }
    setCost(state, 1.0);
  }
  AM_Platform::installDebugOutput(nullptr);
}

void engineWithVoices(benchmark::State& state, trx_test::ModuleEngine::Builder build, Setup setup) {
  DiscardingOutput output;
  AM_Platform::installDebugOutput(&output);
  {
    Bench bench(std::move(build), setup);
    for (auto _ : state) bench.rig.engine.render(48000);
    setCost(state, double(kVoices));
  }
  AM_Platform::installDebugOutput(nullptr);
}

void tapMapRebuild(benchmark::State& state) {
  DiscardingOutput output;
  AM_Platform::installDebugOutput(&output);
  {
    Bench bench(mapper(), mapperSettings);
    auto* m = static_cast<AM_ModMapper*>(bench.rig.engine.watched());
    for (auto _ : state) {
      m->randomizeSteps();
      benchmark::DoNotOptimize(m->rebuildTapMaps());
    }
  }
  AM_Platform::installDebugOutput(nullptr);
}

}  // namespace

BENCHMARK_CAPTURE(oneVoice, envelope, envelope(), envelopeSettings);
BENCHMARK_CAPTURE(oneVoice, lfo, lfo(), lfoSettings);
BENCHMARK_CAPTURE(oneVoice, mapper, mapper(), mapperSettings);
BENCHMARK_CAPTURE(engineWithVoices, envelope, envelope(), envelopeSettings);
BENCHMARK_CAPTURE(engineWithVoices, lfo, lfo(), lfoSettings);
BENCHMARK_CAPTURE(engineWithVoices, mapper, mapper(), mapperSettings);
BENCHMARK(tapMapRebuild);

BENCHMARK_MAIN();
