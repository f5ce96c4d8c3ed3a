/*
 * Runs the drags that begin at an output jack and turns their release into property texts or a
 * message for the input jacks, which hold the actual connection. A press sets the gesture flag
 * shared with AM_View_WireIn and puts the jack in the overlay list; moves redraw the cable;
 * releaseDrag connects, moves or unplugs and then takes the drag state down. Input jacks enter
 * here too: a cloning one forwards its press and moves, and one whose plug is dragged calls
 * releaseDrag directly. The rest ties the jack's name to a source, on rebinding to a module or
 * from the design menu.
 */
#include "AM_View_WireOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ModuleDescription.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "AM_View_WireIn.h"
#include "ParameterInfo.h"

namespace {
// The order must match Slot in the header (kRing 0, kInner 1, kWire 2).
const char kWireOutColourNames[3][32] = {"Ring", "Inner", "Wire"};
const char kWireGraphicNames[1][32] = {"WirePlug"};
// The design item that names the jack after a source.
constexpr std::int32_t kNameAfterSource = 1;
}  // namespace

const AM_ControlTraits AM_View_WireOut::kTraits{.typeName = "Wire Out",
                                                .designMenuOrder = 150,
                                                .defaultWidth = 24,
                                                .defaultHeight = 24,
                                                .caption = AM_CaptionPlacement::kCentredBelow,
                                                .colourSlots = kWireOutColourNames,
                                                .graphicSlots = kWireGraphicNames};

WireRGBA wireRGBA(const AM_Colour* colour, const WireRGBA& fallback) {
  if (!colour) return fallback;
  return {colour->red(), colour->green(), colour->blue(), colour->alpha()};
}

AM_View_WireOut::AM_View_WireOut(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_WireJack(viewMan, bounds, {kRing, kInner, kWire}), mPaintBounds(bounds) {
  setup(kTraits);
}

AM_View_WireOut::~AM_View_WireOut() {
  // The overlay list was given this pointer, so a jack destroyed in the middle of a drag has to
  // leave it first.
  if (mViewMan) viewParts()->drawing().removeOverlay(this);
}

void AM_View_WireOut::reassignPorts(std::int32_t moduleIndex, bool withSiblings) {
  AM_ViewControl::reassignPorts(moduleIndex, withSiblings);
  AM_ViewControl* prototype = getPrototype();
  AM_View_Interface* provider = viewInterface();
  const AM_ModuleDescription* module = provider ? provider->getModuleInfo(moduleIndex) : nullptr;
  if (!prototype || !module) return;
  AM_STD::debugPrintf("reassigning %s", prototype->getName());
  // With a prototype named "Wire@LFO1" and a module whose idText is "LFO2", the first five
  // characters "Wire@" are kept and the name becomes "Wire@LFO2".
  const std::string name = std::string(prototype->getName()).substr(0, 5) + module->idText;
  AM_STD::debugPrintf("to %s", name.c_str());
  setName(name.c_str());
  setCaptionText(module->idText);
}

// --- gestures ----------------------------------------------------------------------------------

bool AM_View_WireOut::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!mViewMan) return false;
  AM_View_WireIn::sGestureRunning = true;
  mDragStart = centreOf(mBounds);
  mDragEnd = point;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    // Every cable of this source follows the pointer as one straight line.
    std::int32_t count = 0;
    // The count only feeds the debug text; the gesture goes on even when it stays 0.
    send(0, AM_View_WireIn::kCountWires, 0, &count);
    AM_STD::debugPrintf("numWires: %d", count);
    // Set before updatePaintBounds, which picks the straight line's rectangle by this flag.
    mMoveAll = true;
    updatePaintBounds();
    viewParts()->drawing().setOverlay(this, true, 0);
    viewParts()->drawing().invalidateRect(mPaintBounds);
    return true;
  }
  // The remainder takes the counter's sign, so a negative one is lifted by kColourCount to keep
  // the index between 0 and kColourCount - 1. With a count of 8, for instance, -3 would become 5.
  const std::int32_t index = ++AM_View_WireIn::sColourCounter % AM_View_WireIn::kColourCount;
  mDragColourIndex = index < 0 ? index + AM_View_WireIn::kColourCount : index;
  char name[16];
  // Colour names count from 1 while the index counts from 0: index 0 asks for "WireC1".
  std::snprintf(name, sizeof name, "WireC%d", mDragColourIndex + 1);
  AM_Colour* colour = viewParts()->graphics().findColour(name);
  // The colour found is used only if its name matches exactly; otherwise the slot is set to null.
  setWireColour(colour && std::strcmp(colour->getName(), name) == 0 ? colour : nullptr);
  updateDragPath(true);
  viewParts()->drawing().setOverlay(this, true, 0);
  return true;
}

void AM_View_WireOut::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mViewMan || !AM_View_WireIn::sGestureRunning) return;
  if (mMoveAll) {
    // Invalidated once before and once after the end point moves, so that the old line is erased
    // as well as the new one drawn.
    viewParts()->drawing().invalidateRect(moveAllRect());
    mDragEnd = point;
    updatePaintBounds();
    viewParts()->drawing().invalidateRect(moveAllRect());
    return;
  }
  // Without recompute this invalidates the path as last drawn; it must come before mDragEnd
  // changes, or the old cable would leave traces.
  updateDragPath(false);
  mDragEnd = point;
  updateDragPath(true);
}

