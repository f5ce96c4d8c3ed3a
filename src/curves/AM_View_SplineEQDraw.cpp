// The spline EQ's filters, curves and drawing.
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_FastPitch.h"
#include "AM_Graphic.h"
#include "AM_View_SplineEQ.h"

namespace {

// a / b, or 0 where b is 0 (a repeated knot, a zero pivot).
double splineRatio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// e of the Q mapping: ln 0.5 / ln((4 - 0.1) / (12 - 0.1)), so that 50 % gives Q 4.
const double kSplineQExponent = std::log(0.5) / std::log((4.0 - 0.1) / (12.0 - 0.1));

// Below this a magnitude counts as -240 dB (no band reaches it; it keeps the logarithm finite).
constexpr double kSplineSilence = 1e-12;

}  // namespace

namespace AM_SplineEq {

// The pole at 1.570797 takes the place of the tangent's own at pi / 2. The largest argument
// bandFilter passes is pi 20000 / 48000, about 1.309, so the division stays clear of it.
double rationalTan(double c) {
  return 0.7197523 * c * (c + 3.4828176) * (c - 3.1587996) * (c - 16.588167) /
         ((c + 1.5766186) * (c + 9.960001) * (c - 1.570797) * (c - 5.3251066));
}

// A state variable filter written out as a biquad: g sets the corner, k the damping, and m0, m1
// and m2 weigh the input, the band-pass and the low-pass. The magnitude is m0 + m2 at DC and m0 at
// half the sample rate. With gain 0, m1 and m2 vanish and m0 is 1, so out.b equals out.a and the
// curve is flat at any Q.
SplineEqBiquad bandFilter(const SplineEqBand& band) {
  const double f = held(band.frequency, kMinFrequency, kMaxFrequency);
  const double gain = held(band.gain, kMinGain, kMaxGain);
  const double q = held(band.q, kMinQ, kMaxQ);
  double g = rationalTan(std::numbers::pi * f / kSampleRate);
  // The square root of the linear gain, so a * a is the whole of it: +12 dB gives a = 1.995 and a
  // * a = 3.98.
  const double a = std::pow(10.0, gain / 40.0);
  double k, m0, m1, m2;
  if (band.type == SplineEqBand::kLowShelf || band.type == SplineEqBand::kHighShelf) {
    // The shelves use a narrower Q range: 0.1 .. 2 over the band's 0.1 .. 12.
    k = 1.0 / ((q - 0.1) * 1.9 / 11.9 + 0.1);
    if (band.type == SplineEqBand::kLowShelf) {
      // Shifting the corner by the root of a puts half the decibels at the band's own frequency: a
      // +12 dB shelf passes it at +6 dB. The high shelf needs the opposite shift.
      g /= std::sqrt(a);
      m0 = 1.0;
      m1 = (a - 1.0) * k;
      m2 = a * a - 1.0;
    } else {
      g *= std::sqrt(a);
      m0 = a * a;
      m1 = (1.0 - a) * k * a;
      m2 = 1.0 - a * a;
    }
  } else {
    // The numerator's damping comes out as a / q against 1 / (a q) below it, so a cut mirrors the
    // boost of the same size exactly.
    k = 1.0 / (a * q);
    m0 = 1.0;
    m1 = (a * a - 1.0) * k;
    m2 = 0.0;
  }
  const double g2 = g * g;
  SplineEqBiquad out;
  out.b[0] = m0 * (1.0 + k * g + g2) + m1 * g + m2 * g2;
  out.b[1] = 2.0 * m0 * (g2 - 1.0) + 2.0 * m2 * g2;
  out.b[2] = m0 * (1.0 - k * g + g2) - m1 * g + m2 * g2;
  out.a[0] = 1.0 + k * g + g2;
  out.a[1] = 2.0 * (g2 - 1.0);
  out.a[2] = 1.0 - k * g + g2;
  return out;
}

double magnitude(const SplineEqBiquad& filter, double omega) {
  const std::complex<double> z1 = std::polar(1.0, -omega), z2 = z1 * z1;
  const std::complex<double> numerator = filter.b[0] + filter.b[1] * z1 + filter.b[2] * z2;
  const std::complex<double> denominator = filter.a[0] + filter.a[1] * z1 + filter.a[2] * z2;
  // A zero denominator gives 0, which the caller raises to its floor, instead of an infinity that
  // would spread through the spline.
  return std::abs(denominator) > 0.0 ? std::abs(numerator) / std::abs(denominator) : 0.0;
}

// The power 1 / e is about 1.61: 25 gives 0.1 + 11.9 * 0.107, about Q 1.38.
float qFromPercent(float percent) {
  const double p = held(percent, 0.0, 100.0);
  return float(0.1 + 11.9 * std::pow(p / 100.0, 1.0 / kSplineQExponent));
}

float percentFromQ(float q) {
  // Holding the base at 0 or above matters, as a negative one with this fractional exponent would
  // give NaN. Q 1 gives about 20.1.
  return float(100.0 * std::pow(held((double(q) - 0.1) / 11.9, 0.0, 1.0), kSplineQExponent));
}

// The result is not limited here; bandFilter holds the frequency to its range when it makes the
// filter.
float frequencyFromPortValue(float value) { return noteToFrequencyFast(value + 57.0f); }

void naturalSpline(const std::vector<AM_Point>& knots, std::vector<AM_Point>& out,
                   SplineScratch& scratch) {
  out.clear();
  const std::size_t n = knots.size();
  if (n < 3 || !std::isfinite(knots.front().x) || !std::isfinite(knots.back().x)) return;
  const auto x = [&](std::size_t i) { return double(knots[i].x); };
  const auto y = [&](std::size_t i) { return double(knots[i].y); };
  std::vector<double>& second = scratch.secondDerivative;
  std::vector<double>& carry = scratch.carry;
  // This array serves twice: on the way down it holds the factor of the next unknown, on the way
  // back up the second derivatives themselves. The zeros at both ends are the natural end
  // condition.
  second.assign(n, 0.0);
  carry.assign(n, 0.0);
  // The tridiagonal system of the second derivatives, 0 at both ends, eliminated downwards.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // For the knots (0,0), (1,1), (2,0): sigma is 0.5, the pivot 2, the bend -2 and the carry 6 *
    // (-2 / 2) / 2 = -3, which is the middle second derivative.
    const double span = x(i + 1) - x(i - 1);
    const double sigma = splineRatio(x(i) - x(i - 1), span);
    const double pivot = sigma * second[i - 1] + 2.0;
    second[i] = splineRatio(sigma - 1.0, pivot);
    const double bend = splineRatio(y(i + 1) - y(i), x(i + 1) - x(i)) -
                        splineRatio(y(i) - y(i - 1), x(i) - x(i - 1));
    carry[i] = splineRatio(6.0 * splineRatio(bend, span) - sigma * carry[i - 1], pivot);
  }
  for (std::size_t i = n - 1; i-- > 0;) second[i] = second[i] * second[i + 1] + carry[i];

