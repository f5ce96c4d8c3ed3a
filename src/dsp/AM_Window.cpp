/*
 * Window shapes are computed as sums of cosines over x from 0 to 1, with the peak at 0.5. A table
 * of the named windows is run through a shape check during static initialisation, which samples
 * each one and tests its centre and its symmetry. A failure is logged and changes nothing else.
 */
#include "AM_Window.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "AM_DebugLog.h"

namespace AM_math {

namespace {

constexpr double kTwoPi = 6.283185307179586;

double cosineTerm(int k, double x) { return std::cos(kTwoPi * k * x); }

}  // namespace

// The signs alternate so that at x = 0.5, where odd cosines are -1 and even ones 1, the terms add
// up to the plain sum of the coefficients.
double cosineSumWindow(double x, double a0, double a1, double a2, double a3, double a4) {
  return a0 - a1 * cosineTerm(1, x) + a2 * cosineTerm(2, x) - a3 * cosineTerm(3, x) +
         a4 * cosineTerm(4, x);
}

double window_hann(double x) { return (1.0 - cosineTerm(1, x)) * 0.5; }

double window_hamming(double x) { return 0.54 - 0.46 * cosineTerm(1, x); }

double window_blackman(double x) { return 0.42 - 0.5 * cosineTerm(1, x) + 0.08 * cosineTerm(2, x); }

double window_nuttall(double x) {
  return cosineSumWindow(x, 0.355768, 0.487396, 0.144232, 0.012604, 0.0);
}

double window_blackmann_nuttall(double x) {
  return cosineSumWindow(x, 0.3635819, 0.4891775, 0.1365995, 0.0106411, 0.0);
}

double window_blackmann_harris(double x) {
  return cosineSumWindow(x, 0.35875, 0.48829, 0.14128, 0.01168, 0.0);
}

// The static is set on the first call, so it is ready even when the load-time check is that call.
double window_flatTop(double x) {
  // The coefficients sum to 4.636 at the centre; dividing by the computed centre value makes
  // the centre exactly 1 whatever the cosines round to.
  static const double centre = cosineSumWindow(0.5, 1.0, 1.93, 1.29, 0.388, 0.028);
  return cosineSumWindow(x, 1.0, 1.93, 1.29, 0.388, 0.028) / centre;
}

bool checkWindowShape(WindowFunction window) {
  if (!window) window = window_hann;
  constexpr int kPoints = 201;
  float w[kPoints];
  // Dividing by 200 puts index 100 exactly at x = 0.5 and pairs index i with 200 - i.
  for (int i = 0; i < kPoints; ++i) w[i] = float(window(double(i) / 200.0));
  // Written as a negated comparison so that NaN fails too. The tolerance admits 1 and the next
  // float below it, about 6e-8 away, but not the next above, about 1.2e-7 away.
  if (!(std::fabs(w[100] - 1.f) < 1e-7f)) {
    AM_STD::debugPrintf("Window center not 1, but %.10f instead", w[100]);
    return false;
  }
  for (int pos = 0; pos < 100; ++pos) {
    if (!(std::fabs(w[pos] - w[200 - pos]) < 1e-7f)) {
      AM_STD::debugPrintf("Window not symmetric - pos %d is %.7f vs %.7f", pos, w[pos],
                          w[200 - pos]);
      return false;
    }
  }
  return true;
}

// Stops at the first broken window, so later entries go unchecked; an empty table passes.
bool checkWindows(const NamedWindow* windows, int count) {
  for (int i = 0; i < count; ++i) {
    if (!checkWindowShape(windows[i].function)) {
      AM_STD::debugPrintf("ALERT: AM_math::%s window broken", windows[i].name);
      return false;
    }
  }
  return true;
}

bool checkWindowFunctionsAtLoad() {
  static const NamedWindow kWindows[] = {
      {"window_hann", window_hann},
      {"window_hamming", window_hamming},
      {"window_blackman", window_blackman},
      {"window_nuttall", window_nuttall},
      {"window_blackmann_nuttall", window_blackmann_nuttall},
      {"window_blackmann_harris", window_blackmann_harris},
      {"window_flatTop", window_flatTop},
  };
  return checkWindows(kWindows, int(std::size(kWindows)));
}

namespace {
// Runs with the library's static initialisers; the answer is only logged.
[[maybe_unused]] const bool gWindowsCheckedAtLoad = checkWindowFunctionsAtLoad();
}  // namespace

}  // namespace AM_math
