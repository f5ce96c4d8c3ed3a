/*
 * Draws a square pad of handles and turns mouse input into parameter values. Handle positions are
 * not stored: handleCentre works them out from the current port values whenever drawing or hit
 * testing needs them, so an engine change shows at the next paint. A press focuses a handle and
 * records its centre and values, mouseDrag works from that record, and setHandleValues clamps,
 * rounds and writes the result. collectHandles sets one order for both painting and picking. The
 * context menu is built anew at each context click, from the handle states and the engine's data
 * block.
 */
#include "AM_View_MultiXY.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_GraphicsTypes.h"
#include "AM_IViewParts.h"
#include "AM_Menu.h"
#include "AM_Modifiers.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

constexpr std::int32_t kHandles = AM_View_MultiXY::kHandles;
const std::uint32_t kMultiXYIntTypes[] = {k_int};
const std::uint32_t kMultiXYFloatTypes[] = {k_float};
const std::uint32_t kChunkTypes[] = {k_chunk};

// Port descriptions, colour and graphic slot names, built once from the handle count.
struct Tables {
  // With four handles the ports run: focus 0, states 1 to 4, X and Y in pairs from 5/6 to 11/12,
  // menu 13, command 14. That fills exactly 3 + 3 * 4 = 15 entries.
  ParameterPortDescription ports[3 + 3 * kHandles] = {};
  char colours[kHandles][32] = {};
  // Slots 0 and 1 are the two backgrounds, so the graphic of handle i sits at 2 + i; draw uses the
  // same offset.
  char graphics[2 + kHandles][32] = {};
  Tables() {
    auto port = [this](std::int32_t index, const std::string& name, const std::uint32_t* types) {
      ParameterPortDescription& p = ports[index];
      p.index = index;
      AM_STD::copyTextToField(p.name, sizeof p.name, name.c_str());
      p.typeCount = 1;
      p.types = types;
    };
    port(0, "FocusedXY", kMultiXYIntTypes);
    for (std::int32_t i = 0; i < kHandles; ++i) {
      port(1 + i, fmt::format("XY {} State", i + 1), kMultiXYIntTypes);
      port(AM_View_MultiXY::xPort(i), fmt::format("XY {} X", i + 1), kMultiXYFloatTypes);
      port(AM_View_MultiXY::yPort(i), fmt::format("XY {} Y", i + 1), kMultiXYFloatTypes);
      AM_STD::copyTextToField(colours[i], 32, fmt::format("XY {} Colour", i + 1).c_str());
      AM_STD::copyTextToField(graphics[2 + i], 32, fmt::format("XY {} Handle", i + 1).c_str());
    }
    port(AM_View_MultiXY::kMenuPort, "Context Menu", kChunkTypes);
    port(AM_View_MultiXY::kCommandPort, "Command", kChunkTypes);
    AM_STD::copyTextToField(graphics[0], 32, "Background");
    AM_STD::copyTextToField(graphics[1], 32, "Background Focused");
  }
};

// Must stay above kTraits, which is initialised from these arrays: objects of one source file are
// constructed in the order of their definitions, so the names are filled in by then.
const Tables kMultiXYTables;

bool isChunk(const ParameterInfo* parameter) {
  return parameter && valueKind(parameter->valueType) == k_chunk;
}

// Sign, at least four characters of |v| with one decimal, zero padded: "+05.0", "-12.5".
std::string signedText(float v) {
  // The sign is written separately and the number taken absolute, so the zero padding applies to
  // the digits alone: 5 gives "+" and "05.0", while 123.4 is already longer than four characters
  // and stays whole.
  return fmt::format("{}{:04.1f}", v < 0.0f ? '-' : '+', std::fabs(v));
}

}  // namespace

std::string AM_View_MultiXY::valueText(float x, float y) {
  return signedText(x) + "/" + signedText(y);
}

const AM_ControlTraits AM_View_MultiXY::kTraits{.typeName = "MultiXY",
                                                .designMenuOrder = 300,
                                                .defaultWidth = 128,
                                                .defaultHeight = 128,
                                                .caption = AM_CaptionPlacement::kLeftBelow,
                                                .ports = kMultiXYTables.ports,
                                                .colourSlots = kMultiXYTables.colours,
                                                .graphicSlots = kMultiXYTables.graphics,
                                                .inTimerChain = true};

