#pragma once
// AM_View_SplineEQ ("SplineEQ_View"): an equaliser display and editor of four bands (a low shelf
// at 100 Hz, bells at 500 and 2000 Hz, a high shelf at 10 kHz; gain 0, Q 1), each drawn as the
// filled magnitude response of its digital filter at 48 kHz over a logarithmic 20 Hz .. 20 kHz
// axis, with a handle per band and the summed ("mixed") response on top. Dragging a handle
// writes its band's frequency and gain ports, the wheel over a hovered handle its Q port, a
// double click on a handle resets its gain to 0 (an undo step of its own).
//
//   CONTROL type='SplineEQ_View' name='EQ' bounds='10 10 221 117' parent='root'
//   PARAMETER control='EQ' port='Freq Band 2' module='EQ' parameter='F2'
//   PARAMETER control='EQ' port='Global Gain' module='EQ' parameter='Gain'
//
// Ports (27, continuous), in this order: "Freq Band 1" .. "Freq Band 8" (MIDI note - 33: 0 is
// 55 Hz, 36 is 440 Hz), "Gain Band 1" .. "Gain Band 8" (dB, -12 .. 12), "Q Band 1" .. "Q Band 8"
// (0 .. 100: Q 0.1 at 0, 4 at 50, 12 at 100), "Global Gain" (dB; +12 moves everything up by half
// the plot's height), "Snapshot Morph" (kept, not shown) and "Morph Gain 1" (nothing). The view
// has four bands: values for the ports of bands 5 .. 8 are kept by the base and otherwise
// ignored. Values arriving while a handle is dragged or hovered are dropped (a drag's own values
// come back that way); the next one after that is applied.
//
// Values come from hosts and presets: every band field is held to its range when the filter is
// made (frequency 20 .. 20000 Hz, gain -12 .. 12 dB, Q 0.1 .. 12, NaN the low end; a global gain
// that is no finite number moves nothing), and a view draws at most kMaxColumns columns however
// wide it is.
//
// Each band's curve: its filter evaluated exactly at 202 positions (its own frequency's column,
// the right edge and 200 even steps), then a natural cubic spline gives one point per column.
// The plot is the bounds inset by 8 pixels; x(f) uses the fast base-2 logarithm, its inverse an
// exact power, so the right edge maps back to about 19866 Hz.
//
// Thread: [editor].
#include <cstdint>
#include <limits>
#include <vector>

#include "AM_View_FontControl.h"

struct SplineEqBand {
  enum Type : std::int32_t { kBell = 0, kLowShelf = 2, kHighShelf = 4 };

  std::int32_t type = kBell;
  float frequency = 1000.0f;    // Hz
  float frequencyValue = 0.0f;  // the frequency port's value: note - 33
  float gain = 0.0f;            // dB
  float q = 1.0f;
  float qPercent = 0.0f;   // the Q port's value as last set by the wheel
  std::int32_t index = 0;  // 0 .. 3
};

// The band's digital filter: b0 + b1 z^-1 + b2 z^-2 over a0 + a1 z^-1 + a2 z^-2.
struct SplineEqBiquad {
  double b[3];
  double a[3];
};

namespace AM_SplineEq {

inline constexpr float kMinFrequency = 20.0f, kMaxFrequency = 20000.0f;
inline constexpr float kMinGain = -12.0f, kMaxGain = 12.0f;
inline constexpr float kMinQ = 0.1f, kMaxQ = 12.0f;
inline constexpr double kSampleRate = 48000.0;
inline constexpr float kMargin = 8.0f;
inline constexpr float kHandleRadius = 8.0f;
// The even steps across the plot at which every band is evaluated (202 positions with the
// band's own column and the right edge).
inline constexpr std::int32_t kSteps = 200;
inline constexpr std::int32_t kMaxColumns = 4096;

// v held to low .. high; NaN gives low.
inline double held(double v, double low, double high) {
  return v >= low ? (v < high ? v : high) : low;
}

// tan(c) for c = pi f / 48000 by a rational function of degree 4 over 4: within a relative 1e-6
// of the exact tangent from 20 Hz to 20 kHz.
double rationalTan(double c);
// The band's filter from its type, frequency, gain and Q (each held to its range first); a
// type other than the two shelves is a bell.
SplineEqBiquad bandFilter(const SplineEqBand& band);
// |H(e^{i omega})| of the filter.
double magnitude(const SplineEqBiquad& filter, double omega);
// Q of a Q port value 0 .. 100 (held there): 0.1 + 11.9 (p / 100)^(1 / e), with e chosen so that
// 50 gives 4; percentFromQ is its inverse (held to 0 .. 100).
float qFromPercent(float percent);
float percentFromQ(float q);
// 110 * 2^((v - 12) / 12) Hz of a frequency port value, through the fast power.
float frequencyFromPortValue(float value);

// Scratch of the spline: kept by the caller between curves so that drawing does not allocate.
struct SplineScratch {
  std::vector<double> secondDerivative, carry;
};
// The natural cubic spline through the knots (sorted by x; second derivative 0 at both ends; a
// zero interval or pivot gives 0 where it would divide) sampled as the first knot, then every
// whole x from trunc(first x) below the last knot's x (at most kMaxColumns of them), then the
// last knot. Fewer than three knots, or an end that is not finite, give an empty list.
void naturalSpline(const std::vector<AM_Point>& knots, std::vector<AM_Point>& out,
                   SplineScratch& scratch);

}  // namespace AM_SplineEq

