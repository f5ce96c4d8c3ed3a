/*
 * Draws the two fixed-band equalisers and turns mouse and menu actions into parameter values. The
 * two small classes supply only tables of names, start values and modes; the shared base does the
 * work and finds each value by its port number. User changes leave through sendValue(), while
 * incoming values and polled meters are stored by setParameterValue(). Drawing and hit testing
 * both work from those stored fields, so their geometry has to be changed together. A drag lives
 * from mouseDown() to mouseUp() in mDragTarget.
 */
#include "AM_View_EQ6.h"

#include <algorithm>
#include <cmath>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_EQPorts.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "ParameterInfo.h"

namespace {

// The order is the port numbering: all frequencies, all gains, all Q values, then the output gain.
// With six bands "Gain Mid1" is entry 6 + 1 = 7 and the output gain entry 18, so moving a name
// moves its port.
const char* const kSixNames[] = {"Freq LowShelf", "Freq Mid1",    "Freq Mid2",     "Freq Mid3",
                                 "Freq Mid4",     "Freq HiShelf", "Gain LowShelf", "Gain Mid1",
                                 "Gain Mid2",     "Gain Mid3",    "Gain Mid4",     "Gain HiShelf",
                                 "S/Q Low",       "Q Mid1",       "Q Mid2",        "Q Mid3",
                                 "Q Mid4",        "S/Q High",     "Output Gain"};
const char* const kFourNames[] = {"Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq HiShelf",
                                  "Gain LowShelf", "Gain Mid1", "Gain Mid2", "Gain HiShelf",
                                  "S/Q Low",       "Q Mid1",    "Q Mid2",    "S/Q High",
                                  "Output Gain"};
const auto kSixPorts = makeEQPorts(kSixNames);
const auto kFourPorts = makeEQPorts(kFourNames);

// Same order as the Colour enum, whose values serve as slot numbers in draw().
const char kFixedColourNames[4][32] = {"Background", "Border", "Value", "Meter"};
// Slot 0 is the background, slot 1 + k the handle of band k and slot 1 + bands the output-gain
// handle; mouseDown() and draw() compute these numbers.
const char kSixGraphicNames[8][32] = {"EQ6_ViewBackground", "EQ6_ViewHandle1",   "EQ6_ViewHandle2",
                                      "EQ6_ViewHandle3",    "EQ6_ViewHandle4",   "EQ6_ViewHandle5",
                                      "EQ6_ViewHandle6",    "EQ6_ViewGainHandle"};
const char kFourGraphicNames[6][32] = {"EQViewBackground", "EQViewHandle1", "EQViewHandle2",
                                       "EQViewHandle3",    "EQViewHandle4", "EQViewGainHandle"};

// Positions on the 0 to 100 scale of the curve, not hertz; draw() places them two pixels per unit.
const float kSixFrequencies[] = {0, 20, 40, 60, 80, 100};
const float kSixMeterFrequencies[] = {20, 40, 60, 80, 20, 40};
const float kFourFrequencies[] = {20, 40, 60, 80};
const char* const kSixModeNames[] = {"EQ"};
const char* const kFourModeNames[] = {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses",
                                      "Panned BPs"};

// Sized 3 * bands + 1, one float per settings port. They start as zeros, so a paste before the
// first copy sends 0 to every setting.
float gSixCopyBuffer[19] = {};
float gFourCopyBuffer[13] = {};

// Both ends count as inside, so a handle of zero length can still be hit at exactly its position.
bool insideFixedEQHandle(float v, float from, float length) {
  return v >= from && v <= from + length;
}

}  // namespace

// The port table has to stay above this definition, because objects in one source file are
// initialised in the order they are defined. The default size follows from the geometry: 2 * 100
// pixels of curve plus two margins of 10 and 1 make 221, and 48 steps of gain at 2 pixels make 117
// in the same way.
const AM_ControlTraits AM_View_EQ6_View::kTraits{.typeName = "EQ6_View",
                                                 .designMenuOrder = 440,
                                                 .defaultWidth = 221,
                                                 .defaultHeight = 117,
                                                 .caption = AM_CaptionPlacement::kCentredBelow,
                                                 .ports = kSixPorts,
                                                 .colourSlots = kFixedColourNames,
                                                 .graphicSlots = kSixGraphicNames,
                                                 .inTimerChain = true};
const AM_ControlTraits AM_View_EQView::kTraits{.typeName = "EQView",
                                               .designMenuOrder = 430,
                                               .defaultWidth = 221,
                                               .defaultHeight = 117,
                                               .caption = AM_CaptionPlacement::kCentredBelow,
                                               .ports = kFourPorts,
                                               .colourSlots = kFixedColourNames,
                                               .graphicSlots = kFourGraphicNames,
                                               .inTimerChain = true};

