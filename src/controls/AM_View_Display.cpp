/*
 * Shows a parameter's value as text or as a frame of a graphic, and lets the user change it by
 * drag, step, wheel, menu, double click or drop. Connecting port 0 fixes the range and picks where
 * value names come from: a product menu entry or a table of texts. The drawing, the menus, the
 * wheel and the drops then read that choice. The display's own edits pass through applyValue().
 * For a k_target parameter the value is another parameter's id, and a press starts a beam that is
 * dragged to the control to assign. The beam state is partly static, so displays share it and one
 * gesture runs at a time.
 */
#include "AM_View_Display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlChoice.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ModuleDescription.h"
#include "AM_PropertyLine.h"
#include "AM_RootView.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "AM_View_ModalMessageBox.h"
#include "ParameterInfo.h"
#include "ProcessDescription.h"
#include "ProductMenu.h"

// Not owned. mouseDown() clears it, each drag step works it out again, and mouseUp() takes it out
// once and clears it.
AM_ViewControl* AM_View_Display::sBeamTarget = nullptr;
// Set afresh on a press and then only enlarged until the next one, so invalidating it also covers
// the places where the beam was drawn earlier in the same gesture.
AM_Rect AM_View_Display::sBeamRect;

namespace {

// Port 0 takes two kinds of value. With k_int the number is a choice within the range; with
// k_target it is a parameter id, which switches mouse, menu and text to the destination branches.
const std::uint32_t kDisplayIntegerTypes[] = {k_int, k_target};
const std::uint32_t kDisplayMeterTypes[] = {k_meter};
const std::uint32_t kDisplayTargetTypes[] = {k_float, k_int};
// The first number is the port index that the code below passes to getParamInfo().
const ParameterPortDescription kDisplayPorts[3] = {{0, "integer", 2, kDisplayIntegerTypes},
                                                   {1, "meter", 1, kDisplayMeterTypes},
                                                   {2, "target", 2, kDisplayTargetTypes}};
// The order must match the enum below, because draw() passes those constants as slot numbers.
const char kDisplayColourNames[4][32] = {"Background", "Border", "Text", "TextInactive"};
const char kDisplayGraphicNames[2][32] = {"DisplayBackground", "DisplayValue"};
// The position in this list is the number stored by the "Drag Mode" property, 0 to 2.
const char kDragModeNames[3][32] = {"auto", "force drag", "force menu"};
enum : std::int32_t {
  kDisplayBackground = 0,
  kDisplayBorder = 1,
  kDisplayText = 2,
  kTextInactive = 3
};
enum : std::int32_t { kDisplayGraphicBackground = 0, kDisplayGraphicValue = 1 };

// performEditMenuCommand() decodes this constant and compares the arguments instead of testing for
// -1, so the test holds however the encoding packs a negative number.
constexpr std::uint32_t kUnassignCommand = AM_MenuCommand::encode(AM_View_Display::kKindValue, -1);
// How many parameter ids after a matrix destination siblingsOf() looks at. An id without a
// parameter uses up one of them.
constexpr std::int32_t kMaxSiblings = 7;

// A sibling's title: a numbering prefix ("Osc #1 ") goes when text follows it.
std::string siblingTitle(const char* longName) {
  const std::string name(longName);
  const std::size_t hash = name.rfind('#');
  // "Osc #1 Level" has its last '#' at 4, a digit at 5 and a space at 6, so the title is the text
  // from 7, "Level". "Osc #1" has nothing after the number and stays whole, as does "Osc #12
  // Level", where a second digit stands in the place of the space.
  if (hash != std::string::npos && hash + 2 < name.size() && name[hash + 1] <= '9' &&
      name[hash + 2] == ' ' && hash + 3 < name.size())
    return name.substr(hash + 3);
  return name;
}

}  // namespace

const AM_ControlTraits AM_View_Display::kTraits{.typeName = "Display",
                                                .designMenuOrder = 50,
                                                .defaultWidth = 64,
                                                .defaultHeight = 12,
                                                .caption = AM_CaptionPlacement::kLeftBelow,
                                                .ports = kDisplayPorts,
                                                .colourSlots = kDisplayColourNames,
                                                .graphicSlots = kDisplayGraphicNames,
                                                .takesWheelGestures = true};

AM_View_Display::AM_View_Display(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  mProperties[0] = AM_View_Property::makeBool("Value Menu upside down", &mMenuUpsideDown, false);
  mProperties[1] = AM_View_Property::makeBool("Sort Menu alphabetically", &mSortMenu, false);
  mProperties[2] = AM_View_Property::makeInt("normedMouseTravel", &mNormedMouseTravel, 0, 100, 0);
  mProperties[3] = AM_View_Property::makeInt("inactiveValue", &mInactiveValue, -100, 100, 0);
  mProperties[4] = AM_View_Property::makeBool("only On-Off Feedback", &mOnOffFeedback, false);
  mProperties[5] = AM_View_Property::makeInt("Drag Mode", &mDragMode, 0, 2, 0, kDragModeNames, 3);
}

AM_View_Display::~AM_View_Display() {
  // A display can be the target of another display's beam, so its address must not stay in the
  // static after it is destroyed.
  if (sBeamTarget == this) sBeamTarget = nullptr;
  // Undoes the setOverlay() of mouseDown() when the display is destroyed before mouseUp() could do
  // it.
  if (mBeamActive && mViewMan) viewParts()->drawing().setOverlay(this, false);
}

AM_View_Property* AM_View_Display::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnProperties ? &mProperties[index] : nullptr;
}

// The cast is needed because getParamInfo() is not callable on a const object. The result is null
// while nothing is connected, and callers test for that.
const ParameterInfo* AM_View_Display::parameter() const {
  return const_cast<AM_View_Display*>(this)->getParamInfo(0);
}

// The mask holds 128 bits in words of 32. Value 37 is word 1, bit 5. Without a mask any value
// passes, even a negative one; with a mask, values outside 0 to 127 are refused before they could
// index past the words.
bool AM_View_Display::allowed(const ParameterInfo& p, std::int32_t value) const {
  if (!p.hasAllowedSources) return true;
  if (value < 0 || value >= 128) return false;
  return (p.allowedSources[value / 32] >> (value % 32) & 1u) != 0;
}