  out.push_back(knots.front());
  const double last = x(n - 1);
  std::size_t j = 0;
  std::int32_t columns = 0;
  for (double at = std::trunc(x(0)); at < last && columns < kMaxColumns; at += 1.0, ++columns) {
    // The segment whose start is the last knot below; a column on a repeated knot takes the
    // segment after the repeat (an empty one would give 0).
    while (j + 2 < n && (x(j + 1) < at || x(j + 1) == x(j))) ++j;
    const double h = x(j + 1) - x(j);
    const double a = splineRatio(x(j + 1) - at, h), b = splineRatio(at - x(j), h);
    // The cubic terms vanish where a or b is 1, so the curve passes through its knots whatever the
    // second derivatives are.
    const double s = a * y(j) + b * y(j + 1) +
                     ((a * a * a - a) * second[j] + (b * b * b - b) * second[j + 1]) * h * h / 6.0;
    out.push_back(AM_Point{float(at), float(s)});
  }
  out.push_back(knots.back());
}

}  // namespace AM_SplineEq

// --- curves -------------------------------------------------------------------------------------

void AM_View_SplineEQ::computeBandCurve(std::vector<AM_Point>& out, AM_Point& handle,
                                        const SplineEqBand& band) {
  using namespace AM_SplineEq;
  const AM_Rect plot = plotRect();
  const float w = plot.width;
  const float bandX = xOfFrequency(band.frequency);
  // The handle is set before the early return, so every band has one even without a plot width. It
  // carries the global offset; the curve does not, and drawBand adds it.
  handle = AM_Point{bandX + plot.x,
                    yOfGain(float(held(band.gain, kMinGain, kMaxGain))) + plot.y + globalOffset()};
  out.clear();
  if (!(w > 0.0f) || !std::isfinite(w) || !std::isfinite(plot.height)) return;
  const SplineEqBiquad filter = bandFilter(band);
  mKnots.clear();
  mKnots.push_back(AM_Point{bandX, 0.0f});
  mKnots.push_back(AM_Point{w, 0.0f});
  for (std::int32_t i = 0; i < kSteps; ++i) mKnots.push_back(AM_Point{float(i) * w / kSteps, 0.0f});
  // All y are still 0 here and are filled in after sorting, so the order of knots with equal x,
  // such as a band column on an even step, makes no difference.
  std::sort(mKnots.begin(), mKnots.end(),
            [](const AM_Point& a, const AM_Point& b) { return a.x < b.x; });
  for (AM_Point& k : mKnots) {
    const double omega = 2.0 * std::numbers::pi * double(frequencyOfX(k.x)) / kSampleRate;
    const double decibels = 20.0 * std::log10(std::max(magnitude(filter, omega), kSplineSilence));
    k.y = yOfGain(float(decibels));
  }
  naturalSpline(mKnots, out, mScratch);
  // Knots outside the plot can add points there; they are cut off so that the filled shape keeps
  // to the plot's width.
  std::erase_if(out, [w](const AM_Point& p) { return p.x < 0.0f || p.x > w; });
}

