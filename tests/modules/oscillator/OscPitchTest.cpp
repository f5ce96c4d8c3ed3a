// The oscillator block's pitch through the real engine, measured from its first block.
#include <gtest/gtest.h>

#include <cmath>

#include "OscTestEngine.h"
#include "VoiceTestSupport.h"

namespace osc_pitch_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;

// Positive when the measured pitch is sharp; an octave is 1200. The limit of 1 cent used below is
// about 0.25 Hz at 440 Hz.
double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

TEST(OscPitch, DefaultPatchPlaysKey69At440HzOnTheLeftOnly) {
  for (const float rate : {44100.f, 48000.f, 96000.f}) {
    OscFixture f;
    f.start(rate);
    f.noteOn(69);
    f.render(std::int64_t(rate * 0.6f));
    // Skips the first 0.1 s, so the pitch is measured over the remaining 0.5 s or so.
    const auto from = std::size_t(rate * 0.1f);
    const double hz = trx_test::frequency(f.left, from, f.left.size(), rate);
    EXPECT_NEAR(cents(hz, 440.0), 0.0, 1.0) << rate << " Hz: " << hz;
    EXPECT_GT(trx_test::rms(f.left, 0, f.left.size()), 0.2) << rate;
    // Exactly zero, without a tolerance, so the faintest leak into the right channel fails.
    EXPECT_EQ(trx_test::peak(f.right, 0, f.right.size()), 0.0) << rate;
  }
}

}  // namespace

}  // namespace
}  // namespace osc_pitch_test_cpp