// --- binding and values ------------------------------------------------------------------------

void AM_View_Display::connectParameterPort(std::int32_t port, const ParameterInfo* p) {
  // The meter value is not pushed to this class. Joining the timer chain lets timer() poll it, and
  // zero stands in until the first poll.
  if (port == 1 && p) {
    mMeterMinimum = p->minValue;
    mMeterMaximum = p->maxValue;
    mMeterValue = 0.0f;
    setInTimerChain(true);
  }
  if (port == 0) {
    // Both name sources are emptied first, also when the port is disconnected, so names of the
    // previous parameter cannot be shown for the new one.
    mValueNames.clear();
    mMenuEntry = nullptr;
    if (p && valueKind(p->valueType) == k_int) {
      mMinimum = p->minValue;
      mMaximum = p->maxValue;
      mDefault = p->defaultValue;
      // Name sources are tried in order: the modulation menu for a wide modulation source, the
      // entry named by the parameter's menu key, and last one text per value. The table is filled
      // when no entry was found, so at most one source is set. The first two also switch to
      // kMenuForce, which makes a press open the menu even where the range is wide enough for
      // dragging.
      if (isModSource(*p) && p->maxValue > 10.0f) {
        mMenuEntry = findModulationMenuEntry(
            "ModulationMenu",
            mViewMan ? viewParts()->session().getProcessDescription().productName : "");
        mDragMode = kMenuForce;
      }
      if (!mMenuEntry && hasMenuKey(*p) && mViewMan) {
        // The key may fill its field: copy it out with a terminator.
        char key[sizeof p->menuKey + 1] = {};
        std::memcpy(key, p->menuKey, sizeof p->menuKey);
        mDragMode = kMenuForce;
        mMenuEntry = viewParts()->session().findInstanceEntry(key);
      }
      AM_View_Interface* provider = viewInterface();
      if (!mMenuEntry && provider) {
        // A range from a record is checked before it sizes anything.
        const double count = double(p->maxValue) - double(p->minValue) + 1.0;
        // A range of 0 to 3 gives a count of 4. A NaN in the range fails both comparisons, so it
        // leaves the table empty like a reversed or huge range does.
        if (count >= 1.0 && count <= 65536.0) {
          mValueNames.resize(std::size_t(count));
          for (std::size_t i = 0; i < mValueNames.size(); ++i) {
            const float v = p->minValue + float(i);
            char text[32] = {};
            provider->getParameterValueText(p->ParamID, &v, text);
            std::memcpy(mValueNames[i].data(), text, 32);
            // The last byte is set to zero because the copy takes all 32 bytes and later readers
            // treat the name as a C string.
            mValueNames[i][31] = 0;
          }
        }
      }
    } else if (p) {
      // Other types, such as k_target, need just the range here; valueText() asks the provider for
      // a target's name when it is needed.
      mMinimum = p->minValue;
      mMaximum = p->maxValue;
      mDefault = p->defaultValue;
    }
  }
  AM_ViewControl::connectParameterPort(port, p);
}

// The pane is kept by name and looked up on each call, so no pointer to it is held between calls.
// Callers must handle null.
AM_ViewControl* AM_View_Display::clientPane() const {
  if (mClientPane.empty() || !mViewMan) return nullptr;
  return findInEditor(mClientPane.c_str());
}

// The index is a layer number counted from zero. Values beyond the pane's layers are ignored, so a
// parameter may have more values than the pane has layers, and the layer already showing is not
// selected again.
void AM_View_Display::selectClientChild(std::int32_t index) {
  AM_ViewControl* pane = clientPane();
  if (!pane || index < 0 || index >= pane->getLayerCount()) return;
  if (index == pane->getCurrentLayer()) return;
  pane->selectLayer(index);
}

void AM_View_Display::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  if (port != 0 || !value || !parameter()) return;
  mValue = *static_cast<float*>(value);
  // Layers count from the parameter's minimum: value 3 with minimum 1 selects layer 2.
  selectClientChild(roundToInt(mValue - mMinimum));
}

// Unlike setParameterValue(), this also posts the new value to the info display, and it leaves the
// client pane alone.
void AM_View_Display::setValue(std::int32_t port, void* value) {
  AM_ViewControl::setValue(port, value);
  if (port == 0 && value) {
    mValue = *static_cast<float*>(value);
    postParameterInfo();
  }
}

// Takes a copy because setValue() wants a writable pointer. Callers clamp or round beforehand, as
// nothing is checked here.
void AM_View_Display::applyValue(float value) {
  float v = value;
  setValue(0, &v);
  invalidate();
}

// An empty result means that there is no name for the value. postParameterInfo() then falls back
// to the number, while draw() paints no text.
std::string AM_View_Display::valueText(float value) const {
  const ParameterInfo* p = parameter();
  if (!p) return {};
  const std::int32_t rounded = roundToInt(value);
  if (!mValueNames.empty()) {
    // Only within the names: a value from a preset or a rebound parameter may lie outside.
    const double at = std::floor(double(value) - double(mMinimum));
    // The position is rounded down, not to the nearest: with minimum 1, value 2.6 gives position
    // 1, the second name. Rounding down also turns a value slightly below the minimum into -1,
    // which is refused, where a plain cast would give 0 and show the first name.
    if (at >= 0 && at < double(mValueNames.size())) return mValueNames[std::size_t(at)].data();
    return {};
  }
  if (mMenuEntry) {
    for (const ProductMenuEntry& item : mMenuEntry->entries)
      if (item.id == rounded) return item.name;
    return {};
  }
  // The value is the id of the assigned parameter, with -1 for none. An id the provider does not
  // know gives an empty text.
  if (valueKind(p->valueType) == k_target) {
    if (rounded == -1) return "none";
    AM_View_Interface* provider = viewInterface();
    const ParameterInfo* target = provider ? provider->getParameterInfo(rounded, false) : nullptr;
    if (!target) return {};
    const AM_ModuleDescription* module = provider->getModuleInfo(target->moduleID);
    return AM_STD::format("%s: %s", module ? module->displayName : "", target->longName);
  }
  return {};
}