AM_View_EQ6_View::AM_View_EQ6_View(AM_ViewMan* viewMan, const AM_Rect& bounds)
    // The six-band view starts in mode 0 like its twin.
    : AM_View_FixedEQ(
          viewMan, bounds, Layout::kSixBand,
          {6, kSixFrequencies, kSixMeterFrequencies, 0, kSixModeNames, 1, gSixCopyBuffer}) {
  // Called from the derived constructor because the traits belong to this class; the base
  // constructor has already set the band count and start values.
  setup(kTraits);
}

AM_View_EQView::AM_View_EQView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FixedEQ(
          viewMan, bounds, Layout::kFourBand,
          {4, kFourFrequencies, kFourFrequencies, 0, kFourModeNames, 5, gFourCopyBuffer}) {
  setup(kTraits);
}

// The frequency tables are copied, but the mode names and the copy buffer are kept as pointers and
// must outlive the view. The band count must not exceed kMaxBands, the size of the value arrays.
AM_View_FixedEQ::AM_View_FixedEQ(AM_ViewMan* viewMan, const AM_Rect& bounds,
                                 AM_EQBandShapes::Layout layout, const Design& design)
    : AM_ViewControl(viewMan, bounds),
      AM_EQBandShapes(layout),
      mBands(design.bands),
      mModeNames(design.modeNames),
      mModeCount(design.modeCount),
      mCopyBuffer(design.copyBuffer),
      mMode(design.mode) {
  for (std::int32_t k = 0; k < mBands; ++k) {
    mFrequency[k] = design.frequencies[k];
    mMeterFrequency[k] = design.meterFrequencies[k];
  }
}

// --- values -----------------------------------------------------------------------------------

float* AM_View_FixedEQ::valuePointer(std::int32_t port) {
  return eqBandValue(mFrequency, mGain, mQ, mOutputGain, mBands, port);
}

// Subtracting 3B + 1 maps a meter port to the setting it mirrors: with six bands port 20 becomes
// 1, the frequency of "Mid1". Ports outside the meters yield 0.
float AM_View_FixedEQ::meterValue(std::int32_t port) const {
  const float* meter = eqBandValue(mMeterFrequency, mMeterGain, mMeterQ, mMeterOutputGain, mBands,
                                   port - (3 * mBands + 1));
  return meter ? *meter : 0.0f;
}

void AM_View_FixedEQ::setParameterValue(std::int32_t port, void* value) {
  // A value that is no number (from a host or a preset) is not shown: the view keeps the last.
  if (value && port >= 0 && port <= modePort() &&
      std::isfinite(*static_cast<const float*>(value))) {
    const float v = *static_cast<const float*>(value);
    // The three cases are disjoint: settings ports first, then the mode port, and what remains
    // within the range is a meter.
    if (float* stored = valuePointer(port)) {
      *stored = v;
    } else if (port == modePort()) {
      // The nearest integer, halves away from zero.
      mMode = std::int32_t(std::lround(std::clamp(v, -1.0e6f, 1.0e6f)));
    } else if (float* meter = eqBandValue(mMeterFrequency, mMeterGain, mMeterQ, mMeterOutputGain,
                                          mBands, port - (3 * mBands + 1))) {
      *meter = v;
    }
  }
  AM_ViewControl::setParameterValue(port, value);
}

// Polls the meter ports, output gain included, and passes changes through setParameterValue() as
// if they had been sent. Ports without a parameter or a live value keep what they last showed.
void AM_View_FixedEQ::timer() {
  for (std::int32_t port = 3 * mBands + 1; port <= 6 * mBands + 1; ++port) {
    if (!mPorts[port].parameter) continue;
    const auto* live = static_cast<const float*>(getCurrentValuePtr(port));
    if (!live) continue;
    // Read once into a local copy, so the value compared is also the value stored.
    float v = *live;
    // An unchanged value needs no redraw.
    if (v == meterValue(port)) continue;
    setParameterValue(port, &v);
  }
}

// --- the mouse --------------------------------------------------------------------------------

float AM_View_FixedEQ::shownOutputGain() const {
  if (mOutputGain > 24.0f) return 28.0f;
  if (mOutputGain < -24.0f) return -28.0f;
  return mOutputGain;
}

