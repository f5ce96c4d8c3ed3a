#pragma once
// Window functions for spectral work, each a function of the position x in [0, 1] (0 and 1 the
// ends, 0.5 the centre, where every window is 1), computed in double precision:
//
//   double w = AM_math::window_blackmann_harris(double(i) / (n - 1));
//
// Every window is checked once when the library is loaded (checkWindowFunctionsAtLoad runs
// from a static initialiser of this file): a window that is not 1 at its centre or not
// symmetric is reported in the log as "ALERT: AM_math::<name> window broken"; nothing else
// changes. Thread: [any]; nothing here allocates, locks (after the first flat-top call) or logs
// except the checks.
namespace AM_math {

using WindowFunction = double (*)(double x);

double window_hann(double x);
double window_hamming(double x);
double window_blackman(double x);
double window_nuttall(double x);
double window_blackmann_nuttall(double x);
double window_blackmann_harris(double x);
double window_flatTop(double x);  // normalised to 1 at the centre

// a0 - a1 cos(2 pi x) + a2 cos(4 pi x) - a3 cos(6 pi x) + a4 cos(8 pi x)
double cosineSumWindow(double x, double a0, double a1, double a2, double a3, double a4);

// Samples the window (null: Hann) at x = i / 200, i = 0..200, as floats. False, logged, when
// the centre differs from 1 by 1e-7 or more ("Window center not 1, but %.10f instead") or a
// value differs from its mirror by 1e-7 or more ("Window not symmetric - pos %d is %.7f vs
// %.7f"; the first such position).
bool checkWindowShape(WindowFunction window);

struct NamedWindow {
  const char* name;  // "window_hann"
  WindowFunction function;
};

// Checks the windows in order and stops at the first that fails, logging
// "ALERT: AM_math::<name> window broken". True when all pass.
bool checkWindows(const NamedWindow* windows, int count);

// The seven windows above, Hann to flat top, through checkWindows.
bool checkWindowFunctionsAtLoad();

}  // namespace AM_math
