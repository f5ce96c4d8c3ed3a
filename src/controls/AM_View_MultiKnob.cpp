/*
 * Runs a knob that holds three values, a main one in the middle and an auxiliary one on each side,
 * each paired with a menu of named choices. connectParameterPort() loads ranges, current values
 * and entry names, which pointer handling and drawing then use. A press picks the value through
 * portAt() and keeps it in mActive; the following drag, menu choice or MIDI learn command acts on
 * that one. Value changes made here go out through setValue(), and setParameterValue() stores
 * incoming ones.
 */
#include "AM_View_MultiKnob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "AM_View_Rec_Knob.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;
using namespace knob_common;

namespace {

const std::uint32_t kMultiKnobValueTypes[] = {k_float, 2};
const std::uint32_t kMultiKnobMenuTypes[] = {k_int};
// Each value port is followed directly by its menu port. The code relies on this: mActive + 1 is
// the menu of the active value, and port / 2 picks its name table, so port 3 uses table 1.
const ParameterPortDescription kMultiKnobPorts[] = {
    {0, "Value", 2, kMultiKnobValueTypes}, {1, "Menu", 1, kMultiKnobMenuTypes},
    {2, "Aux1", 2, kMultiKnobValueTypes},  {3, "Menu1", 1, kMultiKnobMenuTypes},
    {4, "Aux2", 2, kMultiKnobValueTypes},  {5, "Menu2", 1, kMultiKnobMenuTypes}};
const char kMultiKnobColourSlots[3][32] = {"positive", "negative", "label"};
const char kMultiKnobGraphicSlots[4][32] = {"MultiKnobBackground", "MultiKnobForeGround",
                                            "MultiKnobForeGround1", "MultiKnobForeGround2"};
// Indexes into kMultiKnobColourSlots, so both must keep the same order.
enum Colour { kPositive, kNegative, kLabel };

constexpr std::int32_t kMultiKnobKind = AM_MenuCommand::kOwn;
// These two commands share their number range with the menu entries, which use their index as the
// command. mouseDown() therefore leaves out entries 200 and 201.
constexpr std::int32_t kLearn = 200;
constexpr std::int32_t kUnlearn = 201;
// May equal the index of a menu entry, because the design menu arrives with its own owner tag and
// is tested first.
constexpr std::int32_t kTouchSelectItem = 1;
// The press point of the wheel's synthetic drag.
constexpr AM_Point kWheelPoint{20.0f, 20.0f};

bool isMenuPort(std::int32_t port) { return port == 1 || port == 3 || port == 5; }

// Half away from zero to two decimals.
float multiKnobRoundHundredths(float v) {
  // Rounds the magnitude and puts the sign back, so both directions behave alike: 0.125 becomes
  // 0.13, and -2.346 goes through 235.1 and 235 to -2.35.
  const double t = std::trunc(std::fabs(double(v)) * 100.0 + 0.5) * 0.01;
  return float(v < 0 ? -t : t);
}

}  // namespace

const AM_ControlTraits AM_View_MultiKnob::kTraits{.typeName = "MultiKnob",
                                                  .ports = kMultiKnobPorts,
                                                  .colourSlots = kMultiKnobColourSlots,
                                                  .graphicSlots = kMultiKnobGraphicSlots};

