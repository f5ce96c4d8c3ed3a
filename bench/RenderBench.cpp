// The render cost of the engine's block path for 64, 100 and 512-frame host blocks with 8
// sine test voices sounding (tests/engine/VoiceTestSupport.h), reported as CPU seconds per
// second of audio ("cost"), and the number of allocations made on the render thread; and the
// time of blocks whose MIDI intake is full.
//
// Allocations are counted by a replaced global operator new that counts only while a
// thread_local flag is set around the render call; the flag is never set elsewhere, so setup,
// the benchmark library and other threads are not counted. The count must stay 0.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_render
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_RealtimeLog.h"
#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace {

thread_local bool tCountAllocations = false;
std::atomic<std::int64_t> gRenderAllocations{0};

void* allocate(std::size_t size) {
  if (tCountAllocations) gRenderAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  if (tCountAllocations) gRenderAllocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = std::size_t(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// The engine logs while it starts; the benchmark measures the engine, not the terminal.
class DiscardingOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

// The voice engine of the tests rendered through the host entry (process) instead of chunk by
// chunk: MIDI chain linked, blocks of the host's size.
class RenderEngine : public trx_test::VoiceEngine {
 public:
  void startRendering() {
    start(48000.f);
    linkEventChains();
  }
};

std::int32_t soundingVoices(RenderEngine& engine) {
  std::int32_t sounding = 0;
  for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
    sounding += engine.voices()->voice(v).playing != 0 ? 1 : 0;
  return sounding;
}

void renderBlock(benchmark::State& state) {
  const auto frames = std::int32_t(state.range(0));
  constexpr double kRate = 48000.0;
  DiscardingOutput output;
  AM_STD::resetLogForTesting();
  AM_Platform::installDebugOutput(&output);
  {
    RenderEngine engine;
    engine.startRendering();
    engine.setVoiceParameter(AM_VoiceCircuitParameters::kVoices, 2.f);  // "many": 8 voices
    const auto n = std::size_t(frames);
    std::vector<float> left(n), right(n);
    AM_ProcessInfo* info = engine.info();
    info->blockFrames = frames;
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
    engine.process();
    for (std::int32_t v = 0; v < 8; ++v) engine.addMidiEvent(0, 0, float(48 + 3 * v), 100.f, 0);
    for (std::int32_t i = 0; i < 4; ++i) engine.process();
    if (soundingVoices(engine) != 8) state.SkipWithError("the 8 voices do not all sound");

    gRenderAllocations.store(0);
    for (auto _ : state) {
      tCountAllocations = true;
      engine.process();
      tCountAllocations = false;
      benchmark::DoNotOptimize(left[std::size_t(frames) - 1]);
    }
    if (soundingVoices(engine) != 8) state.SkipWithError("voices stopped while measuring");
    info->outputs[0] = info->outputs[1] = nullptr;

    const double audioSeconds = double(state.iterations()) * frames / kRate;
    // CPU seconds spent per second of audio (the inverse of the real-time factor).
    state.counters["cost"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = double(gRenderAllocations.load());
    state.counters["frames"] = double(frames);
  }
  AM_Platform::installDebugOutput(nullptr);
  AM_STD::resetLogForTesting();
}

// One 64-frame block whose intake is full: 3,072 note-ons of one key at one frame (the worst
// case of the duplicate-note scan) or of keys spread over a chord, and all their note-offs in the
// next block. The time of the pair of blocks on the render thread.
void fullIntake(benchmark::State& state) {
  const bool oneKey = state.range(0) == 0;
  DiscardingOutput output;
  AM_STD::resetLogForTesting();
  AM_Platform::installDebugOutput(&output);
  {
    RenderEngine engine;
    engine.startRendering();
    std::vector<float> left(64), right(64);
    AM_ProcessInfo* info = engine.info();
    info->blockFrames = 64;
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
    engine.process();
    for (auto _ : state) {
      state.PauseTiming();
      for (std::int32_t i = 0; i < AM_AudioMan::kMidiEventCapacity; ++i)
        engine.addMidiEvent(0, 0, float(oneKey ? 60 : 36 + i % 48), 100.f, 0);
      state.ResumeTiming();
      engine.process();
      state.PauseTiming();
      for (std::int32_t i = 0; i < AM_AudioMan::kMidiEventCapacity; ++i)
        engine.addMidiEvent(0, 0, float(oneKey ? 60 : 36 + i % 48), 0.f, 0);
      state.ResumeTiming();
      engine.process();
      AM_STD::RealtimeLog::shared().drain();
    }
    info->outputs[0] = info->outputs[1] = nullptr;
    state.SetLabel(oneKey ? "one key" : "48 keys");
  }
  AM_Platform::installDebugOutput(nullptr);
  AM_STD::resetLogForTesting();
}

}  // namespace

BENCHMARK(renderBlock)->Arg(64)->Arg(100)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullIntake)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
