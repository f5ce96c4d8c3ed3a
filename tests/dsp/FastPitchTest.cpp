/*
 * Checks the two fast pitch conversions at fixed points, then sweeps each upward to show that it
 * does not fall and stays near the exact curve. The two are not inverses: 440 Hz gives note 69,
 * but note 69 gives 110 Hz, so each is held to its own reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AM_FastPitch.h"

namespace fast_pitch_test_cpp {
namespace {

TEST(FastPitch, KnownPitchesConvertAsStated) {
  // Zero, negative and NaN inputs share the result of a logarithm of 0: 69 - 12 * 8.7861328 =
  // -36.43359375, where log2(440) is about 8.7814.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Exact where the approximation lands on powers of two; otherwise within the tolerance.
  const struct {
    const char* what;
    float (*convert)(float);
    float in, out, tolerance;
  } cases[] = {
      {"440 Hz", frequencyToNoteFast, 440.f, 69.f, 0.f},
      {"880 Hz", frequencyToNoteFast, 880.f, 81.f, 0.f},
      {"220 Hz", frequencyToNoteFast, 220.f, 57.f, 0.f},
      {"0 Hz", frequencyToNoteFast, 0.f, -36.43359375f, 0.f},
      {"-5 Hz", frequencyToNoteFast, -5.f, -36.43359375f, 0.f},
      {"NaN Hz", frequencyToNoteFast, nan, -36.43359375f, 0.f},
      {"note 69", noteToFrequencyFast, 69.f, 110.f, 0.f},
      {"note 81", noteToFrequencyFast, 81.f, 220.00003f, 2e-5f},
      {"note 57", noteToFrequencyFast, 57.f, 55.0000076f, 4e-6f},
      {"note 75", noteToFrequencyFast, 75.f, 110.f * std::sqrt(2.f),
       1e-4f * 110.f * std::sqrt(2.f)},
  };
  for (const auto& c : cases) {
    const float got = c.convert(c.in);
    if (c.tolerance == 0.f)
      EXPECT_EQ(got, c.out) << c.what;
    else
      EXPECT_NEAR(got, c.out, c.tolerance) << c.what;
  }
}

TEST(FastPitch, BothRiseOverASweepAndStayNearTheExactCurves) {
  float previous = frequencyToNoteFast(1.f);
  float worstNote = 0.f;
  for (float f = 1.f; f < 30000.f; f *= 1.0005f) {
    const float note = frequencyToNoteFast(f);
    ASSERT_GE(note, previous) << f;
    previous = note;
    // The bound below is 12 semitones times the summed octave errors: 12 * (0.01 + 0.005) = 0.18.
    worstNote = std::max(worstNote, std::fabs(note - (69.f + 12.f * std::log2(f / 440.f))));
  }
  // Semitones: the parabola errs by up to 0.01 octaves, and 440 Hz itself by 0.005.
  EXPECT_LT(worstNote, 0.18f);
  previous = noteToFrequencyFast(-40.f);
  float worstRatio = 0.f;
  for (float n = -40.f; n < 200.f; n += 0.01f) {
    const float hz = noteToFrequencyFast(n);
    ASSERT_GE(hz, previous) << n;
    previous = hz;
    // Computed from the n actually passed, so rounding gathered by the repeated 0.01 steps does
    // not count as error. The error is relative because the sweep runs from about 0.2 Hz to over
    // 200 kHz.
    const double exact = 110.0 * std::exp2((double(n) - 69.0) / 12.0);
    worstRatio = std::max(worstRatio, float(std::fabs(hz / exact - 1.0)));
  }
  EXPECT_LT(worstRatio, 1.6e-4f);
}

}  // namespace
}  // namespace fast_pitch_test_cpp
