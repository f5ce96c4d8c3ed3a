/*
 * Computes the feedback high-pass coefficient and finds by simulation where four ladder lanes
 * ring. The measurement turns cutoffs into coefficients, lets the lanes settle on noise, then
 * times rising zero crossings in a second stretch of the same run. Ladder state and noise seed are
 * local, so each call starts afresh.
 */
#include "Vendrak_OscFilter.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "AM_DenormalScope.h"

namespace VendrakOsc {

float feedbackHighPassCoefficient(std::int32_t filterHighPass, float internalRate) {
  const float corner = filterHighPass == 0 ? 20.f : (filterHighPass == 1 ? 35.f : 50.f);
  const float rate = internalRate > 1.f ? internalRate : 1.f;
  return 1.f / (1.f + std::tan(std::numbers::pi_v<float> * corner / rate));
}

void measureSelfOscillation(const float (&cutoffs)[4], float internalRate, float (&hertz)[4],
                            std::int32_t cycles) {
  for (float& h : hertz) h = 0.f;
  // Written negated so that a NaN rate also leaves here, with the zeros already stored.
  if (!(internalRate > 1000.f)) return;
  // As on the audio thread: a lane far below its ringing starts from denormal levels.
  AM_STD::DenormalScope flush;
  const float scale = kCutoffScale / internalRate;
  alignas(16) float coefficients[4];
  float slowest = internalRate;
  for (std::int32_t j = 0; j < 4; ++j) {
    coefficients[j] = cutoffCoefficient(cutoffs[j], scale);
    // Inverts g = tan(pi f / rate) to get the lane's nominal frequency back.
    const float nominal = internalRate * std::atan(coefficients[j]) / std::numbers::pi_v<float>;
    if (nominal < slowest) slowest = nominal;
  }
  // The settling time and the counting window both cover the slowest lane's cycles (its ringing
  // frequency lies near the nominal one; the window is generous).
  const double periodSamples = double(internalRate) / double(slowest > 5.f ? slowest : 5.f);
  const auto settle = std::int64_t(periodSamples * 40.0) + 4096;
  // The 5 Hz floor above bounds the period: at 48000 Hz it is at most 9600 samples, so settling
  // takes at most 388096.
  const auto window = std::int64_t(periodSamples * double(cycles < 4 ? 4 : cycles) * 1.5);

  LadderState state{};
  LadderOutputs out;
  const AM_Vec4 g = AM_Vec4::load(coefficients);
  const AM_Vec4 k(2.f);
  const AM_Vec4 highPass(feedbackHighPassCoefficient(2, internalRate));
  std::uint32_t noiseState = 0x2545F491u;
  double first[4] = {-1.0, -1.0, -1.0, -1.0};
  double last[4] = {0.0, 0.0, 0.0, 0.0};
  std::int32_t crossings[4] = {0, 0, 0, 0};
  float previous[4] = {0.f, 0.f, 0.f, 0.f};
  for (std::int64_t n = 0; n < settle + window; ++n) {
    noiseState = noiseState * 1645983751u - 483207709u;
    // Random mantissa bits under a fixed exponent give a float in 2 .. 4; subtracting 3 below
    // centres it on zero.
    const std::uint32_t bits = (noiseState & 0x7fffffu) | 0x40000000u;
    const float white = std::bit_cast<float>(bits);
    ladderStep(state, g, k, AM_Vec4(0.f), AM_Vec4(white - 3.f), highPass, AM_Vec4(1.f), out);
    if (n < settle) {
      // Keeps the last settling sample, so the window's first sample has a predecessor to compare
      // with.
      for (std::int32_t j = 0; j < 4; ++j) previous[j] = out.lowpass[j];
      continue;
    }
    for (std::int32_t j = 0; j < 4; ++j) {
      const float now = out.lowpass[j];
      if (previous[j] < 0.f && now >= 0.f) {
        // Interpolates between samples: -0.1 at 99 and 0.3 at 100 cross at 99.25.
        const double at = double(n - 1) + double(-previous[j]) / double(now - previous[j]);
        if (first[j] < 0.0) first[j] = at;
        last[j] = at;
        ++crossings[j];
      }
      previous[j] = now;
    }
  }
  // N crossings span N - 1 periods: 61 crossings over 4800 samples at 48000 Hz give 600 Hz. Fewer
  // than three leave 0.
  for (std::int32_t j = 0; j < 4; ++j)
    if (crossings[j] >= 3 && last[j] > first[j])
      hertz[j] = float(double(internalRate) * double(crossings[j] - 1) / (last[j] - first[j]));
}

}  // namespace VendrakOsc
