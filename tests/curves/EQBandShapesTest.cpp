// The EQ band shapes: the widths and heights of each shape in the three layouts (a table of the
// cases the views rely on), the mirrored high pass of each layout, the dispatch of a band type,
// and a random sweep (valid and hostile inputs) that never writes outside the curve nor makes
// the four-band layout log a point outside it for valid inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AM_EQBandShapes.h"
#include "LogCapture.h"

namespace eq_band_shapes_test_cpp {
namespace {

namespace {

using Layout = AM_EQBandShapes::Layout;

// A curve of L points at y 0 with a guard point on each side; the guards must stay untouched.
struct Curve {
  explicit Curve(std::int32_t count) : L(count), storage(std::size_t(count) + 2, AM_Point{0, 0}) {
    storage.front() = storage.back() = {-7.0f, -7.0f};
  }
  AM_Point* points() { return storage.data() + 1; }
  float y(std::int32_t i) const { return storage[std::size_t(i) + 1].y; }
  bool guardsKept() const {
    return storage.front().y == -7.0f && storage.back().y == -7.0f && storage.front().x == -7.0f &&
           storage.back().x == -7.0f;
  }
  // The first and last point a shape changed; -1 when none.
  std::pair<std::int32_t, std::int32_t> touched() const {
    std::int32_t first = -1, last = -1;
    for (std::int32_t i = 0; i < L; ++i)
      if (y(i) != 0.0f) {
        if (first < 0) first = i;
        last = i;
      }
    return {first, last};
  }
  std::int32_t L;
  std::vector<AM_Point> storage;
};

Curve shaped(Layout layout, std::int32_t L, std::int32_t type, float X, float G, float Q,
             float sx = 1.0f, float sy = 1.0f) {
  AM_EQBandShapes shapes(layout);
  shapes.setShapeScales(sx, sy);
  Curve c(L);
  shapes.addBand(c.points(), L, X, G, Q, type);
  EXPECT_TRUE(c.guardsKept());
  return c;
}

}  // namespace

TEST(EQBandShapes, EachShapeSpansAndReachesWhatTheViewsDrawWith) {
  struct Case {
    const char* what;
    Layout layout;
    std::int32_t L;
    std::int32_t type;
    float X, G, Q;
    std::int32_t first, last;  // the first and last point the shape changes (-1: none)
  } cases[] = {
      // Peak: trunc(0.5 L / w) points to each side (50 in the fixed views); the outermost point
      // of the left flank has t = 0 and stays.
      {"peak Q 0, fixed", Layout::kSixBand, 101, kEQPeak, 50, 20, 0, 1, 99},
      {"peak Q 100, fixed", Layout::kFourBand, 101, kEQPeak, 50, 20, 100, 44, 56},
      {"peak Q 0, generic", Layout::kGeneric, 101, kEQPeak, 50, 20, 0, 1, 99},
      {"peak Q 100, generic", Layout::kGeneric, 101, kEQPeak, 50, 20, 100, 44, 56},
      {"peak at 0: no left flank", Layout::kSixBand, 101, kEQPeak, 0, 20, 0, 0, 49},
      {"peak beyond the end: only the left flank", Layout::kSixBand, 101, kEQPeak, 130, 20, 0, 52,
       100},
      {"peak with G 0 changes nothing", Layout::kGeneric, 101, kEQPeak, 50, 0, 30, -1, -1},
      // Band pass at Q 100: 30 - 24 = 6 points to each side, the outer ones at 0.
      {"band pass Q 100, fixed", Layout::kSixBand, 101, kEQBandPass, 50, 0, 100, 45, 55},
      {"band pass Q 0, fixed", Layout::kFourBand, 101, kEQBandPass, 50, 0, 0, 21, 79},
      // Low shelf: plateau up to X - 5 - 15 k, then its transition of 80 k + 5 points.
      // Shelves at Q 100 (k = 1/6): a plateau to X - 7.5, then 18 points of transition.
      {"low shelf Q 100", Layout::kSixBand, 101, kEQLowShelf, 40, 10, 100, 0, 49},
      {"high shelf Q 100", Layout::kSixBand, 101, kEQHighShelf, 40, 10, 100, 30, 100},
      // Low pass: pass band from 0, then knee and slope to b = c - trunc(0.26 Q) + 30.
      {"low pass Q 0", Layout::kSixBand, 101, kEQLowPass, 50, 0, 0, 0, 79},
      {"low pass Q 100", Layout::kSixBand, 101, kEQLowPass, 50, 0, 100, 0, 53},
      {"unknown type", Layout::kGeneric, 101, 6, 50, 20, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Curve curve = shaped(c.layout, c.L, c.type, c.X, c.G, c.Q);
    const auto [first, last] = curve.touched();
    // The point where an easing starts at 0 may move by the sine polynomial's rounding.
    if (c.first > 0)
      EXPECT_TRUE(first == c.first || first == c.first - 1) << first;
    else
      EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST(EQBandShapes, HeightsAtTheCentreAndTheCutoffFollowGainQAndTheVerticalScale) {
  // A peak's centre moves by G x V (y grows downwards).
  EXPECT_NEAR(shaped(Layout::kSixBand, 101, kEQPeak, 30, 16, 40).y(30), -16.0f, 1e-3f);
  EXPECT_NEAR(shaped(Layout::kGeneric, 202, kEQPeak, 60, 16, 40, 2, 1.5f).y(60), -24.0f, 1e-3f);
  // The low pass: the pass band 48 + G above, the cutoff 6 below it at Q 0, 18 above at Q 100.
  for (float G : {0.0f, 12.0f}) {
    SCOPED_TRACE(G);
    const float pass = -(G + 48.0f);
    const Curve q0 = shaped(Layout::kFourBand, 101, kEQLowPass, 50, G, 0);
    EXPECT_FLOAT_EQ(q0.y(5), pass);
    EXPECT_FLOAT_EQ(q0.y(50), pass + 6.0f);
    const Curve q100 = shaped(Layout::kFourBand, 101, kEQLowPass, 50, G, 100);
    EXPECT_FLOAT_EQ(q100.y(50), pass - 18.0f);
    const Curve scaled = shaped(Layout::kGeneric, 101, kEQLowPass, 50, G, 100, 1, 2);
    EXPECT_FLOAT_EQ(scaled.y(50), 2.0f * (pass - 18.0f));
  }
  // A band pass peaks at its centre 48 + G + 24 q^2 above the baseline.
  EXPECT_FLOAT_EQ(shaped(Layout::kSixBand, 101, kEQBandPass, 50, 4, 50).y(50), -(52.0f + 6.0f));
  // A low shelf whose plateau would start left of 0 starts its transition at point 0, t = 1.
  const Curve shelf = shaped(Layout::kSixBand, 101, kEQLowShelf, 3, 10, 0);
  EXPECT_NEAR(shelf.y(0), -10.0f, 1e-3f);
  EXPECT_GT(shelf.y(1), -10.0f);
  // The generic view's widths follow its horizontal scale: twice as many points at sx 2.
  // (Q 100: trunc(0.5 L / 7) points, 7 at L 101 and 14 at L 202.)
  EXPECT_EQ(shaped(Layout::kGeneric, 101, kEQPeak, 50, 20, 100).touched().second, 50 + 6);
  EXPECT_EQ(shaped(Layout::kGeneric, 202, kEQPeak, 100, 20, 100, 2, 1).touched().second, 100 + 13);
}

TEST(EQBandShapes, TheHighPassMirrorsTheLowPassAsEachViewDoes) {
  // The low pass at X and the high pass at the mirrored position make the same curve backwards;
  // what differs is the point beyond the curve.
  const Curve low = shaped(Layout::kFourBand, 101, kEQLowPass, 30, 6, 40);
  const Curve four = shaped(Layout::kFourBand, 101, kEQHighPass, 70, 6, 40);
  for (std::int32_t k = 0; k < 101; ++k) EXPECT_FLOAT_EQ(four.y(100 - k), low.y(k)) << k;
  // The six-band view writes mirrored index k at 101 - k: k = 0 is not drawn, but the segment
  // steps on, so point 101 - k holds the low pass's point k.
  const Curve six = shaped(Layout::kSixBand, 101, kEQHighPass, 70, 6, 40);
  const Curve sixLow = shaped(Layout::kSixBand, 101, kEQLowPass, 30, 6, 40);
  for (std::int32_t k = 1; k < 101; ++k) EXPECT_FLOAT_EQ(six.y(101 - k), sixLow.y(k)) << k;
  // The generic view mirrors by trunc(L - X) at L - k.
  const Curve generic = shaped(Layout::kGeneric, 101, kEQHighPass, 70, 6, 0);
  const Curve genericLow = shaped(Layout::kGeneric, 101, kEQLowPass, 31, 6, 0);
  for (std::int32_t k = 1; k < 101; ++k) EXPECT_FLOAT_EQ(generic.y(101 - k), genericLow.y(k)) << k;
  // A cutoff at the end, where the slope starts at k = 0: the generic view skips that point
  // without a step, so the last point is the cutoff level (P - 18 at Q 100); the six-band view
  // has stepped on by then.
  EXPECT_FLOAT_EQ(shaped(Layout::kGeneric, 101, kEQHighPass, 101, 6, 100).y(100), -72.0f);
  EXPECT_GT(shaped(Layout::kSixBand, 101, kEQHighPass, 100, 6, 100).y(100), -72.0f + 1.0f);
}

TEST(EQBandShapes, RandomInputsNeverWriteOutsideTheCurve) {
  trx_test::LogCapture log;
  std::mt19937 random(72);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float hostile[] = {nan, inf, -inf, 1e30f, -1e30f, -16.7f, -1e-30f, 2e9f};
  struct Case {
    Layout layout;
    std::int32_t L;
    float sx, sy;
    bool validOnly;  // the four-band view's promise: valid inputs log nothing
  } cases[] = {
      {Layout::kFourBand, 101, 1, 1, true},   {Layout::kSixBand, 101, 1, 1, false},
      {Layout::kFourBand, 101, 1, 1, false},  {Layout::kGeneric, 101, 1, 1, false},
      {Layout::kGeneric, 202, 2, 2, false},   {Layout::kGeneric, 1, 0.01f, 0.1f, false},
      {Layout::kGeneric, 2, 0.02f, 3, false}, {Layout::kGeneric, 303, 3, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.layout)) + " L " + std::to_string(c.L) +
                 (c.validOnly ? " valid" : " hostile"));
    std::uniform_real_distribution<float> frequency(0.0f, 100.0f * c.sx), gain(-48.0f, 48.0f),
        q(0.0f, 100.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    AM_EQBandShapes shapes(c.layout);
    shapes.setShapeScales(c.sx, c.sy);
    for (int n = 0; n < 3000; ++n) {
      float X = frequency(random), G = gain(random), Q = q(random);
      if (!c.validOnly) {
        // Now and then one input (or all) from outside the ranges.
        if (pick(random) == 0) X = hostile[std::size_t(n) % std::size(hostile)];
        if (pick(random) == 0) Q = hostile[std::size_t(n / 3) % std::size(hostile)];
        if (pick(random) == 0) G = hostile[std::size_t(n / 7) % std::size(hostile)];
        if (pick(random) == 0) X = float(n % 3) * float(c.L);  // 0, L, 2L
      } else if (n % 50 == 0) {
        X = float((n / 50) % 2) * 100.0f;  // the ends of the range
        Q = float((n / 100) % 2) * 100.0f;
      }
      Curve curve(c.L);
      for (std::int32_t type = -1; type <= 6; ++type)
        shapes.addBand(curve.points(), c.L, X, G, Q, type);
      ASSERT_TRUE(curve.guardsKept()) << X << " " << G << " " << Q;
    }
  }
  EXPECT_FALSE(log.contains("SETPOINT OUT OF BOUNDS")) << log.text();
}

}  // namespace
}  // namespace eq_band_shapes_test_cpp
