// The signal helpers' cost: one forward and one inverse real FFT per order (8 to 14, 256 to
// 16384 points), and the half-band resamplers per second of stereo audio at 48 kHz, run in
// 64-frame chunks as the modules call them ("cost": CPU seconds per second of audio); the fast
// pitch conversions against the exact ones through the maths library, per call over notes 0..127
// ("per_call": seconds per conversion; "max_error_cents": the largest difference from the exact
// pitch over those notes).
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench --target bench_dsp && build/bench/bench/bench_dsp
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "AM_DenormalScope.h"
#include "AM_FFT.h"
#include "AM_FastPitch.h"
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

// --- pitch conversion ---------------------------------------------------------------------------

constexpr int kNotes = 128;

float exactNoteToFrequency(float note) { return 110.f * std::exp2((note - 69.f) / 12.f); }
float exactFrequencyToNote(float hz) { return 69.f + 12.f * std::log2(hz / 440.f); }

// The largest difference in cents over notes 0..127: of the frequency a note gives (against the
// exact 110 Hz scale), or of the note a frequency of the 440 Hz scale gives.
double noteToFrequencyError(float (*convert)(float)) {
  double worst = 0;
  for (int n = 0; n < kNotes; ++n)
    worst = std::max(worst, std::fabs(1200.0 * std::log2(double(convert(float(n))) /
                                                         (110.0 * std::exp2((n - 69) / 12.0)))));
  return worst;
}
double frequencyToNoteError(float (*convert)(float)) {
  double worst = 0;
  for (int n = 0; n < kNotes; ++n)
    worst = std::max(
        worst, 100.0 * std::fabs(double(convert(float(440.0 * std::exp2((n - 69) / 12.0)))) - n));
  return worst;
}

// One iteration converts notes 0..127 (or their frequencies), each depending on nothing but its
// input, as an oscillator bank's voices do.
void pitchConversion(benchmark::State& state, float (*convert)(float), bool fromNotes) {
  float in[kNotes], out[kNotes];
  for (int n = 0; n < kNotes; ++n)
    in[n] = fromNotes ? float(n) + 0.37f : float(440.0 * std::exp2((n + 0.37 - 69) / 12.0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(in);
    for (int n = 0; n < kNotes; ++n) out[n] = convert(in[n]);
    benchmark::DoNotOptimize(out);
  }
  state.counters["per_call"] =
      benchmark::Counter(double(state.iterations()) * kNotes,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["max_error_cents"] =
      fromNotes ? noteToFrequencyError(convert) : frequencyToNoteError(convert);
}
BENCHMARK_CAPTURE(pitchConversion, noteToFrequencyFast, noteToFrequencyFast, true);
BENCHMARK_CAPTURE(pitchConversion, exp2, exactNoteToFrequency, true);
BENCHMARK_CAPTURE(pitchConversion, frequencyToNoteFast, frequencyToNoteFast, false);
BENCHMARK_CAPTURE(pitchConversion, log2, exactFrequencyToNote, false);

}  // namespace

BENCHMARK_MAIN();
