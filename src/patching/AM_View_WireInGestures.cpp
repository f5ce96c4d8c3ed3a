// The input jack's gestures and menus: new cables out of an unconnected jack, moved, stacked and
// cloned plugs, the recolour click, the double click that unplugs, the run-time menu (source,
// cable weight, transparency, the parameter items) and the design menu's source clones.
//
// A gesture changes cables only through the jack's own operations: port 0 (the cable is the
// selector's value), "WireUp!", "WireColor" and the messages 95 and 96. Between press and release
// the process-wide gesture flag is set, so the boss treats its own texts coming back as echoes
// and the undo group closes with the release.
//
// Thread: [editor].
#include <chrono>
#include <cstring>
#include <string>

#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_WireIn.h"
#include "AM_View_WireOut.h"
#include "ParameterInfo.h"
#include "ProductMenu.h"

namespace {

// The design item "Create WireSource clones" (0x10005).
constexpr std::int32_t kCreateClones = 1;
// The weight items are own commands 50-54, the transparency items 60-63.
constexpr std::int32_t kWeightCommand = 50;
constexpr std::int32_t kTransparencyCommand = 60;
constexpr std::int32_t kLastLookCommand = 70;

std::function<double()>& wireClock() {
  static std::function<double()> clock;
  return clock;
}

}  // namespace

bool AM_View_WireIn::sCloning = false;
AM_View_WireIn* AM_View_WireIn::sLastMenuJack = nullptr;

void AM_View_WireIn::setClock(std::function<double()> clock) { wireClock() = std::move(clock); }

double AM_View_WireIn::nowMs() {
  if (const auto& clock = wireClock()) return clock();
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// --- the press ---------------------------------------------------------------------------------

bool AM_View_WireIn::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  sNewCableFromInput = false;
  mPlugDragged = false;
  mDownMs = nowMs();
  const ParameterInfo* parameter = getParamInfo(kWireParam);
  if (!parameter || valueKind(parameter->valueType) != k_int || !mViewMan) return false;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    showJackMenu(point);
    return false;
  }
  sGestureRunning = true;
  mBeingDragged = true;
  sCloning = false;
  if (mSource && modifierHeld(modifiers, AM_Modifier::kShift)) {
    // A second cable from the same source: the source jack runs this gesture as its own.
    AM_STD::debugPrintf("cloning Wire form source");
    sCloning = true;
    pickNextColour();
    if (mSource) mSource->mouseDown(point, 0);
    return true;
  }
  if (mSource) {
    // The source carries this cable's colour: a plug released where it was keeps it.
    mSource->setWireColour(getColour(kWire));
    mSource->setDragColourIndex(mColourIndex);
    mStart = centreOf(mStackedOn ? mStackedOn->bounds() : mSource->bounds());
    mEnd = point;
    mPlugDragged = true;
    invalidatePath();
    updatePath(true);
    return true;
  }
  sNewCableFromInput = true;
  mStackedOn = nullptr;
  pickNextColour();
  mStart = centreOf(mBounds);
  mEnd = point;
  raise(true);
  updatePath(true);
  return true;
}

void AM_View_WireIn::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (sCloning) {
    if (mSource) mSource->mouseDrag(point, modifiers);
    return;
  }
  if (!mBeingDragged) return;
  updatePath(false);
  mEnd = point;
  updatePath(true);
}

// --- the release -------------------------------------------------------------------------------

void AM_View_WireIn::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mBeingDragged && !sCloning) return;
  endPlugGesture(point);
  sGestureRunning = false;
  sNewCableFromInput = false;
}

