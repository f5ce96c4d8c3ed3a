// trommelux-osc-calibration: the calibration reference tables of the oscillator block's filter,
// measured on the filter itself. For each quality (2x and 4x oversampling) and reference rate
// (22050, 32000, 44100, 48000, 88200, 96000, 192000 Hz) and each pitch 42, 48, .. 126 it bisects
// the cutoff at which the filter, oscillating by itself at "Res" 100, rings at the pitch (220 Hz x
// 2^((p - 69) / 12)), and prints the rows in the form of kMeasuredCutoffs
// (Vendrak_OscCalibration.cpp). The values the instrument itself gives (42, 60, 96 and 126 at 2x,
// 44100 and 48000 Hz) are kept there as given; this program prints our measurement for every point,
// so that they can be compared.
//
// Usage: trommelux-osc-calibration [--help]   (takes a few seconds in a Release build)
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Vendrak_OscCalibration.h"
#include "Vendrak_OscFilter.h"

namespace {

constexpr int kFirstPitch = 42;
constexpr int kPoints = 15;
constexpr int kSteps = 24;  // bisection steps: 30 semitones / 2^24

// The cutoffs of four pitches at once (one per filter lane).
void measure(const float (&pitches)[4], float internalRate, float (&cutoffs)[4]) {
  float low[4], high[4];
  for (int j = 0; j < 4; ++j) {
    low[j] = pitches[j] - 20.f;
    high[j] = pitches[j] + 10.f;
  }
  for (int step = 0; step < kSteps; ++step) {
    float middle[4], hertz[4];
    for (int j = 0; j < 4; ++j) middle[j] = 0.5f * (low[j] + high[j]);
    VendrakOsc::measureSelfOscillation(middle, internalRate, hertz);
    for (int j = 0; j < 4; ++j) {
      const float target = 220.f * std::exp2((pitches[j] - 69.f) / 12.f);
      (hertz[j] < target ? low[j] : high[j]) = middle[j];
    }
  }
  // A pitch the filter cannot ring at (the coefficient is held at its largest angle below it, as
  // for 126 at 22050 Hz and 2x) gets the lowest cutoff of that largest coefficient: the search
  // ended at its upper bound, which says nothing.
  const float largest =
      69.f + 12.f * std::log2(VendrakOsc::kMaxAngle * internalRate / VendrakOsc::kCutoffScale);
  for (int j = 0; j < 4; ++j) {
    cutoffs[j] = 0.5f * (low[j] + high[j]);
    if (cutoffs[j] > pitches[j] + 9.f) cutoffs[j] = largest;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::printf("usage: %s\n", argv[0]);
    std::printf(
        "Prints the oscillator block's calibration reference tables, measured on its "
        "filter.\n");
    return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  for (int quality = 0; quality < 2; ++quality) {
    std::printf(
        "    {\n        // quality %d (%dx): 22050, 32000, 44100, 48000, 88200, 96000, 192000 Hz\n",
        quality, quality == 1 ? 4 : 2);
    for (int r = 0; r < VendrakOsc::kReferenceRateCount; ++r) {
      const float internalRate = VendrakOsc::kReferenceRates[r] * (quality == 1 ? 4.f : 2.f);
      float cutoffs[kPoints];
      for (int first = 0; first < kPoints; first += 4) {
        float pitches[4], measured[4];
        for (int j = 0; j < 4; ++j) {
          const int k = first + j < kPoints ? first + j : kPoints - 1;
          pitches[j] = float(kFirstPitch + 6 * k);
        }
        measure(pitches, internalRate, measured);
        for (int j = 0; j < 4 && first + j < kPoints; ++j) cutoffs[first + j] = measured[j];
      }
      std::printf("        {");
      for (int k = 0; k < kPoints; ++k)
        std::printf("%.4ff%s", double(cutoffs[k]), k + 1 < kPoints ? ", " : "},\n");
    }
    std::printf("    },\n");
  }
  return 0;
}
