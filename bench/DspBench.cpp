// The signal helpers' cost: one forward and one inverse real FFT per order (8 to 14, 256 to
// 16384 points), and the half-band resamplers per second of stereo audio at 48 kHz, run in
// 64-frame chunks as the modules call them ("cost": CPU seconds per second of audio).
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench --target bench_dsp && build/bench/bench/bench_dsp
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "AM_DenormalScope.h"
#include "AM_FFT.h"
#include "AM_Polyphase.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChunk = 64;

struct FreeFloats {
  void operator()(float* p) const { std::free(p); }
};
using Floats = std::unique_ptr<float, FreeFloats>;

// 16-byte aligned, filled with noise in -1..1.
Floats noise(std::size_t count) {
  Floats out(static_cast<float*>(std::aligned_alloc(16, (count * sizeof(float) + 15) / 16 * 16)));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-1.f, 1.f);
  for (std::size_t i = 0; i < count; ++i) out.get()[i] = dist(rng);
  return out;
}

void setCost(benchmark::State& state) {
  // One iteration is one second of audio, so the time per iteration is the cost.
  state.counters["cost"] = benchmark::Counter(
      double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void fftForwardInverse(benchmark::State& state) {
  const int order = int(state.range(0));
  const std::size_t n = std::size_t(1) << order;
  AM_FFT fft;
  Floats signal = noise(n), spectrum = noise(n);
  AM_STD::DenormalScope flush;
  for (auto _ : state) {
    fft.forwardReal(order, signal.get(), spectrum.get());
    fft.inverseReal(order, spectrum.get(), signal.get());
    benchmark::DoNotOptimize(signal.get()[n - 1]);
  }
  state.counters["points"] = double(n);
  state.SetItemsProcessed(state.iterations() * 2);  // transforms
}
BENCHMARK(fftForwardInverse)->DenseRange(AM_FFT::kMinOrder, AM_FFT::kMaxOrder);

void upsample2x(benchmark::State& state) {
  Floats left = noise(kRate), right = noise(kRate), out = noise(4 * kChunk);
  PolyphaseState upState{};
  AM_STD::DenormalScope flush;
  for (auto _ : state) {
    for (int at = 0; at < kRate; at += kChunk)
      polyphaseUpsample2x(out.get(), left.get() + at, right.get() + at, kChunk, &upState);
    benchmark::DoNotOptimize(out.get()[0]);
  }
  setCost(state);
}
BENCHMARK(upsample2x);

// The decimators overwrite their input, as in the modules, which render into the buffer anew
// before each call; here each chunk is decimated from the same buffer again.
void downsample2x(benchmark::State& state) {
  Floats high = noise(4 * kChunk), left = noise(kChunk), right = noise(kChunk);
  PolyphaseState downState{};
  AM_STD::DenormalScope flush;
  for (auto _ : state) {
    for (int at = 0; at < kRate; at += kChunk)
      polyphaseDownsample2x(left.get(), right.get(), high.get(), kChunk, &downState);
    benchmark::DoNotOptimize(left.get()[0]);
  }
  setCost(state);
}
BENCHMARK(downsample2x);

void downsample4x(benchmark::State& state) {
  Floats high = noise(8 * kChunk), left = noise(kChunk), right = noise(kChunk);
  PolyphaseState first{}, second{};
  AM_STD::DenormalScope flush;
  for (auto _ : state) {
    for (int at = 0; at < kRate; at += kChunk)
      polyphaseDownsample4x(left.get(), right.get(), high.get(), kChunk, &second, &first);
    benchmark::DoNotOptimize(left.get()[0]);
  }
  setCost(state);
}
BENCHMARK(downsample4x);

}  // namespace

BENCHMARK_MAIN();
