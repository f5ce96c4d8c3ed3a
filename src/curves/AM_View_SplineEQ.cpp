// The spline EQ's ports, values, geometry, pointer and menu; its curves and drawing are in
// AM_View_SplineEQDraw.cpp.
#include "AM_View_SplineEQ.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_FastPitch.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"
#include "ParameterInfo.h"

namespace {

// "Freq Band 1" .. "Freq Band 8", "Gain Band 1" .. 8, "Q Band 1" .. 8, then the three singles.
constexpr std::array<ParameterPortDescription, AM_View_SplineEQ::kPortCount> makeSplineEqPorts() {
  // Runs at compile time. Indexes go stem by stem, so "Gain Band 3" is 8 + 2 = 10;
  // setParameterValue depends on this grouping when it takes a port apart. The empty braces zero
  // every name, which matters because the text is copied in without a terminator.
  std::array<ParameterPortDescription, AM_View_SplineEQ::kPortCount> out{};
  const char* const stems[] = {"Freq", "Gain", "Q"};
  const char* const singles[] = {"Global Gain", "Snapshot Morph", "Morph Gain 1"};
  const auto append = [](char* name, std::int32_t& at, const char* text) {
    while (*text) name[at++] = *text++;
  };
  std::int32_t index = 0;
  for (const char* stem : stems) {
    for (std::int32_t band = 1; band <= AM_View_SplineEQ::kBandGroups; ++band) {
      ParameterPortDescription& d = out[std::size_t(index)];
      std::int32_t at = 0;
      append(d.name, at, stem);
      append(d.name, at, " Band ");
      // Makes a single digit, so this holds only for band numbers up to 9.
      d.name[at++] = char('0' + band);
      d.index = index++;
    }
  }
  for (const char* single : singles) {
    ParameterPortDescription& d = out[std::size_t(index)];
    std::int32_t at = 0;
    append(d.name, at, single);
    d.index = index++;
  }
  for (ParameterPortDescription& d : out) {
    d.typeCount = 1;
    d.types = AM_CurveParts::kFloatTypes;
  }
  return out;
}

constexpr auto kSplineEqPorts = makeSplineEqPorts();

constexpr char kSplineEqColourNames[AM_View_SplineEQ::kColourCount][32] = {
    "Background",     "Zero Line",      "Mixed Curve",    "Handle1",        "Handle2",
    "Handle3",        "Handle4",        "Curve1",         "Curve2",         "Curve3",
    "Curve4",         "Fill1",          "Fill2",          "Fill3",          "Fill4",
    "HoveredHandle1", "HoveredHandle2", "HoveredHandle3", "HoveredHandle4", "HoveredCurve1",
    "HoveredCurve2",  "HoveredCurve3",  "HoveredCurve4",  "HoveredFill1",   "HoveredFill2",
    "HoveredFill3",   "HoveredFill4"};

}  // namespace

const AM_ControlTraits AM_View_SplineEQ::kTraits{.typeName = "SplineEQ_View",
                                                 .designMenuOrder = 460,
                                                 .defaultWidth = 221,
                                                 .defaultHeight = 117,
                                                 .caption = AM_CaptionPlacement::kCentredBelow,
                                                 .ports = kSplineEqPorts,
                                                 .colourSlots = kSplineEqColourNames,
                                                 .graphicSlots = AM_CurveParts::kGraphicNames,
                                                 .takesWheelGestures = true,
                                                 .naming = AM_ControlNaming::kUnnamed};

AM_View_SplineEQ::AM_View_SplineEQ(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  nameAfterInstance("EQ_Spline_View");
  const struct {
    std::int32_t type;
    float frequency;
  } defaults[kBands] = {{SplineEqBand::kLowShelf, 100.0f},
                        {SplineEqBand::kBell, 500.0f},
                        {SplineEqBand::kBell, 2000.0f},
                        {SplineEqBand::kHighShelf, 10000.0f}};
  for (std::int32_t p = 0; p < kBands; ++p) {
    SplineEqBand& b = mBands[p];
    b.type = defaults[p].type;
    b.frequency = defaults[p].frequency;
    // The frequency ports carry a note value less 33, not hertz. mouseDrag makes the same
    // conversion, so the two must change together.
    b.frequencyValue = frequencyToNoteFast(b.frequency) - 33.0f;
    b.gain = 0.0f;
    b.q = 1.0f;
    b.qPercent = AM_SplineEq::percentFromQ(b.q);
    b.index = p;
  }
  // Only sets memory aside: the list stays empty, and handleAt finds nothing, until handles are
  // put into it.
  mHandles.reserve(kBands);
}

// --- values -------------------------------------------------------------------------------------

