/*
 * Drags, wheel turns and double clicks on one pad are turned into values for up to eight
 * parameters, ports 0 to 3 on the X axis and 4 to 7 on the Y axis. A press stores each bound
 * port's value in mStart, and every later move is computed from those stored values rather than
 * from the previous move. Results go through setPortValue, which limits and announces them, while
 * the wheel and the double click call setValue themselves. Drawing keeps no copy of the values; it
 * reads them again through currentValue. The timer only drives the handle's fade after a release.
 */
#include "AM_View_MetaXY.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "ParameterInfo.h"

namespace {

// Each port lists both value types, so a pad can be bound to plain float parameters as well as to
// k_meta ones.
const std::uint32_t kMetaXYAxisTypes[] = {k_float, k_meta};
// The order matters: the code tells the axes apart by p < 4 and pairs port i with port 4 + i, so a
// new port cannot simply be added in between.
const ParameterPortDescription kPadPorts[] = {
    {0, "MetaX Value1", 2, kMetaXYAxisTypes}, {1, "MetaX Value2", 2, kMetaXYAxisTypes},
    {2, "MetaX Value3", 2, kMetaXYAxisTypes}, {3, "MetaX Value4", 2, kMetaXYAxisTypes},
    {4, "MetaY Value1", 2, kMetaXYAxisTypes}, {5, "MetaY Value2", 2, kMetaXYAxisTypes},
    {6, "MetaY Value3", 2, kMetaXYAxisTypes}, {7, "MetaY Value4", 2, kMetaXYAxisTypes}};
const char kPadColourNames[1][32] = {"DisplayInfoColour"};
// The drawing code addresses these slots by number: 0 background, 1 active state, 2 grab handle,
// and 3 + i for indicator i. Reordering the names would attach graphics to the wrong role.
const char kPadGraphicNames[7][32] = {"MetaXYBackground", "MetaXYActiveState", "MetaXYGrabFeedback",
                                      "MetaXYIndicator1", "MetaXYIndicator2",  "MetaXYIndicator3",
                                      "MetaXYIndicator4"};
// The index of a name is the display mode itself; buildEditMenu sends it as 3 + index.
const char kModeNames[3][32] = {"no display", "pan width", "grab feedback"};

// Set only while "Selection 2 X" or "Selection 2 Y" runs (all editors share one thread).
std::int32_t gAssignmentAxis = 0;

}  // namespace

const AM_ControlTraits AM_View_MetaXY::kTraits{.typeName = "MetaXY",
                                               .designMenuOrder = 290,
                                               .defaultWidth = 28,
                                               .defaultHeight = 28,
                                               .caption = AM_CaptionPlacement::kCentredBelow,
                                               .ports = kPadPorts,
                                               .colourSlots = kPadColourNames,
                                               .graphicSlots = kPadGraphicNames,
                                               .inTimerChain = true};

AM_View_MetaXY::AM_View_MetaXY(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Until a parameter is bound, a port has the range -100 to 100; connectParameterPort replaces it
  // with the parameter's own limits.
  std::fill(std::begin(mMin), std::end(mMin), -100.0f);
  std::fill(std::begin(mMax), std::end(mMax), 100.0f);
  // Each row is given the address of the member it edits, so the six rows and the members have to
  // be kept in step.
  mProperties[0] = AM_View_Property::makeInt("displayMode", &mDisplayMode, 0, 3, 0);
  mProperties[1] =
      AM_View_Property::makeFloat("displayLineWidth", &mLineWidth, 0.1f, 5, 0.1f, 0.01f);
  mProperties[2] =
      AM_View_Property::makeFloat("displayPaddingSides", &mPaddingSides, 0, 50, 0, 0.1f);
  mProperties[3] = AM_View_Property::makeFloat("displayPaddingHigh", &mPaddingHigh, 0, 50, 0, 0.1f);
  mProperties[4] = AM_View_Property::makeFloat("sensitivityX", &mSensitivityX, 0.1f, 10, 1, 0.1f);
  mProperties[5] = AM_View_Property::makeFloat("sensitivityY", &mSensitivityY, 0.1f, 10, 1, 0.1f);
}

std::int32_t AM_View_MetaXY::assignmentAxis() { return gAssignmentAxis; }