// Picks the drag target, or opens the menu on a right click that hits no handle. Where band
// handles overlap, the lowest band wins, and the output-gain handle is tried only after all of
// them.
bool AM_View_FixedEQ::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  const std::int32_t B = mBands;
  if (modifierHeld(modifiers, AM_Modifier::kAlt)) {
    // The live values become the settings.
    for (std::int32_t n = 0; n <= 3 * B; ++n) sendValue(n, meterValue(3 * B + 1 + n));
    return false;
  }
  mRightButton = modifierHeld(modifiers, AM_Modifier::kContextClick);
  mLastY = point.y;
  const AM_Rect& r = mBounds;
  mDragTarget = -1;
  for (std::int32_t k = 0; k < B && mDragTarget < 0; ++k) {
    AM_Graphic* handle = getGraphic(1 + k);
    if (!handle) continue;
    const float gw = handle->getWidth(), gh = handle->getHeight();
    // The hit box is centred on the handle as drawn: with frequency 20 and a handle 10 wide it
    // runs from 45 to 55 pixels right of the view's edge.
    if (insideFixedEQHandle(point.x, r.x + kMargin + 2.0f * mFrequency[k] - gw / 2.0f, gw) &&
        insideFixedEQHandle(
            point.y,
            r.y + kMargin + (r.height - 2.0f * kMargin) / 2.0f - gh / 2.0f - 2.0f * mGain[k], gh))
      mDragTarget = k;
  }
  if (mDragTarget < 0)
    if (AM_Graphic* handle = getGraphic(1 + B)) {
      const float gw = handle->getWidth(), gh = handle->getHeight();
      if (insideFixedEQHandle(point.x, r.x + r.width - gw, gw) &&
          insideFixedEQHandle(
              point.y, r.y + (r.height - 1.0f) / 2.0f - gh / 2.0f - 2.0f * shownOutputGain(), gh))
        mDragTarget = B;
    }
  // A left press beside the handles is still accepted, but mDragTarget stays -1 and dragStep()
  // then does nothing.
  if (mDragTarget >= 0 || !mRightButton) return true;
  return showContextMenu(point);
}

void AM_View_FixedEQ::dragStep(const AM_Point& point) {
  const std::int32_t B = mBands;
  if (mDragTarget < 0 || mDragTarget > B) return;
  // Output gain and Q move relative to the last pointer height. This suits the gain handle, which
  // stops moving beyond 24 while its value runs on to 36. Ten pixels up add 5 to the gain, or 10
  // to Q.
  if (mDragTarget == B || mRightButton) {
    const float dy = point.y - mLastY;
    if (dy == 0.0f) return;
    mLastY = point.y;
    if (mDragTarget == B)
      sendValue(3 * B, std::clamp(mOutputGain - 0.5f * dy, -36.0f, 36.0f));
    else
      sendValue(2 * B + mDragTarget, std::clamp(mQ[mDragTarget] - dy, 0.0f, 100.0f));
    return;
  }
  const std::int32_t k = mDragTarget;
  // Frequency and gain follow the pointer directly, inverting the placement in draw(). At the
  // default height, a pointer 50 right and 30 down from the corner gives frequency 20 and gain 24
  // - 10 = 14.
  sendValue(k, std::clamp((point.x - (mBounds.x + kMargin)) * 0.5f, 0.0f, 100.0f));
  sendValue(B + k, std::clamp(24.0f - (point.y - (mBounds.y + kMargin)) * 0.5f, -24.0f, 24.0f));
}

void AM_View_FixedEQ::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  dragStep(point);
}

void AM_View_FixedEQ::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // The release point counts as a last drag step, so it must be applied before the target is
  // cleared.
  dragStep(point);
  mDragTarget = -1;
}

// --- the context menu -------------------------------------------------------------------------

bool AM_View_FixedEQ::showContextMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  beginEQSettingsMenu(viewParts(), this, point);
  // The mode items appear only when the mode port has a parameter to receive the choice. If the
  // current mode is not in the list, no item is checked.
  if (mPorts[modePort()].parameter) {
    viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    for (std::int32_t m = 0; m < mModeCount; ++m)
      viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kEQModeCommand + m), mModeNames[m], 0,
                                       AM_ViewMenuItem::checkedIf(m == mMode), 0);
  }
  return viewParts()->menus().showMenu();
}