AM_View_MultiKnob::AM_View_MultiKnob(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

// --- ports and values -----------------------------------------------------------------------

void AM_View_MultiKnob::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // Unbinding a port with null keeps its last range and value; only a menu port loses its names,
  // in the branch below.
  if (port >= 0 && port < kPortCount && parameter) {
    mMin[port] = parameter->minValue;
    mMax[port] = parameter->maxValue;
    mDefault[port] = parameter->defaultValue;
    AM_View_Interface* provider = viewInterface();
    if (const auto* now = provider ? static_cast<const float*>(
                                         provider->getParameterValuePointer(parameter->ParamID))
                                   : nullptr;
        now && valueKind(parameter->valueType) != k_chunk)
      mValue[port] = *now;
    // Must follow the range assignments above, since the table is built from the new minimum and
    // span.
    if (isMenuPort(port))
      mNames[port / 2] =
          valueNameTable(*this, *parameter, mMin[port], std::trunc(mMax[port] - mMin[port]));
    // Taken from the main parameter alone, yet drags of both auxiliary values use it as well.
    if (port == kValue) mSensitivity = recordingKnobSensitivity(*parameter, true);
  } else if (isMenuPort(port) && !parameter) {
    mNames[port / 2].clear();
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// Turns the value into a table index by its distance from the minimum: with a minimum of 1, value
// 3 gives entry 2. The pointer leads into mNames and is valid only until that table is rebuilt or
// cleared.
const char* AM_View_MultiKnob::menuName(std::int32_t port) const {
  if (!isMenuPort(port)) return nullptr;
  const auto& names = mNames[port / 2];
  const double index = std::trunc(double(mValue[port]) - mMin[port]);
  // The negated test also catches nan, which would pass a plain "less than zero" check and then be
  // cast to an index.
  if (!(index >= 0.0) || index >= double(names.size())) return nullptr;
  return names[std::size_t(index)].data();
}

void AM_View_MultiKnob::setParameterValue(std::int32_t port, void* value) {
  // The data is read as a float on every port, including the menu ports, which are declared as
  // integer.
  if (port >= 0 && port < kPortCount && value) mValue[port] = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_MultiKnob::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  AM_ViewControl::addChild(child, layerMask, relative);
  // The main menu's current entry is shown by a child's caption, while draw() writes the entries
  // of the two auxiliary menus itself. The base call comes first so that the child is already
  // attached.
  if (!mNames[0].empty() && child) knob_common::showNameInCaption(*child, menuName(1));
}

// --- pointer --------------------------------------------------------------------------------

std::int32_t AM_View_MultiKnob::portAt(const AM_Point& point) const {
  const bool band = point.y > mBounds.y + mBounds.height - kMenuBand;
  // In the bottom band the two auxiliary values share the whole width; above it they have the
  // outer quarters. On a knob 100 wide at x = 0, x = 30 is Aux1 in the band but the main value
  // above it. The main menu is thus reached with the context modifier above the band, or exactly
  // on the band's middle line.
  const float e = band ? 0.5f : 0.25f;
  if (point.x < mBounds.x + e * mBounds.width) return kAux1;
  if (point.x > mBounds.x + (1.0f - e) * mBounds.width) return kAux2;
  return kValue;
}

void AM_View_MultiKnob::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  // Resets the main value wherever the click lands; an auxiliary value is reset by a press with
  // the default modifier.
  float v = mDefault[kValue];
  setValue(kValue, &v);
}

// True means that a drag follows. Resets and menus are finished within the press and answer false.
// mActive is set before any of these, because the menu command that comes later depends on it.
bool AM_View_MultiKnob::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mDrag.press(point);
  const bool band = point.y > mBounds.y + mBounds.height - kMenuBand;
  mActive = portAt(point);
  const bool menuRequest = band || (modifiers & kModContext) != 0;
  if (!menuRequest) {
    if (AM_ValueDrag::defaultAsked(modifiers)) {
      float v = mDefault[mActive];
      setValue(mActive, &v);
      return false;
    }
    mDrag.begin(mValue[mActive], AM_ValueDrag::fineAsked(modifiers));
    // The value goes out with the first change: a press alone changes nothing.
    return true;
  }
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  const std::int32_t menuPort = mActive + 1;
  // Without a menu parameter only the learn commands are offered, and they concern the value
  // itself. If that is unbound too, no menu opens.
  if (!getParamInfo(menuPort)) {
    if (!getParamInfo(mActive)) return false;
    v.menus().beginMenu(this, point, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kLearn), "MidiLearn", 0, 0, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kUnlearn), "MidiUnLearn", 0, 0, 0);
    // The menu took the press: no drag follows.
    v.menus().showMenu();
    return false;
  }
  v.menus().beginMenu(this, point, 0);
  const auto& names = mNames[menuPort / 2];
  // Uses the same distance from the minimum as menuName(). A value outside the table matches no
  // entry, so nothing is ticked and currentItem stays 0.
  const auto current = std::int64_t(std::trunc(double(mValue[menuPort]) - mMin[menuPort]));
  // The menu opens at the current entry.
  std::int32_t currentItem = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (std::int32_t(k) == kLearn || std::int32_t(k) == kUnlearn) continue;
    const bool isCurrent = std::int64_t(k) == current;
    const std::int32_t item =
        v.menus().addMenuItem(0, AM_MenuCommand::own(std::int32_t(k)), names[k].data(), 0,
                              AM_ViewMenuItem::checkedIf(isCurrent), 0);
    if (item == 0) break;  // the menu is full
    if (isCurrent) currentItem = item;
  }
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::own(kLearn), "MidiLearn", 0, 0, 0);
  v.menus().showMenu(currentItem);
  return false;
}