// The first row whose limit lies below r decides, so the rows must stay in descending order. The
// test is strict: a range of 200 gives 4, but exactly 190 falls through to the next row and gives
// 2. The axes differ in the middle: a range of 600 gives 10 on X and 4 on Y.
float AM_View_MetaXY::stepForRange(float r, bool yAxis) {
  struct Row {
    float above, step;
  };
  static const Row kX[] = {{10000, 200}, {5000, 100}, {2500, 50}, {500, 10}, {190, 4}, {130, 2}};
  static const Row kY[] = {{10000, 200}, {6400, 100}, {1500, 20}, {640, 10}, {190, 4}, {130, 2}};
  // Both tables need the same number of rows. With different lengths the conditional would yield a
  // pointer instead of an array, and the loop would not compile.
  for (const Row& row : yAxis ? kY : kX)
    if (r > row.above) return row.step;
  // From 130 down the knobs' wheel steps.
  return knob_common::wheelStepForRange(r);
}

// A null parameter only reaches the base class, so an unbound port keeps its old limits and its
// axis keeps its step. Code that uses the limits therefore checks the port's parameter first.
void AM_View_MetaXY::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (parameter && port >= 0 && port < kPorts) {
    mStart[port] = 0.0f;
    mMin[port] = parameter->minValue;
    mMax[port] = parameter->maxValue;
    // The whole axis shares one step, so each new binding overwrites it. Binding a parameter of
    // -100 to 100 to port 5 gives a range of 200 and sets mStepY to 4.
    const bool y = port >= 4;
    (y ? mStepY : mStepX) = stepForRange(parameter->maxValue - parameter->minValue, y);
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_MetaXY::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  // Outside an assignment the axis is 0 and the message only goes to the base class. A sender that
  // is no control, or has nothing on its port 0, uses up no port.
  if (code == kAnswerSelected && gAssignmentAxis != 0)
    if (auto* control = dynamic_cast<AM_ViewControl*>(sender))
      if (const ParameterInfo* parameter = control->getParamInfo(0)) {
        const std::int32_t first = gAssignmentAxis == 1 ? 0 : 4;
        // One message fills at most one port, the first free one of the axis. Once all four are
        // taken, further senders are ignored.
        for (std::int32_t p = first; p < first + 4; ++p)
          if (!mPorts[p].parameter) {
            connectParameterPort(p, parameter);
            break;
          }
      }
  AM_ViewControl::receive(sender, code, argument, data);
}

// The four ports of the axis are emptied first, so the new selection replaces the old bindings
// instead of adding to them. With three bound controls selected, axis 2 fills ports 4, 5 and 6 and
// leaves 7 free. With nothing selected the axis ends up empty.
void AM_View_MetaXY::assignFromSelection(std::int32_t axis) {
  AM_STD::debugPrintf(axis == 1 ? "assign X from selection\n" : "assign Y from selection\n");
  const std::int32_t first = axis == 1 ? 0 : 4;
  for (std::int32_t p = first; p < first + 4; ++p) connectParameterPort(p, nullptr);
  // The axis has to be set before the loop, because receive ignores the message while it is 0, and
  // cleared after it, so that a later message 87 binds nothing.
  gAssignmentAxis = axis;
  // Every selected control answers with its port-0 parameter (message 87).
  for (AM_ViewControl* s = mViewMan ? viewParts()->tree().getSelection() : nullptr; s;
       s = s->getNextSelected())
    if (s != this) receive(s, kAnswerSelected, 0, nullptr);
  gAssignmentAxis = 0;
}

// --- values -----------------------------------------------------------------------------------

float AM_View_MetaXY::currentValue(std::int32_t port) {
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* parameter = mPorts[port].parameter;
  if (!provider || !parameter) return 0.0f;
  // The provider's value is converted for the port, so the result can be compared with mStart and
  // with the values passed to setValue. An unbound port or a missing provider gives 0, which need
  // not lie within the port's range.
  return convertValue(port, 1, provider->getParameterValue(parameter->ParamID, false));
}

// Shows the new value as text. Nothing is shown when the port is unbound or its axis has no
// formatter; the value itself has been set by then.
void AM_View_MetaXY::publish(std::int32_t port, float value) {
  const ParameterPort& p = mPorts[port];
  // Only ports 0 and 4 hold a formatter, one for each axis, which is where the "Value To String"
  // menus store their choice. The text still describes the port's own parameter.
  AM_ValueToStringObject* formatter = mPorts[port < 4 ? 0 : 4].valueToString;
  if (!p.parameter || !formatter || !mViewMan) return;
  if (!viewParts()->values()) return;
  char text[AM_ValueToStringObject::kTextSize] = {};
  formatter->formatValue(mViewMan, p.parameter, &value, text);
  showParameterInfo(*p.parameter, text);
}

