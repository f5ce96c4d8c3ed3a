// The cost of one 64-frame chunk of the voice circuit with 1, 4 and the maximum of 8 sounding
// voices, each a sine test voice mixed by the simple voice mixer.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_voices
#include <benchmark/benchmark.h>

#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace {

void voiceChunk(benchmark::State& state) {
  const auto voices = std::int32_t(state.range(0));
  trx_test::VoiceEngine engine;
  engine.start(48000.f);
  engine.setVoiceParameter(AM_VoiceCircuitParameters::kVoices, 2.f);  // "many": 8 voices
  engine.renderChunks(1);
  for (std::int32_t v = 0; v < voices; ++v) engine.noteOn(64, 48 + 3 * v);
  engine.renderChunks(2);
  std::int32_t sounding = 0;
  for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
    sounding += engine.voices()->voice(v).playing != 0 ? 1 : 0;
  if (sounding != voices) state.SkipWithError("the voices do not all sound");
  for (auto _ : state) {
    engine.chunk(4);
    benchmark::DoNotOptimize(engine.channel(0)[63]);
    // The mixer adds into the outputs; keep them from growing.
    std::fill_n(engine.channel(0), 64, 0.f);
    std::fill_n(engine.channel(1), 64, 0.f);
  }
  state.SetItemsProcessed(state.iterations() * 64);
  state.counters["voices"] = double(voices);
}

}  // namespace

BENCHMARK(voiceChunk)->Arg(1)->Arg(4)->Arg(AM_VoiceCircuit::kMaxVoices);