void AM_View_SplineEQ::setParameterValue(std::int32_t port, void* value) {
  // A drag's or the wheel's own values come back here, rounded: they must not move the handle.
  if (mDragging || mHovering || port < 0 || port >= kPortCount) return;
  AM_View_FontControl::setParameterValue(port, value);
  if (!value) return;
  const float v = *static_cast<const float*>(value);
  // The remainder is the band within its group of eight: port 10 gives 2, the third band's gain.
  const std::int32_t group = port % kBandGroups;
  if (port < kGlobalGainPort && group >= kBands) return;  // bands 5 .. 8: no band to go to
  if (port < kGainPort) {
    mBands[group].frequencyValue = v;
    // The port's value and the frequency derived from it are stored together so that they agree.
    mBands[group].frequency = AM_SplineEq::frequencyFromPortValue(v);
  } else if (port < kQPort) {
    mBands[group].gain = v;
  } else if (port < kGlobalGainPort) {
    mBands[group].q = AM_SplineEq::qFromPercent(v);
  } else if (port == kGlobalGainPort) {
    mGlobalGain = v;
  } else if (port == kSnapshotMorphPort) {
    AM_STD::debugPrintf("MORPH: %f", double(v));
    mMorphValue = v;
  }
  invalidate();
}

// Passes the address of this call's own copy, which is valid only until setValue returns.
void AM_View_SplineEQ::sendPort(std::int32_t port, float value) { setValue(port, &value); }

// --- geometry -----------------------------------------------------------------------------------

AM_Rect AM_View_SplineEQ::plotRect() const {
  using AM_SplineEq::kMargin;
  // A view narrower or lower than two margins gives a negative size here, which mouseDrag guards
  // against.
  return AM_Rect{mBounds.x + kMargin, mBounds.y + kMargin, mBounds.width - 2.0f * kMargin,
                 mBounds.height - 2.0f * kMargin};
}

// Logarithmic, so each octave takes the same width. The result counts from the plot's left edge,
// not the view's, and the frequency is first held to the plot's range.
float AM_View_SplineEQ::xOfFrequency(float frequency) const {
  using namespace AM_SplineEq;
  const float low = fastLog2(kMinFrequency), high = fastLog2(kMaxFrequency);
  return (fastLog2(float(held(frequency, kMinFrequency, kMaxFrequency))) - low) / (high - low) *
         plotRect().width;
}

// Inverse of xOfFrequency, with x again counted from the plot's left edge. A plot of no width
// gives the lowest frequency instead of dividing by zero. x is not limited here; mouseDrag clamps
// it beforehand.
float AM_View_SplineEQ::frequencyOfX(float x) const {
  using namespace AM_SplineEq;
  const float low = fastLog2(kMinFrequency), high = fastLog2(kMaxFrequency);
  const float w = plotRect().width;
  return std::exp2((w != 0.0f ? x / w : 0.0f) * (high - low) + low);
}

// Maps +12 dB to the top (0) and -12 dB to the bottom (h). With h = 120, 0 dB lands at 60 and +6
// dB at 18 * -5 + 120 = 30. Gains beyond 12 dB either way fall outside the plot.
float AM_View_SplineEQ::yOfGain(float decibels) const {
  const float h = plotRect().height;
  return (decibels + 12.0f) * -h / 24.0f + h;
}

// Inverse of yOfGain: with h = 120, y = 30 gives 18 - 12 = +6 dB. A plot of no height gives 0 dB.
float AM_View_SplineEQ::gainOfY(float y) const {
  const float h = plotRect().height;
  return h != 0.0f ? (y - h) * 24.0f / -h - 12.0f : 0.0f;
}

// y grows downwards, so a boost is a negative offset: +6 dB in a plot 120 high gives -30.
float AM_View_SplineEQ::globalOffset() const {
  // (v + 12) (-H) / 24 + H - H / 2: +12 dB lifts everything by H / 2; NaN or infinity: none.
  if (!std::isfinite(mGlobalGain)) return 0.0f;
  return -float(AM_SplineEq::held(mGlobalGain, AM_SplineEq::kMinGain, AM_SplineEq::kMaxGain)) *
         plotRect().height / 24.0f;
}

// --- pointer ------------------------------------------------------------------------------------

std::int32_t AM_View_SplineEQ::handleAt(const AM_Point& point) const {
  // The hit area is a square reaching the radius to each side. Where handles overlap, the lowest
  // index wins. Callers use the result as a band number, so mHandles has to be in band order, and
  // its positions must be in the same coordinates as the pointer's.
  const float r = AM_SplineEq::kHandleRadius;
  for (std::size_t p = 0; p < mHandles.size(); ++p)
    if (std::fabs(point.x - mHandles[p].x) <= r && std::fabs(point.y - mHandles[p].y) <= r)
      return std::int32_t(p);
  return -1;
}

bool AM_View_SplineEQ::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const std::int32_t hit = handleAt(point);
  // A press that misses leaves mDragging unset, so the moves after it change nothing.
  if (hit < 0) return false;
  mDragBand = hit;
  mDragging = true;
  return true;
}