void AM_View_WireOut::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mViewMan || !AM_View_WireIn::sGestureRunning) return;
  mDragEnd = point;
  releaseDrag(editorControlAt(point));
}

void AM_View_WireOut::releaseDrag(AM_ViewControl* target) {
  if (mMoveAll) {
    if (mViewMan) viewParts()->drawing().invalidateRect(moveAllRect());
    // Any target other than an output jack, including null, yields null here and so unplugs the
    // cables.
    auto* to = dynamic_cast<AM_View_WireOut*>(target);
    // Each input jack of this source moves to the jack named, or unplugs without one.
    send(0, AM_View_WireIn::kMoveAll, 0, to ? const_cast<char*>(to->getName()) : nullptr);
  } else {
    updateDragPath(true);
    if (auto* in = dynamic_cast<AM_View_WireIn*>(target)) {
      in->setProperty("WireUp!", 0, getName());
      // An input jack moving its plug has stored its own index in mDragColourIndex at the press,
      // so the cable keeps its colour.
      in->setProperty("WireColor", 0, std::to_string(mDragColourIndex).c_str());
    }
  }
  // Cleared only after the texts are applied. An input jack that called this to move a plug sets
  // the flag again for the rest of its own gesture.
  AM_View_WireIn::sGestureRunning = false;
  if (mViewMan) viewParts()->drawing().removeOverlay(this);
  // Must precede clearDragPath, whose updatePaintBounds would otherwise keep the straight line's
  // rectangle instead of returning to the jack's bounds.
  mMoveAll = false;
  clearDragPath();
}

// The margin of 8 on each side leaves room for the line's thickness, also when it is exactly level
// or upright. From (100, 50) to (40, 90) the result is left 32, top 42, width 76, height 56.
AM_Rect AM_View_WireOut::moveAllRect() const {
  const float left = std::min(mDragStart.x, mDragEnd.x), top = std::min(mDragStart.y, mDragEnd.y);
  return {left - 8.0f, top - 8.0f, std::fabs(mDragEnd.x - mDragStart.x) + 16.0f,
          std::fabs(mDragEnd.y - mDragStart.y) + 16.0f};
}

// --- the design menu ---------------------------------------------------------------------------

bool AM_View_WireOut::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const AM_View_WireIn* last = AM_View_WireIn::sLastMenuJack;
  // The names come from the input jack that last built its source menu; one with a product menu,
  // or of another view manager, offers none.
  if (last && last->getViewMan() == mViewMan && last->sourceMenu() == nullptr) {
    const std::vector<std::string>& names = last->sourceNames();
    for (const std::string& name : names) {
      const std::string control = "Wire@" + name;
      // Input jacks look a source up by this name, so names already present in the editor are not
      // offered again.
      if (findInEditor(control.c_str())) {
        AM_STD::debugPrintf("%s already exists", control.c_str());
        continue;
      }
      // Every item carries the same command; performEditMenuCommand tells them apart by their
      // text, which must therefore stay the bare source name.
      viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kNameAfterSource), name.c_str(), 0, 0,
                                       0);
    }
  }
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_WireOut::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen != 0 && item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      std::uint32_t(item->value) == AM_MenuCommand::own(kNameAfterSource)) {
    const std::string name = "Wire@" + item->text;
    setName(name.c_str());
    AM_STD::debugPrintf("renamed to %s", getName());
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_WireOut::drawAsOverlay(AM_Context* context, const AM_Rect& dirty) {
  if (!context) return;
  AM_Colour* wire = getWireColour();
  const WireRGBA colour = wireRGBA(wire, {0.0f, 0.0f, 0.0f, 1.0f});
  // A drag of all cables, or one without a path, falls through to the straight line below.
  if (!mMoveAll && mDragCount > 0) {
    drawWire(*context, dirty, mDragPath.data(), mDragCount, colour);
    return;
  }
  context->setPaintRGBA(colour.r, colour.g, colour.b, colour.a);
  context->drawLine(mDragStart, mDragEnd, 5.0f);
}

void AM_View_WireOut::boundsChanged() { updatePaintBounds(); }

void AM_View_WireOut::updateDragPath(bool recompute) {
  if (recompute) mDragCount = buildWirePath(mDragStart, mDragEnd, mDragPath.data());
  updatePaintBounds();
  if (mViewMan && mDragCount > 0)
    viewParts()->drawing().invalidateRect(grownBy8(pathBounds(mDragPath.data(), mDragCount)));
}

void AM_View_WireOut::clearDragPath() {
  // The old area is worked out from mDragCount, so it is invalidated before the count goes to 0.
  if (mViewMan && mDragCount > 0)
    viewParts()->drawing().invalidateRect(grownBy8(pathBounds(mDragPath.data(), mDragCount)));
  mDragCount = 0;
  updatePaintBounds();
}

// getDrawBounds returns this stored rectangle, so it has to be refreshed after a change to
// mMoveAll, the drag points, the path or the jack's bounds. Moving all cables takes precedence
// over a path left in mDragPath.
void AM_View_WireOut::updatePaintBounds() {
  if (mMoveAll)
    mPaintBounds = moveAllRect();
  else
    mPaintBounds = mDragCount > 0 ? pathBounds(mDragPath.data(), mDragCount) : mBounds;
}
