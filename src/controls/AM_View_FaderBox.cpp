/*
 * Draws a bank of faders and turns pointer positions into parameter values. Values come in through
 * setParameterValue, which caches them in mFaderValue for draw; the mouse methods all lead to
 * mouseDrag, which finds the fader and sends its new value out with setValue. The highlighted step
 * takes another path: timer polls the parameter on port 0 and keeps the result in mHiliteStep.
 * Drawing and hit testing share cellRect, so both follow mVertical at once. Port numbers run one
 * ahead of fader indices, because port 0 is the step.
 */
#include "AM_View_FaderBox.h"

#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "AM_View_SliderBar.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kHiliteTypes[] = {k_meter, k_meter};
constexpr std::uint32_t kFaderBoxValueTypes[] = {k_float, k_meta};

// "Hilite Step", then "Value 1" to "Value 16".
struct FaderPorts {
  ParameterPortDescription ports[AM_View_FaderBox::kFaders + 1];
  FaderPorts() {
    ports[0] = {0, "Hilite Step", 2, kHiliteTypes};
    for (std::int32_t i = 1; i <= AM_View_FaderBox::kFaders; ++i) {
      // The array index doubles as the port number. The name starts empty and is printed in place
      // on the next line, so entry 3 becomes "Value 3".
      ports[i] = {i, "", 2, kFaderBoxValueTypes};
      AM_STD::sprintf(ports[i].name, "Value %d", i);
    }
  }
};
// Defined ahead of kTraits, which refers to its array: within one source file, run-time
// initialisation follows the order of definition.
const FaderPorts kFaderPorts;

constexpr char kFaderBoxColourNames[4][32] = {"Background", "Border", "Value", "Hilite"};
constexpr char kFaderBoxGraphicNames[3][32] = {"SliderBackground", "SliderValue", "SliderHandle"};
// These values index the name tables above, so both must keep the same order: kHilite is 3 and
// names the fourth colour, "Hilite".
enum { kFaderBoxBackground, kFaderBoxBorder, kValue, kHilite };
enum { kFaderBoxGraphicBackground, kFaderBoxGraphicValue, kFaderBoxGraphicHandle };

// The design menu's own command "vertical".
constexpr std::uint32_t kFaderBoxVerticalCommand = AM_MenuCommand::own(1);

}  // namespace

const AM_ControlTraits AM_View_FaderBox::kTraits{.typeName = "FaderBox16",
                                                 .designMenuOrder = 590,
                                                 .defaultWidth = 161,
                                                 .defaultHeight = 103,
                                                 .caption = AM_CaptionPlacement::kCentredBelow,
                                                 .ports = kFaderPorts.ports,
                                                 .colourSlots = kFaderBoxColourNames,
                                                 .graphicSlots = kFaderBoxGraphicNames,
                                                 .inTimerChain = true};