void AM_View_MetaXY::setPortValue(std::int32_t port, float value) {
  // Limiting here lets mouseDrag pass any sum it likes. A drag past the end stays at the limit,
  // and since moves count from the press, the value leaves it only when the pointer has come back
  // far enough.
  value = std::clamp(value, mMin[port], mMax[port]);
  setValue(port, &value);
  publish(port, value);
}

void AM_View_MetaXY::setParameterValue(std::int32_t /*port*/, void* /*value*/) {
  // The value passed in is not stored, because drawPanWidth fetches the current values when it
  // runs.
  if (mDisplayMode == 1) invalidate();
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_MetaXY::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (mDisplayMode == 2) {
    AM_Graphic* handle = getGraphic(2);
    // The handle is grabbed within a circle around the pad's centre, half the graphic's width in
    // radius, or 30 without a graphic.
    const float radius = handle ? handle->getWidth() * 0.5f : 30.0f;
    const float dx = point.x - (mBounds.x + mBounds.width * 0.5f);
    const float dy = point.y - (mBounds.y + mBounds.height * 0.5f);
    // A press beside the handle is still answered with true but leaves mDragging false, so the
    // moves that follow it are ignored in this mode.
    if (dx * dx + dy * dy > radius * radius) return true;
  }
  mDragging = true;
  mDrag.press(point);
  // These values are the base of the whole drag. They are read afresh at each press because the
  // parameters may have been changed elsewhere since the last one.
  for (std::int32_t p = 0; p < kPorts; ++p)
    if (mPorts[p].parameter) mStart[p] = currentValue(p);
  // Alt counts only at the press: mouseDrag does not look at its modifiers, so pressing or
  // releasing the key during a drag does not change the direction.
  if (mDisplayMode == 0) mInvert = modifierHeld(modifiers, AM_Modifier::kAlt) ? 1 : 0;
  // The drag object starts from 0 because it supplies only the distance; the eight different start
  // values are kept in mStart.
  mDrag.begin(0.0f, AM_ValueDrag::fineAsked(modifiers));
  invalidate();
  return true;
}

void AM_View_MetaXY::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mDisplayMode == 2 && !mDragging) return;
  const AM_Point travel = mDrag.travelXY(point);
  float dX, dY;
  // With a step of 4 and a sensitivity of 1, a travel of 10 changes a value by 10 * 0.5 * 4 = 20,
  // and by 10 * 0.04 = 0.4 in a fine drag. The lower bound of 0.01 keeps fine drags moving on very
  // small ranges.
  if (mDrag.fine()) {
    dX = std::max(0.01f, mStepX * 0.01f) * travel.x;
    dY = std::max(0.01f, mStepY * 0.01f) * travel.y;
  } else {
    dX = travel.x * 0.5f * mStepX;
    dY = travel.y * 0.5f * mStepY;
  }
  dX *= mSensitivityX;
  dY *= mSensitivityY;
  for (std::int32_t i = 0; i < 4; ++i) {
    // Inverted, the odd ports of both axes run against the even ones. With dX = 20, ports 0 and 2
    // rise by 20 while 1 and 3 fall by 20.
    const float g = mInvert && (i & 1) ? -1.0f : 1.0f;
    if (mPorts[i].parameter) setPortValue(i, g * dX + mStart[i]);
    if (mPorts[4 + i].parameter) setPortValue(4 + i, g * dY + mStart[4 + i]);
  }
  invalidate();
}

void AM_View_MetaXY::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // The last move must be applied before mDragging is cleared, since in display mode 2 mouseDrag
  // returns at once when no drag is running.
  mouseDrag(point, modifiers);
  mDragging = false;
  invalidate();
}