void AM_View_WireIn::endPlugGesture(const AM_Point& point) {
  mPlugDragged = false;
  mBeingDragged = false;
  AM_ViewControl* target = editorControlAt(point);
  auto* targetIn = dynamic_cast<AM_View_WireIn*>(target);
  const bool inside = rectContainsPoint(mBounds, point);

  if (mSource) {
    AM_View_WireOut* source = mSource;
    if (targetIn && targetIn != this && targetIn->mSource == source) {
      AM_STD::debugPrintf("circular, eh?");
      target = targetIn = nullptr;
      // The source jack's own drag (a clone) ends without connecting anything.
      if (sCloning) source->releaseDrag(nullptr);
    } else {
      // The source connects the jack under the pointer (this one again, for a click).
      source->releaseDrag(target);
    }
    // The source's release ends its own part; this gesture goes on until its end below, as one
    // undo step (stacked plugs following this one apply "WireUp!" too).
    sGestureRunning = !sCloning;
    if (sCloning) {
      sCloning = false;
      return;
    }
    if (inside) {
      if (nowMs() - mDownMs < kRecolourClickMs && mSource && !mStackedOn) {
        const std::int32_t before = mColourIndex;
        for (std::int32_t i = 0; i < kColourCount && mColourIndex == before; ++i) pickNextColour();
      }
      invalidatePath();
      updatePath(true);
      invalidatePath();
    } else {
      // The plug was moved onto another input jack, or pulled out.
      if (targetIn) {
        send(0, kPlugMoved, 0, targetIn);
        targetIn->setProperty("WireColor", 0, std::to_string(mColourIndex).c_str());
      } else {
        send(0, kPlugMoved, 0, nullptr);
      }
      invalidatePath();
      mSource = nullptr;
      mStackedOn = nullptr;
      unplug();
    }
  } else if (sNewCableFromInput) {
    invalidatePath();
    updatePath(true);
    if (auto* out = dynamic_cast<AM_View_WireOut*>(target)) {
      mStackedOn = nullptr;
      setProperty("WireUp!", 0, out->getName());
      setProperty("WireColor", 0, std::to_string(mColourIndex).c_str());
    } else if (targetIn && targetIn != this && targetIn->mSource) {
      mStackedOn = targetIn;
      setProperty("WireUp!", 0, targetIn->mSource->getName());
      setProperty("WireColor", 0, std::to_string(targetIn->mColourIndex).c_str());
    }
    if (!mSource) {
      // Nothing took the cable: it disappears with the gesture.
      sNewCableFromInput = false;
      mStackedOn = nullptr;
      updatePath(false);
      updatePath(true);
      raise(false);
    }
  } else if (!inside) {
    AM_STD::debugPrintf("we dragged the cable somewhere else... disconnecting");
    mSource = nullptr;
    unplug();
  }
  if (mBoss) mBoss->writeWireTexts(this);
}

void AM_View_WireIn::unplug() {
  float zero = 0.0f;
  setValue(kWireParam, &zero);
  setProperty("WireColor", 0, nullptr);
}

void AM_View_WireIn::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (!getParamInfo(kWireParam) || !mSource) return;
  invalidatePath();
  raise(false);
  // One undo step (the double click's end commits it), as when the plug is dragged off: a
  // cable lost with no way back would be lost work.
  if (mViewMan) viewParts()->undos().pushParameterUndo(this, kWireParam, "Change Parameter");
  unplug();
}

// --- the jack's menu ---------------------------------------------------------------------------

std::int32_t AM_View_WireIn::buildSourceMenu(std::int32_t submenu) {
  sLastMenuJack = this;
  if (!mViewMan || !getParamInfo(kWireParam)) return 0;
  if (std::int64_t(mMaximum) - mMinimum >= 21 && !mSourceMenu) return 0;
  std::int32_t current = 0;
  auto add = [&](std::int32_t value, const std::string& text) {
    const std::int32_t at = std::int32_t((std::int64_t(value) - mMinimum) & 0xFFFF);
    const std::int32_t item = viewParts()->menus().addMenuItem(
        submenu, AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, at), text.c_str(), 0,
        AM_ViewMenuItem::checkedIf(value == mValue), 0);
    if (value == mValue && current == 0) current = item;
  };
  if (mSourceMenu) {
    for (const ProductMenuEntry& entry : mSourceMenu->entries) {
      if (entry.name.empty()) break;
      if (entry.name == "-")
        viewParts()->menus().addMenuItem(submenu, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
      else
        add(entry.name == "default" ? mDefault : entry.id, entry.name);
    }
    return current;
  }
  for (std::size_t i = 0; i < mSourceNames.size(); ++i)
    add(mMinimum + std::int32_t(i), mSourceNames[i]);
  return current;
}