void AM_View_SplineEQ::computeMixedCurve(std::vector<AM_Point>& out) const {
  out.clear();
  const AM_Rect plot = plotRect();
  const float half = plot.height / 2.0f;
  // A band curve's point i + 1 lies on column i (point 0 is the exact value at the left edge).
  std::size_t columns = std::numeric_limits<std::size_t>::max();
  // An empty curve counts as no columns, which also keeps size() - 1 from wrapping around; one
  // such band empties the mixed curve.
  for (const std::vector<AM_Point>& curve : mCurves)
    columns = std::min(columns, curve.empty() ? 0 : curve.size() - 1);
  // The width test drops the closing knot: a plot 205 wide gives curves of 207 points, and the
  // columns 0 .. 204 are used.
  for (std::size_t i = 0; i < columns && float(i) < plot.width; ++i) {
    float deviation = 0.0f;
    // With a half height of 50.5 and curves at 40.5, 45.5, 50.5 and 50.5 the deviations add up to
    // 15, so the mixed point lies at 35.5.
    for (const std::vector<AM_Point>& curve : mCurves) deviation += half - curve[i + 1].y;
    out.push_back(AM_Point{float(i), half - deviation});
  }
  const float w = plot.width;
  std::erase_if(out, [w](const AM_Point& p) { return p.x < 0.0f || p.x > w; });
}

// --- drawing ------------------------------------------------------------------------------------

void AM_View_SplineEQ::drawBand(AM_Context* context, std::int32_t position, const AM_Rect& plot,
                                float centre) {
  const bool hovered = mHovering && mBands[position].index == mHoverBand;
  const float dy = plot.y + globalOffset();
  mShape.clear();
  // The two corners on the centre line close the shape, so a boost is filled downwards to the line
  // and a cut upwards.
  mShape.push_back(AM_Point{plot.x, centre});
  for (const AM_Point& p : mCurves[position]) mShape.push_back(AM_Point{p.x + plot.x, p.y + dy});
  mShape.push_back(AM_Point{plot.x + plot.width, centre});
  if (AM_Colour* fill = getColour((hovered ? kHoveredFill1 : kFill1) + position)) {
    context->setPaintColour(fill);
    context->fillPolygon(mShape.data(), std::int32_t(mShape.size()));
  }
  AM_Colour* line = getColour((hovered ? kHoveredCurve1 : kCurve1) + position);
  // More than three points means at least two of the curve itself; the stroke leaves out both
  // centre corners, which belong to the fill only.
  if (line && mShape.size() > 3) {
    context->setPaintColour(line);
    context->strokePolyline(mShape.data() + 1, std::int32_t(mShape.size() - 2), 1.0f, false);
  }
}

// Drawing also refreshes the state others read: handles, band curves and mixed curve all date from
// the last paint. The mixed curve has to come after the loop that computes all four bands.
void AM_View_SplineEQ::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect plot = plotRect();
  const float offset = globalOffset();
  const float centre = plot.y + plot.height / 2.0f + offset;
  AM_ClipScope clip(context, mBounds);
  paintBackdrop(context, mBounds, getColour(kBackground), nullptr, 1.0f);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, mBounds, 1.0f);

  mHandles.clear();
  for (std::int32_t p = 0; p < kBands; ++p) {
    AM_Point handle{0.0f, 0.0f};
    computeBandCurve(mCurves[p], handle, mBands[p]);
    mHandles.push_back(handle);
    drawBand(context, p, plot, centre);
  }
  // A loop of its own, so that no band's fill covers the handle of an earlier band.
  for (std::int32_t p = 0; p < kBands; ++p) {
    const bool hovered = mHovering && mBands[p].index == mHoverBand;
    if (AM_Colour* colour = getColour((hovered ? kHoveredHandle1 : kHandle1) + p)) {
      context->setPaintColour(colour);
      context->fillCircle(mHandles[std::size_t(p)], 4.0f);
      context->strokeCircle(mHandles[std::size_t(p)], AM_SplineEq::kHandleRadius, 2.0f);
    }
  }
  if (AM_Colour* zero = getColour(kZeroLine)) {
    context->setPaintColour(zero);
    context->drawLine(AM_Point{plot.x, centre}, AM_Point{plot.x + plot.width, centre}, 2.0f);
  }
  computeMixedCurve(mMixed);
  if (AM_Colour* mixed = getColour(kMixedCurve); mixed && mMixed.size() > 1) {
    // The scratch shape is free again, as the last band has been painted by now.
    mShape.clear();
    for (const AM_Point& p : mMixed)
      mShape.push_back(AM_Point{p.x + plot.x, p.y + plot.y + offset});
    context->setPaintColour(mixed);
    context->strokePolyline(mShape.data(), std::int32_t(mShape.size()), 2.0f, false);
  }
}