AM_View_MultiXY::AM_View_MultiXY(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // The properties are given the addresses of the members, so a change of radius or border takes
  // effect at the next handleCentre call without further bookkeeping.
  mProperties[0] = AM_View_Property::makeFloat("Handle Radius", &mHandleRadius, 2, 100, 10, 1);
  mProperties[1] = AM_View_Property::makeFloat("Border Offset", &mBorderOffset, 0, 100, 0, 1);
  mProperties[2] = AM_View_Property::makeBool("Allow Disable", &mAllowDisable, false);
}

void AM_View_MultiXY::setParameterValue(std::int32_t port, void* value) {
  if (port == kMenuPort) {
    // Keep a copy of the engine's menu block, never more than the parameter's size.
    const ParameterInfo* parameter = mPorts[port].parameter;
    mMenuBlock.clear();
    // A chunk parameter's maxValue is its size in bytes. Null data or a parameter of another kind
    // leaves the copy empty, and a negative size counts as zero.
    if (value && isChunk(parameter)) {
      const auto* bytes = static_cast<const unsigned char*>(value);
      mMenuBlock.assign(bytes, bytes + std::size_t(std::max(parameter->maxValue, 0.0f)));
    }
    return;
  }
  // The command port is only written by this control, in callCommand; values arriving for it are
  // ignored.
  if (port == kCommandPort) return;
  AM_ViewControl::setParameterValue(port, value);
  invalidate();
}

// Leaves out untouched when it returns false, so callers set their own fallback beforehand. Chunk
// ports are refused because their data is a block of bytes, not one float.
bool AM_View_MultiXY::portValue(std::int32_t port, float& out) {
  const ParameterInfo* parameter =
      port >= 0 && port < mPortCount ? mPorts[port].parameter : nullptr;
  AM_View_Interface* provider = viewInterface();
  if (!parameter || !provider || isChunk(parameter)) return false;
  // Integer ports are read as floats too; callers round the result with roundToInt.
  const auto* value =
      static_cast<const float*>(provider->getParameterValuePointer(parameter->ParamID));
  if (!value) return false;
  out = *value;
  return true;
}

// A handle exists only when both its X and its Y port deliver a value; otherwise it is absent and
// is neither drawn nor picked.
std::int32_t AM_View_MultiXY::handleState(std::int32_t i) {
  float x = 0, y = 0, state = 0, focus = 0;
  if (i < 0 || i >= mHandleCount || !portValue(xPort(i), x) || !portValue(yPort(i), y))
    return kAbsent;
  // A handle without a state value counts as on; only a state that rounds to 0 switches it off.
  const bool on = !(portValue(1 + i, state) && roundToInt(state) == 0);
  const bool focused = portValue(kFocusPort, focus) && roundToInt(focus) == i;
  if (mAllowDisable) return !on ? kDisabled : focused ? kFocused : kEnabled;
  return !on || focused ? kFocused : kEnabled;
}

std::int32_t AM_View_MultiXY::focusedHandle() {
  float focus = 0;
  // Only a handle's number: an engine value beyond them (or no number) keeps the last one.
  if (portValue(kFocusPort, focus))
    if (const std::int32_t n = roundToInt(focus); n >= 0 && n < mHandleCount) mFocused = n;
  return mFocused;
}

// The margin g keeps the whole circle inside the pad. With a width of 128, radius 10 and no border
// offset, 108 pixels remain for travel, so a value of 25 in a range of 0 to 100 puts the centre at
// 10 + 0.25 * 108 = 37 from the left edge.
AM_Point AM_View_MultiXY::handleCentre(std::int32_t i) {
  const float g = mBorderOffset + mHandleRadius;
  float x = 0, y = 0;
  portValue(xPort(i), x);
  portValue(yPort(i), y);
  const float xSpan = getMaxValue(xPort(i)) - getMinValue(xPort(i));
  const float ySpan = getMaxValue(yPort(i)) - getMinValue(yPort(i));
  // A range of zero width would divide by zero, so such a handle rests at the minimum end.
  const float nx = xSpan != 0.0f ? (x - getMinValue(xPort(i))) / xSpan : 0.0f;
  const float ny = ySpan != 0.0f ? (y - getMinValue(yPort(i))) / ySpan : 0.0f;
  const AM_Rect& b = mBounds;
  // Y is flipped because screen coordinates grow downwards while larger values belong at the top.
  return {b.x + g + nx * (b.width - 2 * g), b.y + g + (1.0f - ny) * (b.height - 2 * g)};
}