void AM_View_Display::postParameterInfo() {
  const ParameterInfo* p = parameter();
  if (!p || isInternal(*p) || !mViewMan) return;
  std::string text = valueText(mValue);
  if (text.empty()) text = AM_STD::format("%d", roundToInt(mValue));
  showParameterInfo(*p, text.c_str());
}

bool AM_View_Display::mouseEntered(const AM_Point& /*point*/) {
  postParameterInfo();
  return false;
}

void AM_View_Display::timer() {
  const ParameterInfo* meter = getParamInfo(1);
  AM_View_Interface* provider = viewInterface();
  if (!meter || !provider || !isVisible(true)) return;
  const auto* v = static_cast<const float*>(provider->getParameterValuePointer(meter->ParamID));
  // NaN differs from itself, so without the extra test a meter stuck at NaN would cause a repaint
  // on each tick.
  if (!v || *v == mMeterValue || (std::isnan(*v) && std::isnan(mMeterValue))) return;
  mMeterValue = *v;
  invalidate();
}

// --- mouse -------------------------------------------------------------------------------------

std::int32_t AM_View_Display::nextIterateValue() const {
  // Wraps from the maximum to the minimum: in the range 0 to 3, value 3 gives 4, which is too
  // high, and so 0.
  std::int32_t next = roundToInt(mValue) + 1;
  if (float(next) > mMaximum) next = std::int32_t(mMinimum);
  return next;
}

// Chooses the gesture and leaves its mark for the later events: mBeamActive for a beam, mDragArmed
// for a value drag, neither for an iterate step or a menu. A parameter with a single possible
// value is not handled, nor is a type other than k_int and k_target.
bool AM_View_Display::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  const ParameterInfo* p = parameter();
  if (!p || p->minValue == p->maxValue || !mViewMan) return false;
  const std::uint32_t kind = valueKind(p->valueType);
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (kind == k_target) {
      openDestinationMenu(point);
      return true;
    }
    if (kind != k_int) return false;
    // Values are listed when the range is below 40, so 0 to 12 gets its items and 0 to 127 just
    // the parameter items. An iterating display lists them at any range, because its plain press
    // steps and opens no menu.
    openValueMenu(point, mIterate || mMaximum - mMinimum < 40.0f);
    return true;
  }
  if (kind == k_target) {
    mLastPoint = point;
    // The fixed end of the beam; mLastPoint is the moving one. Both must be set before
    // updateBeamRect() reads them.
    mCentre = {mBounds.x + mBounds.width * 0.5f, mBounds.y + mBounds.height * 0.5f};
    mBeamActive = 1;
    sBeamTarget = nullptr;
    viewParts()->drawing().setOverlay(this, true);
    updateBeamRect(true);
    viewParts()->drawing().invalidateRect(sBeamRect);
    return true;
  }
  if (kind != k_int) return false;
  if (mIterate) {
    // In auto mode a range must exceed 49 to be dragged: 0 to 127 drags, while 0 to 49 opens the
    // menu.
    applyValue(float(nextIterateValue()));
  } else if ((mMaximum - mMinimum > 49.0f && mDragMode == kDragAuto) || mDragMode == kDragForce) {
    mLastPoint = point;
    mDragArmed = 1;
  } else {
    openValueMenu(point, true);
  }
  return true;
}

// Serves three gestures, tested in this order: moving the beam, changing the value by vertical
// travel, and, on an iterating display, painting its value onto similar neighbours.
void AM_View_Display::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const ParameterInfo* p = parameter();
  if (!p || !mViewMan) return;
  if (mBeamActive) {
    hideOverlayPanes(mOverlaysHidden, true, mViewMan);
    viewParts()->drawing().invalidateRect(sBeamRect);
    mLastPoint = point;
    sBeamTarget = nullptr;
    AM_ViewControl* under = editorControlAt(point);
    if (under && under != this) {
      // A control qualifies in either direction: it has a parameter that can be modulated, or it
      // accepts this display's own parameter as a source (kind 4 with its id). mouseUp() puts the
      // same target and kind 4 questions again to decide what the drop does.
      const ParameterInfo* target = under->findModulationTargetPort(1, nullptr, -1);
      if ((target && isModTarget(*target)) || under->acceptsModulationSource(1, nullptr, -1) ||
          under->acceptsModulationSource(4, nullptr, p->ParamID))
        sBeamTarget = under;
    }
    updateBeamRect(false);
    viewParts()->drawing().invalidateRect(sBeamRect);
    return;
  }
  if (mDragArmed) {
    float dy = point.y - mLastPoint.y;
    // The setting is the percentage of the root view's height that covers the whole range. At 50,
    // with a root 400 high and a range of 0 to 100, 200 units of travel span the range, so a move
    // of 20 changes the value by 10. At 0, one unit of travel is one unit of value.
    if (mNormedMouseTravel != 0) {
      const AM_ViewControl* root = viewParts()->tree().getRootView();
      const float height = root ? root->bounds().height : 0.0f;
      if (height > 0.0f)
        dy = dy / (float(mNormedMouseTravel) / 100.0f * height) * (mMaximum - mMinimum);
    }
    // mLastPoint moves on only when a step is applied. Slow movement therefore adds up until it is
    // worth a whole unit, instead of being lost event by event. A smaller y raises the value.
    if (std::fabs(dy) >= 1.0f) {
      mLastPoint = point;
      applyValue(std::clamp(mValue - dy, mMinimum, mMaximum));
    }
    return;
  }
  if (!mIterate) return;
  AM_ViewControl* parentNode = parentControl();
  AM_ViewControl* other =
      parentNode ? parentNode->getControlInPoint(point, false, nullptr) : nullptr;
  if (!other || other == this || other->parentControl() != parentNode) return;
  // Painting reaches only controls that look like cells of the same row or grid: same parent, same
  // size, same range and the same first letter in the short name. Without these tests a drag could
  // write the value into an unrelated parameter.
  if (other->bounds().width != mBounds.width || other->bounds().height != mBounds.height) return;
  const ParameterInfo* q = other->getParamInfo(0);
  if (!q || q->minValue != p->minValue || q->maxValue != p->maxValue ||
      q->shortName[0] != p->shortName[0])
    return;
  float v = mValue;
  other->setValue(0, &v);
}