// In the pan width mode the X ports return to their defaults, which centres the bar as far as the
// defaults do, while the Y ports jump between their two ends. In the other modes every bound port
// returns to its default.
void AM_View_MetaXY::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (mDisplayMode == 1) {
    bool atMaximum = false;
    // One Y port at its maximum is enough to send all of them to their minimum; otherwise all go
    // to the maximum. The test uses mStart, the values read at the last press, and not the values
    // of this moment.
    for (std::int32_t p = 4; p < kPorts; ++p)
      if (const ParameterInfo* parameter = mPorts[p].parameter)
        atMaximum = atMaximum || mStart[p] == parameter->maxValue;
    for (std::int32_t p = 0; p < kPorts; ++p) {
      const ParameterInfo* parameter = mPorts[p].parameter;
      if (!parameter) continue;
      const float target =
          p < 4 ? parameter->defaultValue : (atMaximum ? parameter->minValue : parameter->maxValue);
      float value = convertValue(p, 1, target);
      setValue(p, &value);
    }
  } else {
    for (std::int32_t p = 0; p < kPorts; ++p)
      if (const ParameterInfo* parameter = mPorts[p].parameter) {
        float value = convertValue(p, 1, parameter->defaultValue);
        setValue(p, &value);
        // Keeping mStart in step lets a move that follows without a new press start from the
        // default instead of the old value.
        mStart[p] = value;
      }
  }
  invalidate();
}

// The wheel moves only the Y ports. It adds to the current value rather than to mStart, so
// successive turns add up, and it does not apply the sensitivities. With a step of 4, an amount of
// 1 adds 4, or 0.04 in fine mode.
bool AM_View_MetaXY::mouseWheel(float amount, std::uint32_t modifiers) {
  const float step = AM_ValueDrag::fineAsked(modifiers) ? std::max(0.01f, mStepY * 0.01f) : mStepY;
  for (std::int32_t i = 0; i < 4; ++i) {
    if (!mPorts[4 + i].parameter) continue;
    // Alt is read at each turn and works in every display mode, independently of the mInvert flag
    // kept for drags.
    const float g = modifierHeld(modifiers, AM_Modifier::kAlt) && (i & 1) ? -1.0f : 1.0f;
    float value = std::clamp(amount * step * g + currentValue(4 + i), mMin[4 + i], mMax[4 + i]);
    setValue(4 + i, &value);
  }
  invalidate();
  return true;
}

void AM_View_MetaXY::timer() {
  if (mDisplayMode != 2 || mDragging || mGrabFade >= 1.0f) return;
  // The fade starts at one half instead of at nothing: from 0 the ticks give 0.58, 0.66, 0.74 and
  // so on, reaching 1 at the seventh. From then on the test above stops further redraws.
  mGrabFade = std::min(1.0f, std::max(mGrabFade, 0.5f) + 0.08f);
  invalidate();
}

// --- menus ------------------------------------------------------------------------------------

bool AM_View_MetaXY::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t modes = v.menus().addSubMenu(0, "Display Mode", 0, false);
  // Choices 3 to 5 stand for display modes 0 to 2, and performEditMenuCommand subtracts the 3
  // again. The test of modes skips the entries when the submenu could not be added.
  for (std::int32_t m = 0; modes > 0 && m < 3; ++m)
    v.menus().addMenuItem(modes, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 3 + m),
                          kModeNames[m], 0, AM_ViewMenuItem::checkedIf(mDisplayMode == m), 0);
  v.menus().addMenuItem(0, AM_MenuCommand::own(1), "Selection 2 X", 0, 0, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::own(2), "Selection 2 Y", 0, 0, 0);
  // Without a registrar there are no formatters to offer, and the two submenus below stay empty.
  const AM_ValueToStringObject* first =
      AM_View_ControlsRegistrar::exists()
          ? AM_View_ControlsRegistrar::getInstance()->firstValueToString()
          : nullptr;
  // The index tells the axes apart when the choice comes back: values below 10 mean port 0 and the
  // others port 4, so 7 selects X and 11 selects Y.
  for (const auto& [title, port, index] :
       {std::tuple{"Value To String X", 0, 7}, std::tuple{"Value To String Y", 4, 11}}) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    const std::int32_t sub = v.menus().addSubMenu(0, title, 0, false);
    const AM_ValueToStringObject* current = mPorts[port].valueToString;
    for (auto* f = first; sub > 0 && f;
         f = static_cast<const AM_ValueToStringObject*>(f->nextSibling()))
      v.menus().addMenuItem(
          sub, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, index), f->getName(), 0,
          AM_ViewMenuItem::checkedIf(current && std::strcmp(current->getName(), f->getName()) == 0),
          AM_ViewMenuItem::dataOf(f));
  }
  return open ? v.menus().showMenu() : true;
}