std::vector<std::int32_t> AM_View_MultiXY::collectHandles() {
  std::vector<std::pair<std::int32_t, std::int32_t>> found;  // state, handle
  float focus = -1;
  const bool hasFocus = portValue(kFocusPort, focus);
  for (std::int32_t i = 0; i < mHandleCount; ++i) {
    std::int32_t state = handleState(i);
    if (state == kAbsent) continue;
    // This affects the sorting only: a disabled handle that has the focus is still drawn on top,
    // but draw and mouseDown ask handleState again and treat it as disabled.
    if (hasFocus && roundToInt(focus) == i) state = kFocused;
    found.emplace_back(state, i);
  }
  // Higher states come later and so are painted over lower ones. Among equal states the lower
  // handle number comes last: handles 0 and 2, both enabled, are ordered 2, 0.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  std::vector<std::int32_t> order;
  for (const auto& f : found) order.push_back(f.second);
  return order;
}

std::int32_t AM_View_MultiXY::handleAtPoint(const AM_Point& point) {
  const std::vector<std::int32_t> order = collectHandles();
  // Walks the drawing order backwards, so where circles overlap the one painted on top is picked.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const AM_Point c = handleCentre(*it);
    if (std::hypot(point.x - c.x, point.y - c.y) < mHandleRadius) return *it;
  }
  return -1;
}

void AM_View_MultiXY::setHandleValues(std::int32_t i, float x, float y) {
  // std::clamp requires its lower limit not to exceed the upper one; the std::max keeps that true
  // even if a parameter reports a maximum below its minimum.
  x = std::clamp(x, getMinValue(xPort(i)), std::max(getMinValue(xPort(i)), getMaxValue(xPort(i))));
  y = std::clamp(y, getMinValue(yPort(i)), std::max(getMinValue(yPort(i)), getMaxValue(yPort(i))));
  // Values snap to whole units, or to hundredths during a fine drag: 12.347 becomes 12 or 12.35.
  // Outside a drag, as after a double click, the whole-unit grid applies.
  const float grid = mDragging && mDrag.fine() ? 100.0f : 1.0f;
  x = std::round(x * grid) / grid;
  y = std::round(y * grid) / grid;
  setValue(xPort(i), &x);
  setValue(yPort(i), &y);
  if (!mViewMan) return;
  // Shows the handle and its new values as info text; the tag counts handles from 1. The flag is
  // set after both texts are filled in.
  if (AM_InfoRecord* record = viewParts()->tree().getStateRecord(0)) {
    AM_STD::copyTextToField(record->tag, sizeof record->tag, fmt::format("X/Y{}", i + 1).c_str());
    AM_STD::copyTextToField(record->text, sizeof record->text, valueText(x, y).c_str());
    viewParts()->tree().setStateRecordFlag(0, 1);
  }
}

// Keeps the number in mFocused as well as in the parameter, so the focus also works when no focus
// port is connected.
void AM_View_MultiXY::focusHandle(std::int32_t i) {
  mFocused = i;
  if (mPorts[kFocusPort].parameter) {
    float value = float(i);
    setValue(kFocusPort, &value);
  }
}

// Focuses the handle if exactly one is present; with none or several the choice would be
// arbitrary, so the focus stays as it is.
void AM_View_MultiXY::selectSingleHandle() {
  std::int32_t present = 0, last = -1;
  for (std::int32_t i = 0; i < mHandleCount; ++i)
    if (handleState(i) != kAbsent) ++present, last = i;
  if (present == 1) focusHandle(last);
}

bool AM_View_MultiXY::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // A context click ends here and never starts a drag.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    selectSingleHandle();
    return contextMenu(point);
  }
  const std::int32_t i = handleAtPoint(point);
  // A press on a disabled handle matches neither branch, so it changes no focus and starts no
  // drag, yet the press still counts as handled.
  if (i >= 0 && handleState(i) != kDisabled) {
    focusHandle(i);
    mDragged = i;
    // The centre and both values are recorded before any drag changes them; mouseDrag computes
    // from these and the current point, so rounding errors do not add up from one move to the
    // next.
    mCentreAtPress = handleCentre(i);
    mDrag.press(point);
    portValue(xPort(i), mXAtPress);
    portValue(yPort(i), mYAtPress);
    mDrag.begin(0.0f, AM_ValueDrag::fineAsked(modifiers));
    mDragging = true;
  } else if (i < 0) {
    selectSingleHandle();
  }
  invalidate();
  return true;
}