void AM_View_Display::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (!mBeamActive || !mViewMan) return;
  hideOverlayPanes(mOverlaysHidden, false, mViewMan);
  viewParts()->drawing().invalidateRect(sBeamRect);
  mBeamActive = 0;
  viewParts()->drawing().setOverlay(this, false);
  // The target is taken out and the shared state cleared before the drop is carried out, so the
  // early returns below leave no beam behind.
  AM_ViewControl* target = sBeamTarget;
  sBeamTarget = nullptr;
  const ParameterInfo* p = parameter();
  if (!target || !p) return;
  // With a destination, this display stores that parameter's id as its own value, unless it
  // already holds it. Without one, the roles turn round and the target is offered this display's
  // parameter as a source.
  const ParameterInfo* destination = target->findModulationTargetPort(1, nullptr, -1);
  if (!destination) {
    if (target->acceptsModulationSource(4, nullptr, p->ParamID))
      target->dropModulationSource(4, nullptr, p->ParamID);
  } else if (isModTarget(*destination) && float(destination->ParamID) != mValue) {
    applyValue(float(destination->ParamID));
  }
}

// The reset to the default depends on mDragArmed still being set from the press; mouseUp() does
// not clear it. Clearing it there would disable the reset.
void AM_View_Display::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  const ParameterInfo* p = parameter();
  if (!p || valueKind(p->valueType) != k_int) return;
  if (mIterate) applyValue(float(nextIterateValue()));
  if (mDragArmed) applyValue(float(roundToInt(mDefault)));
}

bool AM_View_Display::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  const ParameterInfo* p = parameter();
  if (!p || valueKind(p->valueType) != k_int || isAction(*p)) return true;
  const std::int32_t current = roundToInt(mValue);
  std::int32_t next = current;
  if (mMenuEntry) {
    const auto& items = mMenuEntry->entries;
    // Steps go from entry to entry in menu order, not by number, so the current value must be
    // found first. If it is not in the entry there is no neighbour to go to and the wheel does
    // nothing.
    const auto at = std::find_if(items.begin(), items.end(),
                                 [&](const ProductMenuEntry& e) { return e.id == current; });
    if (at == items.end()) return true;
    const auto usable = [&](const ProductMenuEntry& e) { return e.id >= 0 && allowed(*p, e.id); };
    if (amount < 1.0f) {
      // A reverse iterator made from a position refers to the element before it, so the search
      // starts with the previous entry. If no usable entry is found, next keeps the current value.
      for (auto it = std::make_reverse_iterator(at); it != items.rend(); ++it)
        if (usable(*it)) {
          next = it->id;
          break;
        }
    } else {
      for (auto it = at + 1; it != items.end(); ++it)
        if (usable(*it)) {
          next = it->id;
          break;
        }
    }
  } else {
    // The amount sets direction more than distance: 3.0 steps by 1, -2.5 by -1, and 0.5 is cut to
    // 0 and ignored.
    const std::int32_t step = amount > 1.0f ? 1 : amount < -1.0f ? -1 : std::int32_t(amount);
    if (step == 0) return true;
    std::int32_t v = current;
    // Walks over values the mask forbids. With 0, 1 and 4 allowed, a step up from 1 passes 2 and 3
    // and stops at 4. The loop ends because v moves steadily towards a bound, and passing that
    // bound restores the current value.
    for (;;) {
      v += step;
      if (float(v) > mMaximum || float(v) < mMinimum) {
        v = current;  // no allowed value on the way
        break;
      }
      if (allowed(*p, v)) break;
    }
    next = v;
  }
  // The ids of menu entries are not tied to the parameter's range, so the result is clamped before
  // it is applied.
  const float clamped = std::clamp(float(next), mMinimum, mMaximum);
  if (clamped != mValue) applyValue(clamped);
  return true;
}

// --- menus -------------------------------------------------------------------------------------

std::int32_t AM_View_Display::addValueItems(std::int32_t submenu) {
  const ParameterInfo* p = parameter();
  if (!p || !mViewMan) return 0;
  const std::int32_t current = roundToInt(mValue);
  // An action is sent even when its value does not change, so no item is ticked as its current
  // state.
  const bool ticks = !isAction(*p);
  std::int32_t currentItem = 0;
  // Items carry the distance from the minimum, and performEditMenuCommand() adds the minimum back.
  // With minimum -12, value -5 is stored as 7 and read back as -5. Changing one side requires
  // changing the other.
  const auto add = [&](std::int32_t v, const char* text) {
    const bool isCurrent = v == current;
    const std::uint32_t flags =
        isCurrent && ticks ? AM_ViewMenuItem::kCheckedItem : AM_ViewMenuItem::kCheckBox;
    const std::int32_t at = viewParts()->menus().addMenuItem(
        submenu, AM_MenuCommand::encode(kKindValue, v - std::int32_t(mMinimum)), text, 0, flags, 0);
    if (isCurrent) currentItem = at;
  };
  if (!mValueNames.empty()) {
    const std::int32_t n = std::int32_t(mValueNames.size());
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t i = mMenuUpsideDown ? n - 1 - k : k;
      const std::int32_t v = std::int32_t(mMinimum) + i;
      // A hidden or forbidden value is left out of the menu but keeps its place in the table, so
      // the values of the items after it do not shift.
      if (std::strcmp(mValueNames[std::size_t(i)].data(), "#hidden") == 0 || !allowed(*p, v))
        continue;
      add(v, mValueNames[std::size_t(i)].data());
    }
  } else if (mMenuEntry) {
    for (const ProductMenuEntry& item : mMenuEntry->entries) {
      if (item.name == "#hidden") continue;
      if (item.name == "-") {
        viewParts()->menus().addMenuItem(submenu, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
        continue;
      }
      // An entry named "default" stands for the parameter's default value; its own id is ignored.
      const std::int32_t v = item.name == "default" ? roundToInt(mDefault) : item.id;
      if (!allowed(*p, v) || float(v) < mMinimum || float(v) > mMaximum) continue;
      add(v, item.name.c_str());
    }
  }
  return currentItem;
}

