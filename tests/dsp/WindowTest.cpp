// The seven windows at points where their cosine sums reduce to hand-checked numbers, their
// shape check, and the load-time check's report of a broken window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AM_Window.h"
#include "LogCapture.h"

namespace window_test_cpp {
namespace {

namespace {

using AM_math::WindowFunction;

// At x = 0 every cosine is 1 (a0 - a1 + a2 - a3 + a4); at x = 1/4 they are 0, -1, 0, 1
// (a0 - a2 + a4); at x = 1/6 they are 1/2, -1/2, -1, -1/2 (a0 - a1/2 - a2/2 + a3 - a4/2).
TEST(Window, ValuesAtTheEndQuarterAndSixthFollowTheCoefficients) {
  struct Case {
    const char* name;
    WindowFunction window;
    double atEnd, atQuarter, atSixth;
  } cases[] = {
      {"hann", AM_math::window_hann, 0.0, 0.5, 0.25},
      {"hamming", AM_math::window_hamming, 0.08, 0.54, 0.31},
      {"blackman", AM_math::window_blackman, 0.0, 0.34, 0.13},
      {"nuttall", AM_math::window_nuttall, 0.0, 0.211536, 0.052558},
      {"blackman-nuttall", AM_math::window_blackmann_nuttall, 0.0003628, 0.2269824, 0.0613345},
      {"blackman-harris", AM_math::window_blackmann_harris, 0.00006, 0.21747, 0.055645},
      {"flat top", AM_math::window_flatTop, 0.0, -0.262 / 4.636, -0.236 / 4.636},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.window(0.0), c.atEnd, 1e-9) << c.name;
    EXPECT_NEAR(c.window(1.0), c.atEnd, 1e-9) << c.name;
    EXPECT_NEAR(c.window(0.25), c.atQuarter, 1e-9) << c.name;
    EXPECT_NEAR(c.window(1.0 / 6.0), c.atSixth, 1e-9) << c.name;
    EXPECT_NEAR(c.window(0.5), 1.0, 1e-12) << c.name;
  }
  EXPECT_NEAR(AM_math::cosineSumWindow(0.5, 1.0, 1.93, 1.29, 0.388, 0.028), 4.636, 1e-12);
}

TEST(Window, EveryWindowPassesTheShapeCheckSilently) {
  trx_test::LogCapture log;
  EXPECT_TRUE(AM_math::checkWindowFunctionsAtLoad());
  EXPECT_TRUE(AM_math::checkWindowShape(nullptr));  // null stands for Hann
  EXPECT_EQ(log.text(), "");
}

TEST(Window, TheShapeCheckReportsAWrongCentreOrTheFirstAsymmetry) {
  struct Case {
    WindowFunction window;
    const char* message;
  } cases[] = {
      {[](double x) { return x; }, "Window center not 1, but 0.5000000000 instead\n"},
      // (The formatter also reports the NaN it prints.)
      {[](double x) { return std::nan("") + x; }, "Window center not 1, but NaN instead\n"},
      {[](double x) { return 1.5 - x; },
       "Window not symmetric - pos 0 is 1.5000000 vs 0.5000000\n"},
      // Symmetric but for one sample near the centre.
      {[](double x) { return std::fabs(x - 0.49) < 1e-9 ? 0.25 : 1.0; },
       "Window not symmetric - pos 98 is 0.2500000 vs 1.0000000\n"},
  };
  for (const Case& c : cases) {
    trx_test::LogCapture log;
    EXPECT_FALSE(AM_math::checkWindowShape(c.window)) << c.message;
    const std::string text = log.text();
    EXPECT_TRUE(text.ends_with(c.message)) << text;
    EXPECT_EQ(text.find("Window"), text.rfind("Window")) << "one report: " << text;
  }
}

TEST(Window, TheLoadCheckNamesTheFirstBrokenWindowAndStops) {
  const AM_math::NamedWindow windows[] = {
      {"window_hann", AM_math::window_hann},
      {"window_lopsided", [](double x) { return 1.5 - x; }},
      {"window_flat", [](double) { return 0.5; }},
  };
  trx_test::LogCapture log;
  EXPECT_FALSE(AM_math::checkWindows(windows, 3));
  EXPECT_EQ(log.text(),
            "Window not symmetric - pos 0 is 1.5000000 vs 0.5000000\n"
            "ALERT: AM_math::window_lopsided window broken\n");
}

}  // namespace

}  // namespace
}  // namespace window_test_cpp