void AM_View_MultiXY::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mDragging || mDragged < 0) return;
  const std::int32_t i = mDragged;
  float x, y;
  // In fine mode the value moves by a hundredth of a unit per pixel of travel, whatever the size
  // of the pad: 50 pixels add 0.5 to the value at the press.
  if (mDrag.fine()) {
    const AM_Point travel = mDrag.travelXY(point);
    x = travel.x * 0.01f + mXAtPress;
    y = travel.y * 0.01f + mYAtPress;
  } else {
    const float g = mBorderOffset + mHandleRadius;
    const float w = mBounds.width - 2 * g, h = mBounds.height - 2 * g;
    // When the margins use up the pad, for example a width of 20 with radius 10, there is no
    // travel to divide by and the drag does nothing.
    if (w <= 0.0f || h <= 0.0f) return;
    const AM_Point& pressAt = mDrag.pressPoint();
    // Subtracting the distance between press point and centre stops the handle from jumping under
    // the pointer. Pressed at 41 with its centre at 37, an unmoved pointer gives (41 - 4 - 10) /
    // 108 = 0.25, the position it already had.
    const float nx = (point.x - (pressAt.x - mCentreAtPress.x) - mBounds.x - g) / w;
    const float ny = 1.0f - (point.y - (pressAt.y - mCentreAtPress.y) - mBounds.y - g) / h;
    x = nx * (getMaxValue(xPort(i)) - getMinValue(xPort(i))) + getMinValue(xPort(i));
    y = ny * (getMaxValue(yPort(i)) - getMinValue(yPort(i))) + getMinValue(yPort(i));
  }
  setHandleValues(i, x, y);
  invalidate();
}

void AM_View_MultiXY::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // Applies the release position first, which works only while mDragging and mDragged are still
  // set.
  mouseDrag(point, modifiers);
  mDragging = false;
  mDragged = -1;
}

// Resets the handle to its parameters' defaults, or to 0 for a port without a parameter; the
// values still pass through the clamping and rounding of setHandleValues.
void AM_View_MultiXY::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const std::int32_t i = handleAtPoint(point);
  if (i < 0 || handleState(i) == kDisabled) return;
  focusHandle(i);
  const ParameterInfo* xp = getParamInfo(xPort(i));
  const ParameterInfo* yp = getParamInfo(yPort(i));
  setHandleValues(i, xp ? xp->defaultValue : 0.0f, yp ? yp->defaultValue : 0.0f);
}

// Moves the focus, not a value: it steps from the focused handle to the next enabled one, passing
// over absent and disabled handles. Coming back to the start leaves the focus alone.
bool AM_View_MultiXY::mouseWheel(float delta, std::uint32_t /*modifiers*/) {
  const std::int32_t start = focusedHandle();
  const std::int32_t step = delta <= 0.0f ? -1 : 1;
  std::int32_t i = start;
  for (std::int32_t n = 0; n < mHandleCount; ++n) {
    // Adding mHandleCount before the second remainder wraps downwards too, since C++ keeps the
    // sign: from 0 a step of -1 gives -1, then 3.
    i = ((i + step) % mHandleCount + mHandleCount) % mHandleCount;
    if (i == start) return true;
    if (handleState(i) == kEnabled) {
      focusHandle(i);
      invalidate();
      return true;
    }
  }
  return true;
}

void AM_View_MultiXY::draw(AM_Context* context) {
  if (!context) return;
  // The second background is used only while the focused handle's state is kFocused; if its slot
  // is empty, the plain background serves for both cases.
  AM_Graphic* focusedBackground = getGraphic(1);
  AM_Graphic* background = focusedBackground && handleState(focusedHandle()) == kFocused
                               ? focusedBackground
                               : getGraphic(0);
  if (background) background->paint(context, mBounds, 1.0f);
  for (std::int32_t i : collectHandles()) {
    const AM_Point c = handleCentre(i);
    const std::int32_t state = handleState(i);
    if (AM_Graphic* handle = getGraphic(2 + i)) {
      const float r = mHandleRadius;
      // The state picks the position in the handle graphic: 0 for disabled, 0.5 for enabled, 1 for
      // focused.
      handle->paint(context, AM_Rect{c.x - r, c.y - r, 2 * r, 2 * r}, state * 0.5f);
      continue;
    }
    AM_Colour* colour = getColour(i);
    if (!colour) {
      if (!mFallbackColour) {
        mFallbackColour = std::make_unique<AM_Colour>();
        mFallbackColour->setRGBA8(254, 127, 156, 255);
      }
      colour = mFallbackColour.get();
    }
    context->setPaintColour(colour);
    context->fillCircle(c, mHandleRadius);
  }
}