void AM_View_Display::openValueMenu(const AM_Point& point, bool withItems) {
  viewParts()->menus().beginMenu(this, point, 0);
  if (withItems) {
    addValueItems(0);
    viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  }
  // Sorting comes before buildParameterMenu(), so the parameter items are added afterwards and
  // stay below the sorted values.
  if (mSortMenu) viewParts()->menus().sortMenus();
  buildParameterMenu(0);
  viewParts()->menus().showMenu();
}

// A slot counts when its module's display name begins with 'M' or 'X'. A missing provider or
// module leaves the letter at zero and is refused.
bool AM_View_Display::isMatrixTarget(const ParameterInfo& d) const {
  AM_View_Interface* provider = viewInterface();
  const AM_ModuleDescription* module = provider ? provider->getModuleInfo(d.moduleID) : nullptr;
  const char first = module ? module->displayName[0] : 0;
  if (isMatrixSlot(d) && (first == 'M' || first == 'X')) return true;
  AM_STD::debugPrintf("Not a Modmatrix target %s", d.longName);
  return false;
}

// Collects the k_int parameters that follow a destination, up to the next k_target or a change of
// module. For a destination with id 40, followed by an integer, a float, an integer and another
// target, the result is 41 and 43. Ids without a parameter are passed over.
std::vector<const ParameterInfo*> AM_View_Display::siblingsOf(const ParameterInfo& d) const {
  std::vector<const ParameterInfo*> out;
  AM_View_Interface* provider = viewInterface();
  if (!provider) return out;
  for (std::int32_t k = 1; k <= kMaxSiblings; ++k) {
    const ParameterInfo* s = provider->getParameterInfo(d.ParamID + k, false);
    if (!s) continue;
    if (valueKind(s->valueType) == k_target || s->moduleID != d.moduleID) break;
    if (valueKind(s->valueType) == k_int) out.push_back(s);
  }
  return out;
}

bool AM_View_Display::addSiblingSubmenus(std::int32_t submenu) {
  const ParameterInfo* d = parameter();
  AM_View_Interface* provider = viewInterface();
  if (!d || !provider || !isMatrixTarget(*d)) return false;
  bool added = false;
  // The table gets its full size at once, because the menu items below are given pointers into it
  // and growing it while filling could move the texts.
  mSiblingTexts.assign(kMaxSiblingItems, {});
  std::int32_t items = 0;
  for (const ParameterInfo* s : siblingsOf(*d)) {
    if (provider->isParameterConnected(s->ParamID)) continue;
    const std::int32_t sub =
        viewParts()->menus().addSubMenu(submenu, siblingTitle(s->longName).c_str(), 0, true);
    if (sub < 0) break;
    added = true;
    const auto* now = static_cast<const float*>(provider->getParameterValuePointer(s->ParamID));
    // Without a current value, one below the minimum is used; the loop does not reach it, so no
    // item is ticked.
    const std::int32_t current = now ? roundToInt(*now) : std::int32_t(s->minValue) - 1;
    for (std::int32_t v = std::int32_t(s->minValue); float(v) <= s->maxValue; ++v) {
      if (items >= kMaxSiblingItems) return added;
      char* text = mSiblingTexts[std::size_t(items++)].data();
      const float value = float(v);
      char name[32] = {};
      provider->getParameterValueText(s->ParamID, &value, name);
      std::memcpy(text, name, 32);
      text[31] = 0;
      // The sibling's description goes along as item data. That is how performEditMenuCommand()
      // knows that the choice belongs to this parameter and not to the display's own.
      viewParts()->menus().addMenuItem(
          sub, AM_MenuCommand::encode(kKindValue, v - std::int32_t(s->minValue)), text, 0,
          AM_ViewMenuItem::checkedIf(v == current), AM_ViewMenuItem::dataOf(s));
    }
  }
  return added;
}

void AM_View_Display::openDestinationMenu(const AM_Point& point) {
  const ParameterInfo* d = parameter();
  AM_View_Interface* provider = viewInterface();
  if (!d || !provider) return;
  viewParts()->menus().beginMenu(this, point, 0);
  if (isMatrixSlot(*d) && addSiblingSubmenus(0))
    viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t current = roundToInt(mValue);
  // Here -1 means that the submenu does not exist yet. It is made when the first usable recent
  // parameter turns up, so no empty "Assign Recent" appears.
  std::int32_t recent = -1;
  for (std::int32_t k = 0; k < 10; ++k) {
    const ParameterInfo* r = viewParts()->input().getRecentParameter(k + 1);
    if (!r || valueKind(r->valueType) != k_float || !isModTarget(*r)) continue;
    if (recent < 0) recent = viewParts()->menus().addSubMenu(0, "Assign Recent", 0, false);
    if (recent < 0) break;
    const AM_ModuleDescription* module = provider->getModuleInfo(r->moduleID);
    const std::string text =
        AM_STD::format("%s: %s", module ? module->displayName : "", r->longName);
    // Destination items carry the parameter id itself, with no minimum subtracted, to match the
    // k_target branch of performEditMenuCommand().
    viewParts()->menus().addMenuItem(recent, AM_MenuCommand::encode(kKindValue, r->ParamID),
                                     text.c_str(), 0,
                                     AM_ViewMenuItem::checkedIf(r->ParamID == current), 0);
  }
  if (current != -1) {
    const ParameterInfo* shown = provider->getParameterInfo(current, false);
    const AM_ModuleDescription* module = shown ? provider->getModuleInfo(shown->moduleID) : nullptr;
    const std::string text = AM_STD::format("unassign %s: %s", module ? module->displayName : "",
                                            shown ? shown->longName : "");
    viewParts()->menus().addMenuItem(0, kUnassignCommand, text.c_str(), 0, 0, 0);
  } else {
    viewParts()->menus().addMenuItem(0, kUnassignCommand, "not assigned", 0,
                                     AM_ViewMenuItem::kCheckedItem, 0);
  }
  // One submenu per module with modulation targets, in parameter order.
  const std::int32_t count = provider->getNumParameters(false);
  std::int32_t module = -2, sub = -1;
  bool first = true;
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* t = provider->getParameterInfo(i, false);
    if (!t || isPresetOnly(*t) || valueKind(t->valueType) != k_float || !isModTarget(*t)) continue;
    // A submenu begins whenever the module differs from that of the previous target, so a module's
    // targets share one submenu only if they lie together in parameter order. If a submenu cannot
    // be made, its targets are skipped until the next module.
    if (t->moduleID != module) {
      module = t->moduleID;
      const AM_ModuleDescription* m = provider->getModuleInfo(module);
      if (first) viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
      first = false;
      sub = viewParts()->menus().addSubMenu(0, m ? m->displayName : "?", 0, true);
    }
    if (sub < 0) continue;
    viewParts()->menus().addMenuItem(sub, AM_MenuCommand::encode(kKindValue, i), t->longName, 0,
                                     AM_ViewMenuItem::checkedIf(i == current), 0);
  }
  if (mSortMenu) viewParts()->menus().sortMenus();
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  buildParameterMenu(0);
  viewParts()->menus().showMenu();
}

