// One control period of a circuit of 16 trivial modules: the control tick that rebuilds the run
// lists and the chunks of 64 frames that cover sample rate / 16 frames (3000 at 48 kHz).
// Argument 0: the modules are called directly; 1: they are in use, so every run goes through
// the parameter copy of runModule.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_circuit
#include <benchmark/benchmark.h>

#include <optional>

#include "AM_CircuitObject.h"
#include "AM_Format.h"
#include "CircuitTestSupport.h"

namespace {

constexpr std::int32_t kModules = 16;
constexpr float kSampleRate = 48000.f;
constexpr std::int32_t kPeriodFrames = std::int32_t(kSampleRate) / 16;
constexpr std::int32_t kChunks = (kPeriodFrames + 63) / 64;

// Scales its channel by its "Gain" parameter, four lanes at a time.
class GainModule : public AM_AudioObject {
 public:
  struct Params {
    alignas(16) float gain;
  };

  GainModule(AM_AudioMan* engine, const char* name) : AM_AudioObject(engine, name) {
    mParameterCount = 1;
  }
  std::int32_t getDataBlockSize() override { return 16; }
  std::int32_t getParameterStructSize() override { return sizeof(Params); }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t k) override {
    if (k != 0) return std::nullopt;
    ParameterInfo rec;
    makeParameterInfo(rec, "Gain", "Gain", k_float, 0.f, 2.f, 0.999f, "");
    return rec;
  }
  void* getParameterPointer(std::int32_t k) override {
    return k == 0 && mParameterStruct ? &static_cast<Params*>(mParameterStruct)->gain : nullptr;
  }
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override { return &procedure; }

 private:
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info) {
    const float gain = static_cast<const Params*>(entry->parameterBlock)->gain;
    float* io = info->channelBuffers + entry->outputChannel * 64 + 16 * *offset;
    for (std::int32_t k = 0; k < 16 * *count; k += 4) {
      io[k] *= gain;
      io[k + 1] *= gain;
      io[k + 2] *= gain;
      io[k + 3] *= gain;
    }
  }
};

void circuitControlPeriod(benchmark::State& state) {
  const bool inUse = state.range(0) != 0;
  trx_test::CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  for (std::int32_t i = 0; i < kModules; ++i) {
    char name[32];
    AM_STD::sprintf(name, "G%d: Gain", i);
    auto* module = engine.add(new GainModule(&engine, name), circuit);
    if (inUse) module->changeModulationCount(true);
  }
  engine.engage(kSampleRate);
  for (auto _ : state) {
    engine.tick();
    for (std::int32_t c = 0; c < kChunks; ++c) engine.chunk();
    benchmark::DoNotOptimize(engine.channel(0)[0]);
  }
  state.SetItemsProcessed(state.iterations() * kChunks * 64);
}

}  // namespace

BENCHMARK(circuitControlPeriod)->Arg(0)->Arg(1);