void AM_View_SplineEQ::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mDragging || mDragBand < 0 || mDragBand >= kBands) return;
  const AM_Rect plot = plotRect();
  // Keeps the handle inside the plot: with plot.x = 10 and a width of 200, a pointer at 230 gives
  // 200, the right edge. The inner max is needed because std::clamp is undefined when its upper
  // bound is below the lower one.
  const float x = std::clamp(point.x - plot.x, 0.0f, std::max(plot.width, 0.0f));
  const float y = std::clamp(point.y - plot.y, 0.0f, std::max(plot.height, 0.0f));
  SplineEqBand& b = mBands[mDragBand];
  // The band is written directly because setParameterValue turns values away while mDragging is
  // set. It therefore keeps the exact pointer position, whatever rounding the parameters apply.
  b.frequency = frequencyOfX(x);
  b.gain = gainOfY(y);
  b.frequencyValue = frequencyToNoteFast(b.frequency) - 33.0f;
  invalidate();
  // Both ports are sent on every move, even when only one coordinate changed.
  sendPort(kFrequencyPort + mDragBand, b.frequencyValue);
  sendPort(kGainPort + mDragBand, b.gain);
}

void AM_View_SplineEQ::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  // Port values can reach the bands again from here, unless the pointer still hovers over a
  // handle.
  mDragging = false;
}

void AM_View_SplineEQ::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const float r = AM_SplineEq::kHandleRadius;
  // Unlike handleAt this does not stop at the first hit: overlapping handles under the pointer are
  // all reset to 0 dB.
  for (std::int32_t p = 0; p < std::int32_t(mHandles.size()) && p < kBands; ++p) {
    if (std::fabs(point.x - mHandles[std::size_t(p)].x) > r ||
        std::fabs(point.y - mHandles[std::size_t(p)].y) > r)
      continue;
    // Its own undo step: the view manager commits after the double click.
    if (mPorts[kGainPort + p].parameter && mViewMan)
      viewParts()->undos().pushParameterUndo(this, kGainPort + p, "Change Parameter");
    // Set here as well as sent, since setParameterValue ignores the returning value while a handle
    // is hovered.
    mBands[p].gain = 0.0f;
    invalidate();
    sendPort(kGainPort + p, 0.0f);
  }
}

bool AM_View_SplineEQ::mouseWheel(float amount, std::uint32_t modifiers) {
  // Without a hovered handle the wheel belongs to the base class.
  if (!mHovering || mHoverBand < 0 || mHoverBand >= kBands)
    return AM_View_FontControl::mouseWheel(amount, modifiers);
  SplineEqBand& b = mBands[mHoverBand];
  const float steps = std::isfinite(amount) ? amount : 0.0f;
  // One unit of wheel travel is one percent, held to 0 .. 100: 98 plus 5 gives 100. It starts from
  // q, which port values update, and not from qPercent, which they leave as it was.
  const float p = std::clamp(AM_SplineEq::percentFromQ(b.q) + steps, 0.0f, 100.0f);
  b.q = AM_SplineEq::qFromPercent(p);
  b.qPercent = p;
  invalidate();
  // The port takes the percentage, not the Q itself; setParameterValue converts it back.
  sendPort(kQPort + mHoverBand, p);
  return true;
}

bool AM_View_SplineEQ::mouseEntered(const AM_Point& point) {
  // Highlights a handle that is already under the pointer on entry, without waiting for a move.
  mouseHover(point);
  return true;
}

void AM_View_SplineEQ::mouseHover(const AM_Point& point) {
  const std::int32_t band = handleAt(point);
  // Every move over the view comes here: only a change of the highlighted handle redraws.
  if (band == mHoverBand && mHovering == (band >= 0)) return;
  mHoverBand = band;
  // Besides the highlight, this flag directs the wheel to the band and makes setParameterValue
  // ignore incoming values.
  mHovering = band >= 0;
  invalidate();
}

void AM_View_SplineEQ::mouseExited() {
  if (!mHovering) return;
  // mHoverBand keeps its old number, so it means something only while mHovering is set. mouseHover
  // compares both, which is why coming back to the same handle still redraws.
  mHovering = false;
  invalidate();
}

// --- menu ---------------------------------------------------------------------------------------

bool AM_View_SplineEQ::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                              std::int32_t chosen, const AM_ViewMenuItem* item) {
  // With no choice or no owner there is nothing to carry out, and the base class is not asked.
  if (chosen == 0 || ownerTag == 0) return true;
  // Design menu entries that decode as kOwn end here; everything else goes on to the base class.
  // item may be null, so it is tested before its value is read.
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      AM_MenuCommand::decode(std::uint32_t(item->value)).kind == AM_MenuCommand::kOwn)
    return true;
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}