bool AM_View_MetaXY::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (!item) return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const auto [kind, index] = AM_MenuCommand::decode(item->value);
  // Choices with owner tag 0 end here whether or not they are known; the only one acted on is MIDI
  // learn, and it covers just the parameter of port 0.
  if (ownerTag == 0) {
    if (kind == AM_MenuCommand::kOwn && index == 200 && mViewMan)
      viewParts()->midiLearn().midiLearnParameter(getParamInfo(0));
    return true;
  }
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    if (kind == AM_MenuCommand::kOwn && (index == 1 || index == 2)) {
      // The command numbers 1 and 2 are also the axis numbers, so they can be passed on unchanged.
      assignFromSelection(index);
      return true;
    }
    // This range must be tested before the formatter choices, which take everything from 6 up. A
    // mode choice also continues to the base class at the end, whereas the other branches return.
    if (kind == AM_MenuCommand::kChooseData && index >= 3 && index <= 5) {
      mDisplayMode = index - 3;
      invalidate();
    } else if (kind == AM_MenuCommand::kChooseData && index >= 6 && item->dataA) {
      knob_common::chooseValueToString(*this, *item, index < 10 ? 0 : 4);
      invalidate();
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- description lines ------------------------------------------------------------------------

void AM_View_MetaXY::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out || mDisplayMode == 0) return;
  const char* name = getName();
  appendPropertyLine(*out, name, "displayMode", 0, "%d", mDisplayMode);
  // The keys written here are the ones setProperty compares with, so a renamed key has to change
  // in both places or the saved value is not read back.
  const std::pair<const char*, float> floats[] = {{"displayLineWidth", mLineWidth},
                                                  {"displayPaddingHigh", mPaddingHigh},
                                                  {"displayPaddingSides", mPaddingSides},
                                                  {"controlSensitivityX", mSensitivityX},
                                                  {"controlSensitivityY", mSensitivityY}};
  for (const auto& [key, value] : floats)
    appendPropertyLine(*out, name, key, 0, "%f", double(value));
}

void AM_View_MetaXY::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && value) {
    const std::pair<const char*, float*> floats[] = {{"displayLineWidth", &mLineWidth},
                                                     {"displayPaddingSides", &mPaddingSides},
                                                     {"displayPaddingHigh", &mPaddingHigh},
                                                     {"controlSensitivityX", &mSensitivityX},
                                                     {"controlSensitivityY", &mSensitivityY}};
    // Text that does not start with a number leaves the member as it was, since sscanf stores
    // nothing then.
    if (std::strcmp(name, "displayMode") == 0) std::sscanf(value, "%d", &mDisplayMode);
    for (const auto& [key, target] : floats)
      if (std::strcmp(name, key) == 0) std::sscanf(value, "%f", target);
  }
  AM_ViewControl::setProperty(name, id, value);
  invalidate();
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_MetaXY::drawPanWidth(AM_Context* context) {
  float c = 0.0f, s = 0.0f;
  for (std::int32_t p = 0; p < kPorts; ++p) {
    if (!mPorts[p].parameter) continue;
    const float r = mMax[p] - mMin[p];
    if (r == 0.0f) continue;
    const float v = currentValue(p);
    if (p < 4)
      c = mMin[p] < 0.0f ? v / (r * 0.5f) : (v - mMin[p]) / r;
    else
      s = mMin[p] < 0.0f ? v / r * 0.5f : (v - mMin[p]) / r;
  }
  // The half-width is cut so that the bar stays symmetrical and within the pad. With c = 0.5 and s
  // = 1, e becomes 0.5 and the bar runs from 0.5 to 1 of the width; with s = 0.25 it runs from
  // 0.625 to 0.875.
  const float e = std::min(1.0f - std::fabs(c), s);
  const float low = std::max(-1.0f, c - e) * 0.5f + 0.5f;
  const float high = std::min(1.0f, c + e) * 0.5f + 0.5f;
  AM_Colour* colour = getColour(0);
  if (colour) context->setPaintColour(colour);
  const AM_Rect& b = mBounds;
  // Maps 0 to 1 onto the space between the side paddings and keeps the full line thickness inside.
  // The std::max holds the upper limit at or above the lower one, which std::clamp requires, even
  // when the paddings leave no room.
  auto xAt = [&](float t) {
    return std::clamp((b.width - 2.0f * mPaddingSides) * t + b.x + mPaddingSides,
                      b.x + mPaddingSides + mLineWidth * 0.5f,
                      std::max(b.x + b.width - mPaddingSides - mLineWidth * 0.5f,
                               b.x + mPaddingSides + mLineWidth * 0.5f));
  };
  const float top = b.y + mPaddingHigh, bottom = b.y + b.height - mPaddingHigh;
  const float xl = xAt(low), xh = xAt(high);
  context->drawLine({xl, top}, {xl, bottom}, mLineWidth);
  // When the two edges would touch or overlap, one line is enough and there is nothing to fill
  // between them.
  if (std::fabs(xh - xl) <= mLineWidth) return;
  context->drawLine({xh, top}, {xh, bottom}, mLineWidth);
  if (!colour) return;
  // A gradient is sampled at the bar's width, so the fill changes colour as the bar widens; a
  // plain colour is used at a fixed opacity of 0.4.
  if (colour->elementCount() > 1) {
    AM_Colour sample;
    sample.sampleGradient(colour, high - low);
    context->setPaintRGBA(sample.red(), sample.green(), sample.blue(), sample.alpha());
  } else {
    context->setPaintRGBA(colour->red(), colour->green(), colour->blue(), 0.4f);
  }
  // A negative s puts the low edge to the right of the high one, so the rectangle is built from
  // the smaller x and the absolute width.
  context->fillRect(AM_Rect{std::min(xl, xh), top, std::fabs(xh - xl), bottom - top});
}