// Returns the siblings of a matrix slot to their defaults. Each old value is recorded for undo
// before it is overwritten. The caller commits, so that the reset and its own change form one
// step.
void AM_View_Display::resetSiblings(const ParameterInfo& d) {
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  for (const ParameterInfo* s : siblingsOf(d)) {
    AM_STD::debugPrintf("InfoDisplay defaults alien parameter value %d for %s",
                        roundToInt(s->defaultValue), s->longName);
    viewParts()->undos().pushParameterUndo(*s);
    float v = s->defaultValue;
    provider->view_setParameter(s->ParamID, &v);
  }
  invalidate();
}

bool AM_View_Display::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  const auto [kind, index] = command;
  // The owner tag tells which menu the choice came from. Toggles 1 and 2 and the pane item belong
  // to the design menu and are matched here; its other commands go to the base class.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    if (kind == kKindToggle && index == 1) {
      mIterate = !mIterate;
      return true;
    }
    if (kind == kKindToggle && index == 2) {
      mInvisibleDefault = !mInvisibleDefault;
      invalidate();
      return true;
    }
    if (kind == kKindAttachPane) {
      // The menu may outlive a pane: only a pane still in the tree is taken.
      if (const AM_ViewControl* pane = AM_ControlChoice::chosen(viewParts(), *item, "Pane")) {
        mClientPane = pane->getName();
        invalidate();
      }
      return true;
    }
    return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  const ParameterInfo* p = parameter();
  AM_View_Interface* provider = viewInterface();
  if (ownerTag != 0 || kind != kKindValue || !p || !provider || !mViewMan)
    return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const auto* alien = item->dataPointer<const ParameterInfo>();
  // The item names a different parameter, a sibling from addSiblingSubmenus(). It is set directly
  // through the provider with its own undo step, and the index counts from that parameter's
  // minimum, not from mMinimum.
  if (alien && alien != p) {
    AM_STD::debugPrintf("Display sets alien parameter!");
    const float v = float(index) + alien->minValue;
    if (valueKind(alien->valueType) == k_chunk) {
      AM_STD::debugPrintf(
          "ALERT! InfoDisplay sets value for unknown parameter (nullptr or complex)");
      return true;
    }
    AM_STD::debugPrintf("InfoDisplay sets alien parameter value %d for %s", roundToInt(v),
                        alien->longName);
    viewParts()->undos().pushParameterUndo(*alien);
    float sent = v;
    provider->view_setParameter(alien->ParamID, &sent);
    viewParts()->undos().commitUndo();
    invalidate();
    return true;
  }
  // One undo step: the value and, for an unassign, the siblings it resets.
  viewParts()->undos().pushParameterUndo(this, 0, "Change Parameter");
  float v = 0.0f;
  if (valueKind(p->valueType) == k_target) {
    // For a destination the index is the parameter id. Both -1 and 0 also reset the siblings,
    // which must happen before the commit below to belong to the same undo step.
    v = index == AM_MenuCommand::decode(kUnassignCommand).argument ? -1.0f : float(index);
    if (v == -1.0f || v == 0.0f) resetSiblings(*p);
  } else {
    v = float(index) + mMinimum;
  }
  v = float(roundToInt(v));
  // A value that does not change is not sent again, except for an action, which has to fire each
  // time it is chosen.
  if (v != mValue || isAction(*p)) {
    AM_STD::debugPrintf("ParameterValueSet ( 0, &inValue ); %f", double(v));
    applyValue(v);
  }
  viewParts()->undos().commitUndo();
  // For a value item the index already counts from the minimum, so it serves as the layer number.
  // The sign test keeps an unassign from selecting anything.
  if (command.signedArgument() >= 0) selectClientChild(index);
  return true;
}

bool AM_View_Display::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  addFontMenuItems();
  // The "Pane" label and kKindAttachPane are used again in performEditMenuCommand() to resolve the
  // choice, so the two places must agree. The toggle numbers below are tied to it in the same way.
  AM_ControlChoice::addAttachMenu(*viewParts(), "Attach Pane",
                                  AM_MenuCommand::encode(kKindAttachPane, 0), "Pane", clientPane());
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewParts()->menus().addMenuItem(0, AM_MenuCommand::encode(kKindToggle, 1), "iterate", 0,
                                   AM_ViewMenuItem::checkedIf(mIterate != 0), 0);
  viewParts()->menus().addMenuItem(0, AM_MenuCommand::encode(kKindToggle, 2), "invisible Default",
                                   0, AM_ViewMenuItem::checkedIf(mInvisibleDefault != 0), 0);
  return open ? viewParts()->menus().showMenu() : true;
}