void AM_View_MultiXY::addBlockEntries(AM_Menu::Menu& top, const unsigned char* block,
                                      std::size_t size) {
  // The last element is the menu that receives the next entry. An entry that opens a submenu
  // pushes it, and closing levels pops again, so the top menu at the bottom is never removed.
  std::vector<AM_Menu::Menu*> stack{&top};
  // Only whole entries are read: a block of 100 bytes yields at most three, and the last 4 bytes
  // are ignored.
  for (std::size_t at = 0; block && at + kEntrySize <= size; at += kEntrySize) {
    // Copied with memcpy because the block is a plain byte array that need not be aligned for a
    // 32-bit read.
    std::uint32_t word = 0;
    std::memcpy(&word, block + at, 4);
    if (word & kEndOfList) break;
    // The text stays within its 28 bytes even without a terminator.
    const char* raw = reinterpret_cast<const char*>(block + at + 4);
    const std::string text(raw, strnlen(raw, kEntrySize - 4));
    // Fetched before this entry's closing levels are applied, so those affect the entries after
    // it. The word 0x00030105 adds command 5 with argument 3 to the current menu, then closes one
    // level.
    AM_Menu::Menu* menu = stack.back();
    if (word & kSeparator)
      menu->addSeparator();
    else if (word & kOpensSubMenu)
      stack.push_back(menu->addSubMenu(text));
    else
      menu->addAction(text, [this, word, text] { callCommand(word, text); });
    // Close levels, never past the top menu.
    for (std::uint32_t close = entryClosedLevels(word); close > 0 && stack.size() > 1; --close)
      stack.pop_back();
  }
}

void AM_View_MultiXY::callCommand(std::uint32_t word, const std::string& text) {
  const ParameterInfo* parameter = mPorts[kCommandPort].parameter;
  const std::uint32_t number = entryNumber(word), argument = entryArgument(word);
  std::string problem;
  // The port must hold a chunk of exactly 4 bytes, the size of the command word written below;
  // anything else is logged and nothing is sent.
  if (!parameter)
    problem = "but port not set.";
  else if (!isChunk(parameter))
    problem = "but connected parameter is not complex.";
  else if (parameter->maxValue != 4.0f)
    problem = fmt::format("size of complex parameter is {}, expected {}.",
                          std::int32_t(parameter->maxValue), 4);
  if (problem.empty()) {
    std::uint32_t value = word;
    setValue(kCommandPort, &value);
    return;
  }
  const std::string line =
      fmt::format("ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', {}\n", getName(),
                  number, argument, text, problem);
  AM_STD::debugPrintf("%s", line.c_str());
}

bool AM_View_MultiXY::contextMenu(const AM_Point& point) {
  AM_Menu::Menu menu;
  if (mAllowDisable) {
    for (std::int32_t i = 0; i < mHandleCount; ++i) {
      float state = 0;
      // Handles without a state value get no entry, as there would be nothing to switch.
      if (!portValue(1 + i, state) || handleState(i) == kAbsent) continue;
      const bool on = roundToInt(state) != 0;
      // The action captures the state seen while the menu was built and writes its opposite.
      AM_Menu::Action* item = menu.addAction(fmt::format("Enable XY{}", i + 1), [this, i, on] {
        float value = on ? 0.0f : 1.0f;
        setValue(1 + i, &value);
        invalidate();
      });
      item->setCheckable(true, on);
    }
  }
  if (isChunk(mPorts[kMenuPort].parameter)) {
    const ParameterInfo* parameter = mPorts[kMenuPort].parameter;
    AM_View_Interface* provider = viewInterface();
    // The engine's current block is preferred; the copy kept by setParameterValue serves when no
    // live pointer is available.
    const auto* live = provider ? static_cast<const unsigned char*>(
                                      provider->getParameterValuePointer(parameter->ParamID))
                                : nullptr;
    if (live)
      addBlockEntries(menu, live, std::size_t(std::max(parameter->maxValue, 0.0f)));
    else
      addBlockEntries(menu, mMenuBlock.data(), mMenuBlock.size());
  }
  return mViewMan ? viewParts()->menus().popupMenuAt(point, 0, menu) : false;
}