AM_View_FaderBox::AM_View_FaderBox(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

void* AM_View_FaderBox::getCurrentValuePtr(std::int32_t /*port*/) { return &mFaderValue[0]; }

// An index outside the bank reads as 0, which a caller cannot tell from a fader standing at 0.
float AM_View_FaderBox::faderValue(std::int32_t fader) const {
  return fader >= 0 && fader < mFaderCount ? mFaderValue[fader] : 0.0f;
}

void AM_View_FaderBox::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // Port 5 fills index 4. Port 0 and a null parameter leave the ranges alone, so a fader that was
  // never connected works from 0 to 1 and a disconnected one keeps its last range.
  if (port >= 1 && port <= mFaderCount && parameter) {
    mFaderMin[port - 1] = parameter->minValue;
    mFaderMax[port - 1] = parameter->maxValue;
    mFaderDefault[port - 1] = parameter->defaultValue;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_FaderBox::setParameterValue(std::int32_t port, void* value) {
  // The value must point to a float. Port 0 is not cached here, since the step it carries is
  // worked out in timer.
  if (port >= 1 && port <= mFaderCount && value)
    mFaderValue[port - 1] = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_FaderBox::timer() {
  const ParameterInfo* parameter = getParamInfo(0);
  AM_View_Interface* provider = viewInterface();
  // Without a connected step parameter the last highlight stays as it is.
  if (!parameter || !provider) return;
  auto* current = static_cast<float*>(provider->getParameterValuePointer(parameter->ParamID));
  if (!current) return;
  // A negative (or undefined) step highlights no fader; trunc(x) mod 16 of a negative x would
  // otherwise name none of them either, but as a negative index.
  const double whole = std::trunc(double(*current));
  // The remainder is taken in double before the cast, so a huge step cannot overflow the integer.
  // A step of 17.9 truncates to 17 and gives 17 mod 16 = 1, the second fader; NaN fails the
  // comparison and infinity the finite test, and both give -1.
  const std::int32_t step = whole >= 0.0 && std::isfinite(whole)
                                ? std::int32_t(std::fmod(whole, double(mFaderCount)))
                                : -1;
  // Compares the wrapped index, not the raw value, so a step going from 1 to 17 causes no further
  // work.
  if (step == mHiliteStep) return;
  // Stored before the call below, so that anything drawn from within that call already sees the
  // new step.
  mHiliteStep = step;
  setParameterValue(0, current);
}

// --- geometry and drawing ---------------------------------------------------------------------

AM_Rect AM_View_FaderBox::cellRect(std::int32_t fader) const {
  const AM_Rect inner{mBounds.x + 1.0f, mBounds.y + 1.0f, mBounds.width - 2.0f,
                      mBounds.height - 2.0f};
  const float count = float(mFaderCount);
  if (mVertical) {
    // With a width of 161 the inner width is 159 and the step 159 / 16 = 9.9375. Each cell is then
    // 8.9375 wide, and the half pixel in front centres it in its step.
    const float step = inner.width / count;
    return {inner.x + 0.5f + float(fader) * step, inner.y, step - 1.0f, inner.height};
  }
  const float step = inner.height / count;
  return {inner.x, inner.y + 0.5f + float(fader) * step, inner.width, step - 1.0f};
}

std::int32_t AM_View_FaderBox::faderAt(const AM_Point& point) const {
  // Only the coordinate along the row is tested. A pointer dragged past the end of a fader still
  // finds it, and mouseDrag clamps the value.
  const float along = mVertical ? point.x : point.y;
  for (std::int32_t i = 0; i < mFaderCount; ++i) {
    const AM_Rect cell = cellRect(i);
    const float start = mVertical ? cell.x : cell.y;
    const float length = mVertical ? cell.width : cell.height;
    if (along >= start && along < start + length) return i;
  }
  return -1;
}

// Paints from back to front: background graphic, frame, then for each fader the value graphic, the
// bar and the handle. Changing the order would let a later layer hide another one.
void AM_View_FaderBox::draw(AM_Context* context) {
  if (!context) return;
  if (AM_Graphic* background = getGraphic(kFaderBoxGraphicBackground))
    background->paint(context, mBounds, 1.0f);
  drawSliderFrame(context, mBounds, getColour(kFaderBoxBackground), getColour(kFaderBoxBorder));
  AM_Graphic* valueGraphic = getGraphic(kFaderBoxGraphicValue);
  AM_Graphic* handle = getGraphic(kFaderBoxGraphicHandle);
  AM_Colour* hilite = getColour(kHilite);
  for (std::int32_t i = 0; i < mFaderCount; ++i) {
    const AM_Rect cell = cellRect(i);
    const float range = mFaderMax[i] - mFaderMin[i];
    // The position within the range: 6 in a range of -12 to 12 gives 18 / 24 = 0.75. An empty
    // range gives 0, and the next line turns a result that is not finite into 0 as well.
    float m = range != 0.0f ? (mFaderValue[i] - mFaderMin[i]) / range : 0.0f;
    if (!std::isfinite(m)) m = 0.0f;
    if (valueGraphic) valueGraphic->paint(context, cell, m);
    // Without a highlight colour the running step is drawn as an ordinary fader.
    const bool highlighted = i == mHiliteStep && hilite;
    if (AM_Colour* bar = highlighted ? hilite : getColour(kValue)) {
      context->setPaintColour(bar);
      drawSliderValueBar(
          context, {cell.x + 1.0f, cell.y + 1.0f, cell.width - 2.0f, cell.height - 2.0f},
          mFaderValue[i], mFaderMin[i], mFaderMax[i], mVertical, highlighted && mVertical);
    }
    // Both sizes must be positive because one of them is a divisor below.
    if (handle && handle->getWidth() > 0.0f && handle->getHeight() > 0.0f) {
      AM_Rect place = cell;
      if (mVertical) {
        // The handle is scaled to the cell's width and keeps its proportions: 20 x 10 in a cell 8
        // wide becomes 8 x 4. Its travel is the cell height less its own, so it ends flush at the
        // top for 1 and at the bottom for 0.
        place.height = handle->getHeight() * cell.width / handle->getWidth();
        place.y = cell.y + (cell.height - place.height) * (1.0f - m);
      } else {
        place.width = handle->getWidth() * cell.height / handle->getHeight();
        place.x = cell.x + (cell.width - place.width) * m;
      }
      handle->paint(context, place, m);
    }
  }
}

// --- the mouse --------------------------------------------------------------------------------

bool AM_View_FaderBox::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // A context click is declined before it can change a value.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) return false;
  mouseDrag(point, modifiers);
  return true;
}

void AM_View_FaderBox::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // The fader is looked up afresh on every call and not held from the press, so one sweep across
  // the row sets each fader the pointer is reported over.
  const std::int32_t fader = faderAt(point);
  if (fader < 0) return;
  // The top of a vertical fader is 1. With bounds at y 0 and a height of 103, y = 26.25 gives 1 -
  // 25.25 / 101 = 0.75.
  float f = mVertical ? 1.0f - (point.y - (mBounds.y + 1.0f)) / (mBounds.height - 2.0f)
                      : (point.x - (mBounds.x + 1.0f)) / (mBounds.width - 2.0f);
  // Written as a negation so that NaN, which 0 / 0 yields when the inner length is zero, also
  // becomes 0.
  if (!(f >= 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  mDragValue = mFaderMin[fader] + (mFaderMax[fader] - mFaderMin[fader]) * f;
  // An unchanged value is not sent again. The cache is not written here; that is left to
  // setParameterValue.
  if (mDragValue != mFaderValue[fader]) setValue(fader + 1, &mDragValue);
}

void AM_View_FaderBox::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  mouseDrag(point, modifiers);
}

// --- menus and description lines --------------------------------------------------------------

bool AM_View_FaderBox::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewParts()->menus().addMenuItem(0, kFaderBoxVerticalCommand, "vertical", 0,
                                   AM_ViewMenuItem::checkedIf(mVertical), 0);
  // With open false the menu is built but not shown, and the result is still true.
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_FaderBox::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                              std::int32_t chosen, const AM_ViewMenuItem* item) {
  // The owner tag is checked along with the number, so an equal command number from a menu with
  // another tag is not taken for this one.
  if (chosen != 0 && item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      std::uint32_t(item->value) == kFaderBoxVerticalCommand) {
    mVertical = !mVertical;
    invalidate();
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_FaderBox::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  // The key and the word "vertical" must match what setProperty compares, or a saved direction
  // would not be read back.
  appendPropertyLine(*out, getName(), "direction", 0, "%s", mVertical ? "vertical" : "horizontal");
}

void AM_View_FaderBox::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "direction") == 0) {
    // Anything other than "vertical", a null value included, selects horizontal faders. The line
    // still goes on to the base afterwards.
    mVertical = value && std::strcmp(value, "vertical") == 0;
    invalidate();
  }
  AM_ViewControl::setProperty(name, id, value);
}