void AM_View_MetaXY::drawGrabFeedback(AM_Context* context) {
  const AM_Rect& b = mBounds;
  if (AM_Graphic* handle = getGraphic(2)) {
    const float w = handle->getWidth();
    if (mDragging) {
      const AM_Point& current = mDrag.lastPoint();
      const float dx = current.x - mDrag.pressPoint().x, dy = current.y - mDrag.pressPoint().y;
      // The handle follows the pointer and fades with the distance from the press: half visible at
      // 25, gone from 50 on.
      const float opacity = 1.0f - std::min(50.0f, std::sqrt(dx * dx + dy * dy)) / 50.0f;
      if (opacity > 0.0f)
        handle->paint(context, AM_Rect{current.x - w * 0.5f, current.y - w * 0.5f, w, w}, 1.0f,
                      0.0f, opacity, nullptr, nullptr);
      // Clearing the fade while dragging makes timer() start it anew after the release. Until the
      // first tick after that, no handle is drawn.
      mGrabFade = 0.0f;
    } else if (mGrabFade > 0.0f) {
      handle->paint(context, AM_Rect{b.x + (b.width - w) * 0.5f, b.y + (b.height - w) * 0.5f, w, w},
                    1.0f, 0.0f, mGrabFade, nullptr, nullptr);
    }
  }
  float position[2] = {0.0f, 0.0f};
  for (std::int32_t p = 0; p < kPorts; ++p) {
    const float r = mMax[p] - mMin[p];
    if (!mPorts[p].parameter || r == 0.0f) continue;
    // Each value is brought to -1 to 1 around the middle of its range; 50 in -100 to 100 gives
    // 0.5. The port furthest from its middle speaks for the axis, with its sign.
    const float n = ((currentValue(p) - mMin[p]) / r - 0.5f) * 2.0f;
    float& axis = position[p < 4 ? 0 : 1];
    if (std::fabs(n) > std::fabs(axis)) axis = n;
  }
  const float x = position[0], y = position[1];
  // The order is top left, top right, bottom left, bottom right, the same as the quarters below
  // and graphic slots 3 to 6. With x = 0.5 and y = 0 both right quarters get 0.5 and both left
  // ones get -0.5, which is not drawn.
  const float opacities[4] = {std::min(1.0f, y - x), std::min(1.0f, y + x), std::min(1.0f, -x - y),
                              std::min(1.0f, x - y)};
  const float hw = b.width * 0.5f, hh = b.height * 0.5f;
  const AM_Rect quarters[4] = {{b.x, b.y, hw, hh},
                               {b.x + hw, b.y, hw, hh},
                               {b.x, b.y + hh, hw, hh},
                               {b.x + hw, b.y + hh, hw, hh}};
  for (std::int32_t i = 0; i < 4; ++i)
    if (AM_Graphic* indicator = getGraphic(3 + i); indicator && opacities[i] > 0.0f)
      indicator->paint(context, quarters[i], 0.0f, 0.0f, opacities[i], nullptr, nullptr);
}

void AM_View_MetaXY::draw(AM_Context* context) {
  if (!context) return;
  // The order is the stacking order: background, then the active state during a drag, then the
  // display of the mode on top.
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  if (mDragging)
    if (AM_Graphic* active = getGraphic(1)) active->paint(context, mBounds, 1.0f);
  if (mDisplayMode == 1) drawPanWidth(context);
  if (mDisplayMode == 2) drawGrabFeedback(context);
}