void AM_View_WireIn::showJackMenu(const AM_Point& point) {
  viewParts()->menus().beginMenu(this, point, 0);
  // The menu opens at the current source.
  const std::int32_t current = buildSourceMenu(0);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  for (std::int32_t i = 0; i < WireLook::kWeightCount; ++i)
    viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kWeightCommand + i),
                                     WireLook::kWeightNames[i], 0,
                                     AM_ViewMenuItem::checkedIf(i == WireLook::weight()), 0);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  for (std::int32_t j = 0; j < WireLook::kTransparencyCount; ++j)
    viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kTransparencyCommand + j),
                                     WireLook::kTransparencyNames[j], 0,
                                     AM_ViewMenuItem::checkedIf(j == WireLook::transparency()), 0);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  buildParameterMenu(0);
  viewParts()->menus().showMenu(current);
}

bool AM_View_WireIn::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen != 0 && item) {
    const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
    if (ownerTag == 0 &&
        (command.kind == AM_MenuCommand::kOwn || command.kind == AM_MenuCommand::kChooseIndex))
      return performJackCommand(*item);
    if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
        std::uint32_t(item->value) == AM_MenuCommand::own(kCreateClones)) {
      createSourceClones();
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

bool AM_View_WireIn::performJackCommand(const AM_ViewMenuItem& item) {
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  const std::int32_t h = command.argument;
  if (command.kind == AM_MenuCommand::kOwn) {
    if (h < kWeightCommand || h >= kLastLookCommand || !mViewMan) return false;
    if (h < kTransparencyCommand) {
      if (h - kWeightCommand >= WireLook::kWeightCount) return false;
      WireLook::setWeight(h - kWeightCommand);
      viewParts()->preferences().setPreference(
          "Wire In", "WireWeight", WireLook::kWeightNames[h - kWeightCommand], 0, 1, true);
      send(0, kPreferencesChanged, h, nullptr);
    } else {
      if (h - kTransparencyCommand >= WireLook::kTransparencyCount) return false;
      WireLook::setTransparency(h - kTransparencyCommand);
      viewParts()->preferences().setPreference(
          "Wire In", "WireTransparency", WireLook::kTransparencyNames[h - kTransparencyCommand], 0,
          1, true);
      send(0, kPreferencesChanged, h, nullptr);
      if (WireLook::isNatural() && mSequenced) queuePaintJob();
    }
    invalidatePath();
    return true;
  }
  const ParameterInfo* parameter = getParamInfo(kWireParam);
  std::int32_t value = h;
  if (parameter && valueKind(parameter->valueType) == k_int)
    value = h + mMinimum;
  else if (parameter && valueKind(parameter->valueType) == k_target && h == 0xFFFF)
    value = -1;
  if (value == mValue) return true;
  setSourceValue(value);
  if (mBoss) mBoss->writeWireTexts(this);
  if (mViewMan) viewParts()->undos().commitUndo();
  return true;
}

// --- the design menu ---------------------------------------------------------------------------

bool AM_View_WireIn::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  if (mSource)
    viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kCreateClones),
                                     "Create WireSource clones", 0, 0, 0);
  return open ? viewParts()->menus().showMenu() : true;
}

void AM_View_WireIn::createSourceClones() {
  if (!mSource || !mViewMan) return;
  // Every source but the last has a jack afterwards.
  for (std::size_t i = 0; i + 1 < mSourceNames.size(); ++i) {
    const std::string name = "Wire@" + mSourceNames[i];
    if (findInEditor(name.c_str())) continue;
    AM_ViewControl* copy = mSource->clone(false, nullptr, 0.0f, 0.0f);
    if (!copy) continue;
    copy->setName(name.c_str());
    copy->setCaptionText(mSourceNames[i].c_str());
  }
}