void AM_View_MultiKnob::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // The upper end is raised to the minimum if the range is reversed, because std::clamp is
  // undefined when its low bound exceeds its high one.
  const float lo = mMin[mActive], hi = std::max(mMin[mActive], mMax[mActive]);
  float v = std::clamp(mDrag.valueAt(point, {0.5f, mSensitivity}, {0.01f}), lo, hi);
  // Moves that leave the value where it is, such as pulling further at the end of the range, send
  // nothing to the host.
  if (v == mValue[mActive]) return;
  v = multiKnobRoundHundredths(v);
  setValue(mActive, &v);
  debugPrintf("Param %d - %f", mActive, double(v));
}

bool AM_View_MultiKnob::mouseWheel(float delta, std::uint32_t /*modifiers*/) {
  if (mGestureActive) {
    // With a button held, the wheel is turned into a pointer position and continues the running
    // drag, so both changes belong to one edit.
    mouseDrag(mDrag.wheelWhileHeld(delta), 0);
    return true;
  }
  // A wheel step is a short synthetic drag at a fixed point; its value reaches the host inside
  // an edit of its own. Which value the wheel should edit when the knob is not at the editor's
  // origin is still open: the point picks the port by the same zones as a press.
  const AM_Point end = AM_ValueDrag::wheelStepEnd(kWheelPoint, delta);
  // The press is made without modifiers, so a wheel step cannot become a reset or a fine drag.
  // Drag and release follow only if the press asked for a drag.
  if (mouseDown(kWheelPoint, 0)) {
    mouseDrag(end, 0);
    mouseUp(end, 0);
  }
  return true;
}

// --- menus ----------------------------------------------------------------------------------

bool AM_View_MultiKnob::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  // The common design entries come first and the knob's own are appended. With open false the menu
  // is only filled and true is returned, leaving it to the caller to show it.
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::own(kTouchSelectItem), "touchSelect", 0,
                        AM_ViewMenuItem::checkedIf(mTouchSelect), 0);
  return open ? v.menus().showMenu() : true;
}

bool AM_View_MultiKnob::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                               std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  const auto [kind, argument] = AM_MenuCommand::decode(item->value);
  // The owner tag separates this from the knob's ordinary menu, where argument 1 means the second
  // entry.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && kind == kMultiKnobKind &&
      argument == kTouchSelectItem) {
    mTouchSelect = !mTouchSelect;
    return true;
  }
  if (ownerTag != 0 || kind != kMultiKnobKind)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  if (argument == kLearn || argument == kUnlearn) {
    // Learning concerns the value port chosen by the press, not its menu port, even when the
    // command was picked from the menu of entries.
    if (const ParameterInfo* p = getParamInfo(mActive); p && mViewMan) {
      if (argument == kLearn)
        viewParts()->midiLearn().midiLearnParameter(p);
      else
        viewParts()->midiLearn().midiUnlearnParameter(p);
    }
    return true;
  }
  const std::int32_t menuPort = mActive + 1;
  if (argument < std::int32_t(mNames[menuPort / 2].size())) {
    // The reverse of menuName(): with a minimum of 1, the third entry (index 2) sets 3. An index
    // beyond the table changes nothing.
    float v = mMin[menuPort] + float(argument);
    setValue(menuPort, &v);
  }
  return true;
}

// --- drawing and lines ----------------------------------------------------------------------

