// The real FFT against a double-precision DFT and against signals whose split spectrum is known,
// at every order; round trips; and the refusal of orders and buffers it cannot serve.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "AM_FFT.h"
#include "UniformNoise.h"

namespace fft_test_cpp {
namespace {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kTolerance = 1e-5f;

// Entry `entry` of the split spectrum of x, by the DFT's definition in double precision.
double referenceEntry(const std::vector<float>& x, int entry) {
  const int n = int(x.size()), half = n / 2;
  const int bin = entry <= half ? entry : entry - half;
  double re = 0.0, im = 0.0;
  for (int i = 0; i < n; ++i) {
    const double angle = 2.0 * kPi * double((std::int64_t(bin) * i) % n) / n;
    re += x[i] * std::cos(angle);
    im -= x[i] * std::sin(angle);
  }
  re *= 2.0 / n;
  im *= 2.0 / n;
  if (entry == half) return -re;
  return entry < half ? re : -im;
}

TEST(FFT, ForwardMatchesADirectTransformAtEveryOrder) {
  AM_FFT fft;
  for (int order = AM_FFT::kMinOrder; order <= AM_FFT::kMaxOrder; ++order) {
    const int n = 1 << order, half = n / 2;
    const std::vector<float> x = trx_test::uniformNoise(n, unsigned(order));
    std::vector<float> spectrum(n);
    std::vector<float> input = x;
    ASSERT_TRUE(fft.forwardReal(order, input.data(), spectrum.data()));
    EXPECT_EQ(input, x) << "the input is kept when out is given";
    // The edges of both halves and a spread of bins between.
    std::vector<int> entries = {0, 1, 2, half - 1, half, half + 1, half + 2, n - 1};
    for (int e = 3; e < n; e += n / 29) entries.push_back(e);
    for (int e : entries)
      EXPECT_NEAR(spectrum[e], referenceEntry(x, e), kTolerance)
          << "order " << order << " entry " << e;
  }
}

// Sums of cosines with known amplitude and phase: A cos(2 pi k i / N + phi) puts A cos(phi)
// into entry k and -A sin(phi) into entry N/2 + k; everything else stays 0. A constant c gives
// 2c at DC and an alternating A, -A gives -2A at the Nyquist entry.
TEST(FFT, KnownSignalsLandInTheirEntriesAndComeBack) {
  struct Tone {
    int bin;  // -1: the last bin below Nyquist
    float amplitude, phase;
  };
  AM_FFT fft;
  for (int order = AM_FFT::kMinOrder; order <= AM_FFT::kMaxOrder; ++order) {
    const int n = 1 << order, half = n / 2;
    const Tone tones[] = {{1, 1.f, 0.f}, {37, 0.25f, -float(kPi / 2)}, {-1, 0.5f, 0.7f}};
    const float dc = 0.125f, nyquist = 0.375f;
    std::vector<float> signal(n), expected(n, 0.f);
    for (int i = 0; i < n; ++i) signal[i] = dc + (i % 2 ? -nyquist : nyquist);
    expected[0] = 2 * dc;
    expected[half] = -2 * nyquist;
    for (const Tone& t : tones) {
      const int k = t.bin < 0 ? half - 1 : t.bin;
      for (int i = 0; i < n; ++i)
        signal[i] += float(t.amplitude *
                           std::cos(2.0 * kPi * double(std::int64_t(k) * i % n) / n + t.phase));
      expected[k] = t.amplitude * std::cos(t.phase);
      expected[half + k] = -t.amplitude * std::sin(t.phase);
    }
    std::vector<float> spectrum(n), back(n);
    ASSERT_TRUE(fft.forwardReal(order, signal.data(), spectrum.data()));
    for (int e = 0; e < n; ++e)
      ASSERT_NEAR(spectrum[e], expected[e], kTolerance) << "order " << order << " entry " << e;
    ASSERT_TRUE(fft.inverseReal(order, spectrum.data(), back.data()));
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(back[i], signal[i], kTolerance) << "order " << order << " sample " << i;
  }
}

TEST(FFT, RoundTripsReturnTheInputInPlaceOrNot) {
  AM_FFT fft;
  for (int order = AM_FFT::kMinOrder; order <= AM_FFT::kMaxOrder; ++order) {
    const int n = 1 << order;
    const std::vector<float> x = trx_test::uniformNoise(n, 100u + unsigned(order));
    std::vector<float> spectrum(n), back(n);
    ASSERT_TRUE(fft.forwardReal(order, std::vector<float>(x).data(), spectrum.data()));
    ASSERT_TRUE(fft.inverseReal(order, spectrum.data(), back.data()));
    std::vector<float> inPlace = x;
    ASSERT_TRUE(fft.forwardReal(order, inPlace.data(), nullptr));
    EXPECT_EQ(inPlace, spectrum) << "order " << order;
    ASSERT_TRUE(fft.inverseReal(order, inPlace.data(), inPlace.data()));
    EXPECT_EQ(inPlace, back) << "order " << order;
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(back[i], x[i], kTolerance) << "order " << order << " sample " << i;
  }
}

// A refused call reads and writes nothing: the buffers are only 16 floats long, so a transform
// that ran anyway would show under AddressSanitizer, and their contents stay as they were.
TEST(FFT, OrdersOutsideEightToFourteenAndMissingInputAreRefused) {
  AM_FFT fft;
  std::vector<float> in(16, 3.f), out(16, 7.f);
  for (int order : {INT_MIN, -1, 0, 1, 7, 15, 16, 31, 32, INT_MAX}) {
    EXPECT_FALSE(fft.hasOrder(order)) << order;
    EXPECT_FALSE(fft.forwardReal(order, in.data(), out.data())) << order;
    EXPECT_FALSE(fft.inverseReal(order, in.data(), out.data())) << order;
    EXPECT_FALSE(fft.forwardReal(order, in.data(), nullptr)) << order;
  }
  EXPECT_FALSE(fft.forwardReal(8, nullptr, out.data()));
  EXPECT_FALSE(fft.inverseReal(8, nullptr, nullptr));
  EXPECT_EQ(in, std::vector<float>(16, 3.f));
  EXPECT_EQ(out, std::vector<float>(16, 7.f));
  for (int order = AM_FFT::kMinOrder; order <= AM_FFT::kMaxOrder; ++order)
    EXPECT_TRUE(fft.hasOrder(order)) << order;
}

}  // namespace

}  // namespace
}  // namespace fft_test_cpp