// Handles the commands added by showContextMenu() and leaves the others to the base class. Copy,
// paste and clear cover settings ports 0 to 3B, so the EQ mode is not touched by them.
bool AM_View_FixedEQ::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  const std::int32_t command = AM_CurveParts::ownCommand(ownerTag, item);
  const std::int32_t settings = 3 * mBands + 1;
  if (command == kEQCopyCommand) {
    // Valid without a null test, because n stays within the settings ports, for which
    // valuePointer() finds a field.
    for (std::int32_t n = 0; n < settings; ++n) mCopyBuffer[n] = *valuePointer(n);
    return true;
  }
  if (command == kEQPasteCommand) {
    for (std::int32_t n = 0; n < settings; ++n) sendValue(n, mCopyBuffer[n]);
    return true;
  }
  if (command == kEQClearCommand) {
    // Ports without a parameter have no default to return to, and those whose kind is k_meter or
    // above are left alone.
    for (std::int32_t n = 0; n < settings; ++n)
      if (const ParameterInfo* parameter = mPorts[n].parameter;
          parameter && valueKind(parameter->valueType) < k_meter)
        sendValue(n, parameter->defaultValue);
    return true;
  }
  if (command >= kEQModeCommand && command < kEQModeCommand + mModeCount) {
    sendValue(modePort(), float(command - kEQModeCommand));
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- drawing ----------------------------------------------------------------------------------

std::int32_t AM_View_FixedEQ::bandShape(std::int32_t mode, std::int32_t band) const {
  const std::int32_t B = mBands;
  if (band < 0 || band >= B) return -1;
  switch (mode) {
    case 1:
      return band < 4 ? kEQPeak : -1;
    case 2: {
      const std::int32_t shapes[4] = {kEQLowPass, kEQBandPass, kEQBandPass, kEQHighPass};
      return band < 4 ? shapes[band] : -1;
    }
    case 3:
    case 4:
      return band < 4 ? kEQBandPass : -1;
    default:
      return band == 0 ? kEQLowShelf : band == B - 1 ? kEQHighShelf : kEQPeak;
  }
}

// Gain is doubled to match the two pixels per unit of the handles: gain 6 with offset 3 asks for
// 18 pixels.
void AM_View_FixedEQ::addModeBands(AM_Point* curve, const float* frequency, const float* gain,
                                   const float* q, float gainOffset) const {
  for (std::int32_t k = 0; k < mBands; ++k)
    addBand(curve, kCurvePoints, frequency[k], 2.0f * (gain[k] + gainOffset), q[k],
            bandShape(mMode, k));
}

// Paints from back to front: background, live curve, setting curve, handles. A curve without its
// colour is skipped, and then mCurve keeps the points of an earlier draw.
void AM_View_FixedEQ::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& r = mBounds;
  const float d = (r.height - 1.0f) / 2.0f;
  // Curve point i and frequency i share the same x, so a handle at frequency 20 stands over point
  // 20.
  const auto x = [&](std::int32_t i) { return r.x + kMargin + 2.0f * float(i); };
  AM_ClipScope clip(context, r);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, r, 1.0f);
  paintBackdrop(context, r, getColour(kBackground), getColour(kBorder), 1.0f);
  const bool bottom = mMode > 1;
  if (AM_Colour* meter = getColour(kMeter)) {
    AM_Point live[kCurvePoints];
    // With the middle baseline the live output gain shifts the whole curve, 2 pixels per unit.
    // With the bottom baseline the line stays put, and in modes 2 to 4 the gain goes into each
    // band instead.
    const float base = bottom ? r.y + r.height - 10.0f : r.y + d - 2.0f * mMeterOutputGain;
    for (std::int32_t i = 0; i < kCurvePoints; ++i) live[i] = {x(i), base};
    // The filter modes lift the live bands by the output gain.
    const bool lifted = mMode >= 2 && mMode <= 4;
    addModeBands(live, mMeterFrequency, mMeterGain, mMeterQ, lifted ? mMeterOutputGain : 0.0f);
    context->setPaintColour(meter);
    for (std::int32_t i = 0; i + 1 < kCurvePoints; ++i)
      context->drawLine(live[i], live[i + 1], 1.0f);
  }
  if (AM_Colour* value = getColour(kValue)) {
    const float base = bottom ? r.y + r.height - 10.0f : r.y + d;
    for (std::int32_t i = 0; i < kCurvePoints; ++i) mCurve[i] = {x(i), base};
    // The offset is 0 because the output-gain setting is shown by its own handle and not in this
    // curve.
    addModeBands(mCurve, mFrequency, mGain, mQ, 0.0f);
    context->setPaintColour(value);
    for (std::int32_t i = 0; i + 1 < kCurvePoints; ++i)
      context->drawLine(mCurve[i], mCurve[i + 1], 1.0f);
  }
  for (std::int32_t k = 0; k < mBands; ++k)
    if (AM_Graphic* handle = getGraphic(1 + k)) {
      const float gw = handle->getWidth(), gh = handle->getHeight();
      handle->paint(context,
                    {r.x + kMargin - gw / 2.0f + 2.0f * mFrequency[k],
                     r.y + d - gh / 2.0f - 2.0f * mGain[k], gw, gh},
                    1.0f);
    }
  if (AM_Graphic* handle = getGraphic(1 + mBands)) {
    const float gw = handle->getWidth(), gh = handle->getHeight();
    handle->paint(context,
                  {r.x + r.width - gw, r.y + d - gh / 2.0f - 2.0f * shownOutputGain(), gw, gh},
                  1.0f);
  }
}