void AM_View_MultiKnob::draw(AM_Context* context) {
  if (!context) return;
  const float x = mBounds.x, y = mBounds.y, w = mBounds.width, h = mBounds.height;
  if (AM_Graphic* back = getGraphic(0)) back->paint(context, mBounds, 1.0f);
  if (AM_Graphic* fore = getGraphic(1)) {
    const float range = mMax[kValue] - mMin[kValue];
    // The position within the range, from 0 to 1. An unbound or constant parameter would divide by
    // zero, so it is drawn at 0.
    const float p = range != 0 ? (mValue[kValue] - mMin[kValue]) / range : 0.0f;
    // Leaves a margin of a quarter of the width on all four sides: a knob 40 by 60 gets an image
    // of 20 by 40, starting 10 in from the left and top.
    fore->paint(context, AM_Rect{x + w / 4, y + w / 4, w / 2, h - w / 2}, p);
  }
  AM_Colour* positive = getColour(kPositive);
  AM_Colour* negative = getColour(kNegative);
  if (positive && negative) {
    const AM_Point centre{x + w / 2, y + h / 2};
    for (const std::int32_t port : {kAux1, kAux2}) {
      const float v = mValue[port];
      // A range with a zero end has no side to grow into: nothing drawn, no division by zero.
      const float end = v > 0 ? mMax[port] : std::fabs(mMin[port]);
      if (end == 0) continue;
      // The share of the side the value lies on, keeping its sign: -25 in a range from -50 to 100
      // gives -0.5.
      const float a = v / end;
      if (a == 0 || !std::isfinite(a)) continue;
      context->setPaintColour(v > 0 ? positive : negative);
      float from, to;
      // Each arc spans 90 with an extra 1 at its fixed end. On Aux1 a share of 0.5 runs from -136
      // to -90 and -0.5 from -90 to -44, so opposite signs grow from opposite ends. Aux2 mirrors
      // this between 44 and 136: 0.5 runs from 44 to 90 and -0.5 from 90 to 136.
      if (port == kAux1) {
        from = v > 0 ? -136.0f : 90 * a - 45;
        to = v > 0 ? 90 * a - 135 : -44.0f;
      } else {
        from = v > 0 ? 44.0f : 135 + 90 * a;
        to = v > 0 ? 45 + 90 * a : 136.0f;
      }
      context->fillRing(centre, 0.375f * w, 0.4375f * w, from, to);
    }
  }
  context->setFontSize(mTextSize);
  if (AM_Colour* label = getColour(kLabel))
    context->setPaintColour(label);
  else
    context->setPaintRGBA32(0x000000FFu);
  const bool vCentre = mTextVAlignment == 1;
  // The two names fill the left and right halves at the bottom, matching the halves that portAt()
  // uses in the menu band.
  if (const char* name = mNames[1].empty() ? nullptr : menuName(3))
    context->drawText(name, AM_Rect{x, y + h - 15, w / 2, 12}, mTextAlignment, vCentre);
  if (const char* name = mNames[2].empty() ? nullptr : menuName(5))
    context->drawText(name, AM_Rect{x + w / 2, y + h - 15, w / 2, 12}, mTextAlignment, vCentre);
}

void AM_View_MultiKnob::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  const char* name = getName();
  // Written only when switched off, because setProperty() reacts to "NO" alone; without the line
  // the field keeps its initial state.
  if (!mTouchSelect) appendPropertyLine(*out, name, "touchSelect", 0, "NO");
  appendPropertyLine(*out, name, "TextAlignment", 0, "%d", mTextAlignment);
  appendPropertyLine(*out, name, "TextVAlignment", 0, "%d", mTextVAlignment);
  appendPropertyLine(*out, name, "TextSize", 0, "%.2f", double(mTextSize));
  appendPropertyLine(*out, name, "TextVOffset", 0, "%.2f", double(mTextVOffset));
}

void AM_View_MultiKnob::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::setProperty(name, id, value);
  if (!name || !value) return;
  if (std::strcmp(name, "touchSelect") == 0) {
    if (std::strcmp(value, "NO") == 0) mTouchSelect = false;
  } else if (std::strcmp(name, "TextAlignment") == 0) {
    // Limited while still a long, so that a huge number cannot overflow the 32-bit field: "5000"
    // becomes 1000. Text without a number reads as 0.
    mTextAlignment = std::int32_t(std::clamp(std::strtol(value, nullptr, 10), -1000L, 1000L));
  } else if (std::strcmp(name, "TextVAlignment") == 0) {
    mTextVAlignment = std::int32_t(std::clamp(std::strtol(value, nullptr, 10), -1000L, 1000L));
  } else if (std::strcmp(name, "TextSize") == 0) {
    mTextSize = readFloat(value);
  } else if (std::strcmp(name, "TextVOffset") == 0) {
    mTextVOffset = readFloat(value);
  }
}