class AM_View_SplineEQ : public AM_View_FontControl {
 public:
  static constexpr std::int32_t kBands = 4;
  static constexpr std::int32_t kBandGroups = 8;
  enum Port : std::int32_t {
    kFrequencyPort = 0,
    kGainPort = kBandGroups,
    kQPort = 2 * kBandGroups,
    kGlobalGainPort = 3 * kBandGroups,
    kSnapshotMorphPort,
    kMorphGainPort,
    kPortCount
  };
  enum Colour : std::int32_t {
    kBackground,
    kZeroLine,
    kMixedCurve,
    kHandle1,
    kCurve1 = kHandle1 + kBands,
    kFill1 = kCurve1 + kBands,
    kHoveredHandle1 = kFill1 + kBands,
    kHoveredCurve1 = kHoveredHandle1 + kBands,
    kHoveredFill1 = kHoveredCurve1 + kBands,
    kColourCount = kHoveredFill1 + kBands
  };

  static const AM_ControlTraits kTraits;

  AM_View_SplineEQ(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // The view answers no port's value.
  void* getCurrentValuePtr(std::int32_t /*port*/) override { return nullptr; }
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  // Answers true so that the view manager keeps sending hover moves.
  bool mouseEntered(const AM_Point& point) override;
  void mouseHover(const AM_Point& point) override;
  void mouseExited() override;
  // Without a choice, the parameter menu's commands (owner tag 0) and the design menu's own
  // items are taken without action; the rest goes to the font control.
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  // The band's curve in plot coordinates (x 0 .. W right, y 0 .. H down) and its handle in
  // editor coordinates (the global offset included).
  virtual void computeBandCurve(std::vector<AM_Point>& out, AM_Point& handle,
                                const SplineEqBand& band);
  // Column by column, the band curves' deviations from the centre line added up (only the
  // columns every band curve has).
  void computeMixedCurve(std::vector<AM_Point>& out) const;

  // The plot: the bounds inset by the margin.
  AM_Rect plotRect() const;
  float xOfFrequency(float frequency) const;
  float frequencyOfX(float x) const;
  float yOfGain(float decibels) const;
  float gainOfY(float y) const;
  // Pixels every curve and handle is moved by (negative: up), from "Global Gain".
  float globalOffset() const;

  const SplineEqBand& band(std::int32_t position) const { return mBands[position]; }
  // Of the last draw: the handle centres in band order, the band curves (plot coordinates) and
  // the mixed curve.
  const std::vector<AM_Point>& handles() const { return mHandles; }
  const std::vector<AM_Point>& bandCurve(std::int32_t position) const { return mCurves[position]; }
  const std::vector<AM_Point>& mixedCurve() const { return mMixed; }
  std::int32_t hoverBand() const { return mHoverBand; }
  bool hovering() const { return mHovering; }
  std::int32_t dragBand() const { return mDragBand; }
  bool dragging() const { return mDragging; }
  float morphValue() const { return mMorphValue; }

 private:
  // The first band whose handle (of the last draw) lies within 8 pixels on both axes; -1.
  std::int32_t handleAt(const AM_Point& point) const;
  // Sets a port through setValue (the host hears it, the echo is dropped while dragging).
  void sendPort(std::int32_t port, float value);
  void drawBand(AM_Context* context, std::int32_t position, const AM_Rect& plot, float centre);

  SplineEqBand mBands[kBands];
  float mGlobalGain = 0.0f;
  float mMorphValue = 0.0f;
  std::int32_t mDragBand = -1;
  bool mDragging = false;
  std::int32_t mHoverBand = -1;
  bool mHovering = false;
  std::vector<AM_Point> mHandles;
  std::vector<AM_Point> mCurves[kBands];
  std::vector<AM_Point> mMixed;
  // Drawing's scratch, kept between paints.
  std::vector<AM_Point> mKnots;
  std::vector<AM_Point> mShape;
  AM_SplineEq::SplineScratch mScratch;
};