// --- modulation drops ----------------------------------------------------------------------------

bool AM_View_Display::dropValue(std::int32_t kind, const char* name, std::int32_t hint,
                                float& out) const {
  const ParameterInfo* p = parameter();
  AM_View_Interface* provider = viewInterface();
  // A drop is matched by name, so without a table or a menu entry nothing can fit. Both
  // acceptsModulationSource() and dropModulationSource() use this lookup, which keeps the test and
  // the drop in agreement; out is written only on success.
  if (!p || !provider || (mValueNames.empty() && !mMenuEntry)) return false;
  const auto byName = [&](const char* text) {
    for (std::size_t i = 0; i < mValueNames.size(); ++i)
      if (std::strcmp(mValueNames[i].data(), text) == 0) {
        out = mMinimum + float(i);
        return true;
      }
    return false;
  };
  // For kind 4 the hint is the source's parameter id. It is matched as module name, colon and
  // short name without a space, for example "LFO:Rate", which differs from the form valueText()
  // builds for display.
  if (kind == 4 && hint >= 0) {
    const ParameterInfo* source = provider->getParameterInfo(hint, false);
    if (!source) return false;
    const AM_ModuleDescription* module = provider->getModuleInfo(source->moduleID);
    const std::string text =
        AM_STD::format("%s:%s", module ? module->displayName : "", source->shortName);
    if (mMenuEntry) {
      const ProductMenuEntry* item = findItemByNamePrefix(mMenuEntry, text.c_str());
      if (!item) return false;
      out = float(item->id);
      return true;
    }
    return byName(text.c_str());
  }
  if (kind == 0 && name && !isModSource(*p)) {
    if (!mMenuEntry) return byName(name);
    if (const ProductMenuEntry* item = findItemByNamePrefix(mMenuEntry, name)) {
      out = float(item->id);
      return true;
    }
    // If the entry has no item starting with the name, the provider's own text for each value is
    // compared. A match counts only if the menu entry also holds that value, so a drop cannot set
    // something the menu does not offer.
    for (std::int32_t v = std::int32_t(mMinimum); float(v) <= mMaximum; ++v) {
      char text[32] = {};
      const float value = float(v);
      provider->getParameterValueText(p->ParamID, &value, text);
      if (std::strcmp(text, name) != 0) continue;
      for (const ProductMenuEntry& item : mMenuEntry->entries)
        if (item.id == v) {
          out = value;
          return true;
        }
    }
  }
  return false;
}

// For kind 0 a port that holds a modulation source is tried first, and it accepts when the
// provider knows the name and the parameter's mask allows its index. Everything else depends on
// the name lookup.
bool AM_View_Display::acceptsModulationSource(std::int32_t kind, const char* name,
                                              std::int32_t hint) {
  AM_View_Interface* provider = viewInterface();
  if (kind == 0 && provider) {
    const std::int32_t source = provider->getModulatorIndex(name, hint >= 0 ? &hint : nullptr);
    for (std::int32_t port = 0; port < getNumPorts(); ++port) {
      const ParameterInfo* q = getParamInfo(port);
      if (q && isModSource(*q) && source >= 0 && allowed(*q, source)) return true;
    }
  }
  float unused = 0.0f;
  return dropValue(kind, name, hint, unused);
}

// A drop that finds no value by name goes to the base class; this includes sources accepted by the
// port test in acceptsModulationSource() alone.
bool AM_View_Display::dropModulationSource(std::int32_t kind, const char* name, std::int32_t hint) {
  float v = 0.0f;
  if (!dropValue(kind, name, hint, v))
    return AM_ViewControl::dropModulationSource(kind, name, hint);
  applyValue(v);
  return true;
}

const ParameterInfo* AM_View_Display::findModulationTargetPort(std::int32_t kind, const char* name,
                                                               std::int32_t hint) {
  // The general question, with no name or hint, is the one a beam asks, and the parameter on port
  // 2 answers it. Other queries, or an empty port 2, go to the base class.
  if (kind == 1 && !name && hint < 0)
    if (const ParameterInfo* target = getParamInfo(2)) return target;
  return AM_ViewControl::findModulationTargetPort(kind, name, hint);
}

// --- drawing -----------------------------------------------------------------------------------

std::string AM_View_Display::shownValueText() const {
  return const_cast<AM_View_Display*>(this)->getParamInfo(0) ? valueText(mValue) : std::string();
}

void AM_View_Display::draw(AM_Context* context) {
  if (!context) return;
  const ParameterInfo* p = parameter();
  // Leaving before the box is painted makes the whole display vanish at the default value, not
  // just its text.
  if (mInvisibleDefault && p && roundToInt(mValue) == roundToInt(p->defaultValue)) return;
  selectFont(context);
  const AM_Rect& b = mBounds;
  paintDisplayBox(context, kDisplayGraphicBackground, kDisplayBackground, kDisplayBorder);
  // With a value graphic the state is shown as a position from 0 to 1 and no text is drawn. On-off
  // feedback comes before the meter, and the meter before the value.
  if (AM_Graphic* frames = getGraphic(kDisplayGraphicValue)) {
    float f = 0.0f;
    if (mOnOffFeedback)
      f = roundToInt(mValue) != roundToInt(mDefault) ? 1.0f : 0.0f;
    else if (getParamInfo(1))
      f = rangePosition(mMeterValue, mMeterMinimum, mMeterMaximum);
    else
      f = rangePosition(mValue, mMinimum, mMaximum);
    frames->paint(context, b, f);
    return;
  }
  if (mOnOffFeedback) return;
  AM_Colour* colour = getColour(kDisplayText);
  // The inactive colour is used only when that slot has one; otherwise the normal text colour
  // stays.
  if (roundToInt(mValue) == mInactiveValue && getColour(kTextInactive))
    colour = getColour(kTextInactive);
  setTextPaint(context, colour);
  const std::string text = valueText(mValue);
  if (text.empty()) return;
  context->drawText(text.c_str(), {b.x, b.y + vOffset(), b.width, b.height}, alignment(),
                    vAlignment() == AM_FontControl::kAlignCenter);
}

// With the pointer at (100, 50) and the centre at (40, 30), the line with its margin of 3 gives x
// 37, y 27, 66 by 26. The square round the pointer reaches to (116, 66), so the union is 79 by 39.
// The square leaves room for the crosshair, whose arms end 15 from the pointer.
void AM_View_Display::updateBeamRect(bool fresh) {
  AM_Rect r{std::min(mLastPoint.x, mCentre.x) - 3.0f, std::min(mLastPoint.y, mCentre.y) - 3.0f,
            std::fabs(mLastPoint.x - mCentre.x) + 6.0f, std::fabs(mLastPoint.y - mCentre.y) + 6.0f};
  if (fresh) uniteRect(r, mBounds);
  uniteRect(r, {mLastPoint.x - 16.0f, mLastPoint.y - 16.0f, 32.0f, 32.0f});
  if (sBeamTarget) {
    const AM_Rect& t = sBeamTarget->bounds();
    uniteRect(r, {t.x - 3.0f, t.y - 3.0f, t.width + 6.0f, t.height + 6.0f});
  }
  if (fresh)
    sBeamRect = r;
  else
    uniteRect(sBeamRect, r);
}

void AM_View_Display::drawAsOverlay(AM_Context* context, const AM_Rect& /*rect*/) {
  if (!context || !mBeamActive || !mViewMan) return;
  AM_Colour* out = viewParts()->graphics().findColour("ModMatrixBeamOut");
  if (sBeamTarget) {
    AM_Colour* over = viewParts()->graphics().findColour("ModMatrixBeamOver");
    sBeamTarget->drawFocusFrame(context, false, over ? over : out, nullptr);
  }
  const float kPi = 3.14159265f;
  // The first pass draws a wide stroke and the second a thin one on top of it. The named colour
  // applies to the wide stroke, with a fixed one if it is missing.
  for (std::int32_t pass = 0; pass < 2; ++pass) {
    const float width = pass == 0 ? 3.0f : 1.0f;
    if (pass == 0 && out)
      context->setPaintColour(out);
    else
      context->setPaintRGBA32(pass == 0 ? 0x00CCFFDDu : 0xFFFFFFBBu);
    context->drawLine(mLastPoint, mCentre, width);
    for (std::int32_t k = 0; k < 4; ++k) {
      const float angle = float(k) * 0.5f * kPi;
      // Gives up, right, down and left for k from 0 to 3, as y grows downwards. Each arm runs from
      // 5 to 15 units from the pointer and so crosses the circle of radius 10.
      const AM_Point dir{std::sin(angle), -std::cos(angle)};
      context->drawLine({mLastPoint.x + 5.0f * dir.x, mLastPoint.y + 5.0f * dir.y},
                        {mLastPoint.x + 15.0f * dir.x, mLastPoint.y + 15.0f * dir.y}, width);
    }
    // 32 segments need 33 points: the last repeats the first and closes the circle.
    AM_Point circle[33];
    for (std::int32_t k = 0; k <= 32; ++k) {
      const float angle = float(k) / 32.0f * 2.0f * kPi;
      circle[k] = {mLastPoint.x + 10.0f * std::sin(angle), mLastPoint.y - 10.0f * std::cos(angle)};
    }
    context->strokePolyline(circle, 33, width, false);
  }
}

// --- description lines and cloning ---------------------------------------------------------------

void AM_View_Display::copyPropertiesTo(AM_ViewControl* other) {
  // The cast gives null for a control of another class, and then nothing is copied. The client
  // pane is not among the copied settings.
  auto* copy = dynamic_cast<AM_View_Display*>(other);
  if (!copy) return;
  copy->setAlignment(alignment());
  copy->setVAlignment(vAlignment());
  copy->setFontSize(getFontSize());
  copy->setVOffset(vOffset());
  copy->setFont(font());
  copy->mIterate = mIterate;
  copy->mDragMode = mDragMode;
  copy->mInvisibleDefault = mInvisibleDefault;
  copy->mMenuUpsideDown = mMenuUpsideDown;
  copy->mSortMenu = mSortMenu;
  copy->mOnOffFeedback = mOnOffFeedback;
}

void AM_View_Display::outputProperties(std::string* out) {
  AM_View_FontControl::outputProperties(out);
  if (!out) return;
  const char* name = getName();
  // The pane is looked up again, so a name that no longer leads to a pane is not written out.
  if (const AM_ViewControl* pane = clientPane())
    appendPropertyLine(*out, name, "clientpane", 1, "%s", pane->getName());
  if (mIterate) appendPropertyLine(*out, name, "iterate", 1, "yes");
  if (mInvisibleDefault) appendPropertyLine(*out, name, "invisibleDefault", 1, "yes");
}

void AM_View_Display::readTextProperty(const char* name, std::int32_t /*id*/, const char* value) {
  if (readTextLayoutLine(name, value, "displayTextAlignment", "displayTextVAlignment")) return;
  const char* text = value ? value : "";
  if (std::strcmp(name, "clientpane") == 0) {
    // The pane has to exist when this line is read, so its description must come before the
    // display's. The display itself is refused as its own pane.
    AM_ViewControl* pane = findInEditor(text);
    if (!pane || pane == this) {
      AM_STD::debugPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(),
                          text);
      return;
    }
    mClientPane = pane->getName();
    // Shows the layer for the current value at once, since the value may have arrived before this
    // line.
    if (parameter()) selectClientChild(roundToInt(mValue - mMinimum));
  } else if (std::strcmp(name, "iterate") == 0) {
    // The presence of the line is enough; its value is not read. The same goes for forceDrag and
    // invisibleDefault, which fits outputProperties(), where a flag is written only when it is on.
    mIterate = 1;
  } else if (std::strcmp(name, "forceDrag") == 0) {
    mDragMode = kDragForce;
  } else if (std::strcmp(name, "invisibleDefault") == 0) {
    mInvisibleDefault = 1;
  }
}
