/*
 * Stacks child controls in one scrolling column of named units. A unit is an index for its name
 * and a bit in the children's layer masks and in the set of visible units. Messages, the mouse and
 * the menus change only the visible set, the child order or the scroll offset; layoutUnits, called
 * from the timer, then moves the children towards their places in steps, hides those outside the
 * rack and measures the content. That height decides in turn whether there is a scroll bar and how
 * far the offset may go.
 */
#include "AM_View_Rack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Pane.h"

namespace {

// The order must match the indices used in draw, where kBackground, kBorder, kScrollBorder and
// kScrollBar pick the slots.
const char kRackColourNames[4][32] = {"Background", "Border", "ScrollBorder", "ScrollBar"};
const char kRackGraphicNames[1][32] = {"RackBackground"};
constexpr std::int32_t kRackOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
// Bit of the GUI object's flags word that keeps a rack from taking embedded controls.
constexpr std::uint32_t kNoEmbedding = 0x200000;

// The rack's own commands in its menu of normal use (AM_MenuCommand::kOwn).
constexpr std::int32_t kRackCommandAutoScroll = 1;
// These small numbers may coincide with design commands, since performEditMenuCommand separates
// the two menus by owner tag.
constexpr std::int32_t kRackCommandSelectedOnTop = 2;

// Moves and visibility changes of the units only invalidate inside the rack.
class ClipScope {
 public:
  // Sets the clip for the lifetime of the object, so leaving the block by any path removes it. The
  // view manager is given the address of the rectangle, so that must outlive the scope.
  ClipScope(AM_ViewMan* viewMan, const AM_Rect& clip) : mViewMan(viewMan) {
    if (mViewMan) mViewMan->setDrawClip(&clip);
  }
  ~ClipScope() {
    // Clears the clip instead of restoring an earlier one, so these scopes must not be nested.
    if (mViewMan) mViewMan->setDrawClip(nullptr);
  }
  // A copy would clear the clip a second time, possibly while another scope is using it.
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  AM_ViewMan* mViewMan;
};

}  // namespace

const AM_ControlTraits AM_View_Rack::kTraits{.typeName = "Rack",
                                             .designMenuOrder = 510,
                                             .defaultWidth = 200,
                                             .defaultHeight = 400,
                                             .colourSlots = kRackColourNames,
                                             .graphicSlots = kRackGraphicNames,
                                             .inTimerChain = true,
                                             .container = true};

// A new rack has no units, yet all the name slots are filled, from "RackUnit 1" for index 0
// onwards, so a unit can be found by its default name before it is counted.
AM_View_Rack::AM_View_Rack(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  mLayerCount = 0;
  mCurrentLayer = 0;
  setup(kTraits);
  for (std::int32_t i = 0; i < kMaxUnits; ++i) AM_STD::sprintf(mUnitNames[i], "RackUnit %d", i + 1);
  setCreator(&makeControl<AM_View_Rack>);
}

AM_View_Rack::~AM_View_Rack() {
  // The removal is announced here only if the control has not already been marked as disposed.
  if (!(mEditFlags & kFlagDisposed)) send(0, AM_ViewMessage::kControlRemoved, 0, nullptr);
}

// --- units ------------------------------------------------------------------------------------

bool AM_View_Rack::setUnitName(std::int32_t unit, const char* name) {
  // Changes the name alone; the number of units is raised by addLayer and by the "layer" property.
  // A null name is stored as empty text.
  if (unit < 0 || unit >= kMaxUnits) return false;
  AM_STD::sprintf(mUnitNames[unit], "%s", name ? name : "");
  return true;
}

// Searches all slots, including those beyond mLayerCount. With duplicate names the lowest index
// wins; -1 means a null or unknown name, and callers must test for it before shifting a bit by the
// result.
std::int32_t AM_View_Rack::findUnit(const char* name) const {
  if (!name) return -1;
  for (std::int32_t i = 0; i < kMaxUnits; ++i)
    if (std::strcmp(mUnitNames[i], name) == 0) return i;
  return -1;
}

const char* AM_View_Rack::getLayerName(std::int32_t layer) const {
  return layer >= 0 && layer < kMaxUnits ? mUnitNames[layer] : nullptr;
}

// Adds a unit at the end and makes it current, which addChild relies on to find the new unit's
// bit. When all slots are used, the count and the current unit stay as they are.
void AM_View_Rack::addLayer() {
  if (mLayerCount >= kMaxUnits) return;
  ++mLayerCount;
  selectLayer(mLayerCount - 1);
}

void AM_View_Rack::selectLayer(std::int32_t layer) {
  if (layer < 0 || layer >= kMaxUnits) return;
  mCurrentLayer = std::uint8_t(layer);
  send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kLayerSelected, layer, nullptr);
  invalidate();
}

// Keeps the offset between height minus content and 0. A rack 400 high with 1000 of content allows
// -600 to 0; when the content is shorter than the rack, the result is 0.
float AM_View_Rack::clampOffset(float offset) const {
  return std::min(0.0f, std::max(mBounds.height - mContentHeight, offset));
}

// One animation step of the column. The targets are summed from the heights in child order and
// don't depend on how far a child has travelled, so repeated calls let the column settle.
void AM_View_Rack::layoutUnits() {
  // Uses the height measured by the previous pass, as this pass has yet to measure it. The check
  // after the loop corrects the column if the answer has changed.
  const float gutter = mContentHeight <= mBounds.height ? kGutter : 0.0f;
  const float top = mBounds.y + mScrollOffset;
  const float rackBottom = mBounds.y + mBounds.height;
  float y = top;
  bool moved = false;
  {
    ClipScope clip(mViewMan, mBounds);
    for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl()) {
      // Children of hidden units take up no height, so the units below close the gap.
      if (!(child->getLayerMask() & mVisibleUnits)) {
        if (child->isVisible(false)) child->setVisible(false, kAllLayers, false);
        continue;
      }
      const AM_Rect& b = child->bounds();
      float dy = y - b.y;
      const float dx = mBounds.x + gutter - b.x;
      if (dy != 0.0f || dx != 0.0f) {
        // Distances above 10 are covered in part, so the units glide: at speed 0.75 a gap of 40
        // moves by 30 in this step and the remaining 10 in the next. At speed 1 the child arrives
        // at once, which scrolling by hand uses.
        if (dy > 10.0f || dy < -10.0f) dy *= mSpeed;
        dy = std::trunc(dy);
        child->moveBy(dx, dy, false, false);
        moved = true;
      }
      y += child->bounds().height;
      const AM_Rect& now = child->bounds();
      // Tested on the position reached now, not on the target, so a unit gliding in appears as
      // soon as it touches the rack. Touching edges count as overlapping.
      const bool overlaps = !(now.y > rackBottom) && !(now.y + now.height < mBounds.y);
      if (child->isVisible(false) != overlaps) child->setVisible(overlaps, kAllLayers, false);
    }
  }
  // A raised speed lasts until the column has come to rest, then the next movement starts from the
  // slow default again.
  if (!moved) mSpeed = 0.35f;
  mContentHeight = y - top;
  const bool fits = mContentHeight <= mBounds.height;
  mScrollOffset = fits ? 0.0f : clampOffset(mScrollOffset);
  // The gutter used in this pass already suits the measured height, so nothing has to shift
  // sideways.
  if ((gutter == kGutter) == fits) return;
  // The scroll bar came or went: the column steps out of or into its gutter.
  {
    ClipScope clip(mViewMan, mBounds);
    if (AM_ViewControl* first = firstChildControl())
      first->moveBy(fits ? kGutter : -kGutter, 0.0f, true, false);
  }
  const bool wasIndented = mIndented != 0;
  mIndented = fits ? 1 : 0;
  if (wasIndented != fits) invalidate();
}

// Brings a unit into view as the scroll mode demands. The unit must be a valid index, because it
// is used as a shift count.
void AM_View_Rack::scrollToUnit(std::int32_t unit) {
  if (mScrollMode == kNoScroll) return;
  const std::uint32_t bit = 1u << unit;
  // The members are collected first because moveToFrontOfSiblings relinks children, which would
  // disturb a walk along the sibling links.
  std::vector<AM_ViewControl*> members;
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
    if (child->getLayerMask() & bit) members.push_back(child);
  for (AM_ViewControl* child : members) {
    if (mScrollMode == kAutoScroll) {
      const AM_Rect& b = child->bounds();
      const bool inside = b.y >= mBounds.y && b.y + b.height <= mBounds.y + mBounds.height;
      if (inside || !contentOverflows()) continue;
      // Centres the child: in a rack at y 0 and 400 high, with offset 0, a child at 600 and 100
      // high gives 0 - 600 + 150 = -450, which puts it at 150 to 250. The clamp stops this at the
      // ends of the content.
      mScrollOffset =
          clampOffset(mScrollOffset + (mBounds.y - b.y) + (mBounds.height - b.height) * 0.5f);
      invalidate();
    } else if (mScrollMode == kSelectedOnTop) {
      mScrollOffset = 0.0f;
      child->moveToFrontOfSiblings();
      invalidate();
    }
  }
}

// Hides, shows or selects a unit by name. Hiding and showing only change the unit's bit; the
// children follow when the timer next runs layoutUnits. An unknown name changes no unit.
void AM_View_Rack::setUnitState(const char* name, std::int32_t action) {
  mSpeed = 0.75f;
  const std::int32_t unit = findUnit(name);
  if (unit < 0) return;
  const std::uint32_t bit = 1u << unit;
  switch (action) {
    case kHide:
      mVisibleUnits &= ~bit;
      invalidate();
      break;
    case kShow:
      mVisibleUnits |= bit;
      invalidate();
      break;
    case kSelect: {
      // The stored name holds 15 characters: a longer name compares by its stored part, so
      // selecting it again announces nothing.
      char cut[kSelectedNameSize];
      AM_STD::sprintf(cut, "%s", name);
      if (std::strcmp(cut, mSelectedUnit) != 0) {
        // The old selection is withdrawn before the new one is announced, so listeners don't see
        // two selected units at once. The first selection has nothing to withdraw.
        if (mSelectedUnit[0])
          send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 0, mSelectedUnit);
        std::memcpy(mSelectedUnit, cut, sizeof mSelectedUnit);
        send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 1, mSelectedUnit);
      }
      // Runs even if the unit was already selected, so selecting it again brings it back into view
      // after the user has scrolled away.
      scrollToUnit(unit);
      break;
    }
    default:
      break;
  }
}

void AM_View_Rack::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  if (!child || child == this) return;
  // The mask of all layers means that no unit was named: the child gets a unit of its own, and its
  // mask is narrowed to that single bit.
  if (layerMask == kAllLayers) {
    addLayer();
    layerMask = 1u << mCurrentLayer;
  }
  AM_ViewControl::addChild(child, layerMask, relative);
  // A child of a visible unit is placed at once. Otherwise it is hidden here, as it would show at
  // its old position until a layout pass reached it.
  if (mVisible && (layerMask & mVisibleUnits))
    layoutUnits();
  else
    child->setVisible(false, kAllLayers, false);
}

// The rack's own state changes only if the mask meets its layers, but the children are brought in
// line in either case.
void AM_View_Rack::visibilityOwn(bool visible, std::uint32_t layerMask, bool /*withSiblings*/) {
  if (layerMask & mLayerMask) {
    mEditFlags &= ~kFlagSelected;
    mVisible = visible ? 1 : 0;
  }
  if (AM_ViewControl* first = firstChildControl()) {
    // Hiding comes first, so a child that belongs to both a hidden and a visible unit ends up
    // following the visible one.
    first->setVisible(false, ~mVisibleUnits, true);
    first->setVisible(mVisible != 0, mVisibleUnits, true);
  }
  invalidate();
}

void AM_View_Rack::timer() {
  // Each tick is one step of the gliding motion; a hidden rack stands still and catches up when it
  // is shown.
  if (mVisible) layoutUnits();
}

// --- messages ---------------------------------------------------------------------------------

void AM_View_Rack::embedControl(AM_ViewControl* control, std::uint32_t mask) {
  // Refuses the rack itself, and racks whose flags forbid embedding.
  if (control == this || (flags() & kNoEmbedding)) return;
  // A rack inside the control cannot take it: the subtree would hang from itself.
  for (const AM_ViewControl* up = parentControl(); up; up = up->parentControl())
    if (up == control) return;
  const float before = control->bounds().x;
  // Invalidated while still in its old place, so that the area it leaves is drawn again.
  control->invalidate();
  control->unlinkFromTree();
  addChild(control, mask, false);
  AM_STD::debugPrintf("AM_Message_PaneEmbedToLayerReply %s - %f %f", control->getName(),
                      double(before), double(control->bounds().x));
}

// Handles the messages a rack cares about and then passes each one to the base class as well. What
// data points to depends on the code, so text may be read only in the cases that carry a name.
void AM_View_Rack::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                           void* data) {
  const char* text = static_cast<const char*>(data);
  switch (code) {
    case AM_ViewMessage::kModulatorActivity:
      // The argument is the action for setUnitState: hide, show or select.
      if (findUnit(text) >= 0) setUnitState(text, argument);
      break;
    case AM_ViewMessage::kPaneEmbedToLayerReply:
      if (auto* control = dynamic_cast<AM_ViewControl*>(sender)) {
        AM_STD::debugPrintf("AM_Message_PaneEmbedToLayerReply from %s", control->getName());
        // The argument is a layer mask, as sent by the design command; a mask of all layers makes
        // addChild open a new unit.
        embedControl(control, std::uint32_t(argument));
      }
      break;
    case AM_ViewMessage::kTextInputFinished:
      invalidate();
      break;
    case AM_ViewMessage::kViewInitialized:
      if (mHideOnInit) setVisible(false, kAllLayers, false);
      break;
    case AM_ViewMessage::kPageSelection:
      // Scrolls without storing or announcing a selection, so reacting to this message doesn't
      // send another one.
      if (argument != 0 && mScrollMode >= kAutoScroll)
        if (const std::int32_t unit = findUnit(text); unit >= 0) scrollToUnit(unit);
      break;
    case AM_ViewMessage::kListControlsOfType:
      // An attach submenu of racks (a grid's client rack).
      if (const auto* query = static_cast<const AM_ViewMessage::ControlsOfType*>(data);
          query && query->typeName && std::strcmp(query->typeName, "Rack") == 0 && mViewMan)
        mViewMan->addMenuItem(argument, AM_MenuCommand::kChooseData, getName(), 0,
                              query->current == this ? AM_ViewMenuItem::kCheckedItem : 0,
                              AM_ViewMenuItem::dataOf(this));
      break;
    case 99:
      // A rack member of ours took another module: it moves to the unit of that name.
      if (auto* member = dynamic_cast<AM_ViewControl*>(sender);
          member && member->parentControl() == this)
        if (const std::int32_t unit = findUnit(text); unit >= 0) member->setLayerMask(1u << unit);
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- pointer ----------------------------------------------------------------------------------

bool AM_View_Rack::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (!mViewMan) return false;
    mViewMan->beginMenu(this, point, 0);
    mViewMan->addMenuItem(0, AM_MenuCommand::own(kRackCommandAutoScroll), "auto scroll", 0,
                          AM_ViewMenuItem::checkedIf(mScrollMode == kAutoScroll), 0);
    mViewMan->addMenuItem(0, AM_MenuCommand::own(kRackCommandSelectedOnTop), "selected on top", 0,
                          AM_ViewMenuItem::checkedIf(mScrollMode == kSelectedOnTop), 0);
    return mViewMan->showMenu();
  }
  mLastPoint = point;
  // A press on the bar's strip at the right edge is taken and starts a scroll drag, but only while
  // there is something to scroll. Other presses are left to others.
  if (point.x - mBounds.x - mBounds.width > -kBarWidth && contentOverflows()) {
    mSpeed = 1.0f;
    return true;
  }
  return false;
}

void AM_View_Rack::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // The height is a divisor below.
  if (mBounds.height <= 0.0f) return;
  // Pointer travel on the bar is scaled up to the content: with 1000 of content in a height of
  // 400, dragging 10 down changes the offset by -25. The whole number keeps the units off
  // fractional positions.
  mScrollOffset = clampOffset(
      std::trunc(mScrollOffset - (point.y - mLastPoint.y) * mContentHeight / mBounds.height));
  invalidate();
  mSpeed = 1.0f;
  mLastPoint = point;
}

bool AM_View_Rack::mouseWheel(float amount, std::uint32_t modifiers) {
  // A rack whose content fits leaves the wheel to the base class.
  if (!contentOverflows()) return AM_ViewControl::mouseWheel(amount, modifiers);
  mScrollOffset = clampOffset(mScrollOffset + amount * kWheelStep);
  invalidate();
  mSpeed = 1.0f;
  if (mViewMan) mViewMan->captureScrollWheel(this);
  return true;
}

// --- menus ------------------------------------------------------------------------------------

bool AM_View_Rack::buildEditMenu(const AM_Point& point, bool open) {
  // Uses the pane's shared layer items with the rack's current unit name, so
  // performEditMenuCommand has to decode the pane's kLayerCommand numbers.
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  AM_View_Pane::addLayerDesignItems(*mViewMan, mUnitNames[mCurrentLayer], mMovable != 0,
                                    mHideOnInit != 0);
  return open ? mViewMan->showMenu() : true;
}

bool AM_View_Rack::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                          std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item || !mViewMan) return true;
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  const std::int32_t index = command.argument;
  if (ownerTag == kRackOwnerTag) {
    if (command.kind != AM_MenuCommand::kOwn)
      return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
    switch (index) {
      case AM_View_Pane::kLayerCommandMovable:
        mMovable = mMovable ? 0 : 1;
        break;
      case AM_View_Pane::kLayerCommandEmbedSelection:
        // Sends the bit of the current unit. The reply arrives in receive, where embedControl
        // refuses a selection that contains this rack.
        if (AM_ViewControl* selection = mViewMan->getSelection())
          selection->selectionMessage(this, AM_ViewMessage::kPaneEmbedToLayerReply,
                                      std::int32_t(1u << mCurrentLayer), nullptr);
        break;
      case AM_View_Pane::kLayerCommandHideOnInit:
        mHideOnInit = mHideOnInit ? 0 : 1;
        break;
      case AM_View_Pane::kLayerCommandRename:
        mViewMan->beginTextInput(this, mUnitNames[mCurrentLayer], kUnitNameSize, nullptr, false);
        break;
      default:
        break;
    }
    return true;
  }
  if (ownerTag == 0 && command.kind == AM_MenuCommand::kOwn) {
    // The two modes exclude each other because they share mScrollMode; choosing the ticked one
    // again turns scrolling to units off.
    if (index == kRackCommandAutoScroll)
      mScrollMode = mScrollMode == kAutoScroll ? kNoScroll : kAutoScroll;
    if (index == kRackCommandSelectedOnTop)
      mScrollMode = mScrollMode == kSelectedOnTop ? kNoScroll : kSelectedOnTop;
  }
  return true;
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_Rack::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  // Painted first, so a background colour, if set, covers the graphic unless it is translucent.
  // Slots without a graphic or colour are skipped.
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, b, 1.0f);
  if (AM_Colour* background = getColour(kBackground)) {
    context->setPaintColour(background);
    context->fillRect(b);
  }
  if (AM_Colour* border = getColour(kBorder)) {
    context->setPaintColour(border);
    // Inset by half a unit so that the thin line runs along the middle of the edge pixels at scale
    // 1 and stays within the bounds.
    context->strokeRect(AM_Rect{b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 0.8f);
  }
  if (AM_Colour* track = getColour(kScrollBorder)) {
    context->setPaintColour(track);
    context->strokeRect(
        AM_Rect{b.x + 0.5f + b.width - kBarWidth, b.y + 0.5f, kBarWidth, b.height - 1.0f}, 0.8f);
  }
  AM_Colour* bar = getColour(kScrollBar);
  // contentHeight exceeds the height here, so it is never 0.
  if (bar && contentOverflows()) {
    context->setPaintColour(bar);
    // Position and length show the visible share: with a height of 400, content of 1000 and an
    // offset of -300, the bar starts 121.5 below the top and is 397 * 0.4 = 158.8 long.
    context->fillRect(AM_Rect{b.x + b.width - kBarWidth + 1.5f,
                              b.y + 1.5f - mScrollOffset * b.height / mContentHeight, 10.0f,
                              (b.height - 3.0f) * b.height / mContentHeight});
  }
}

void AM_View_Rack::drawOverlay(AM_Context* context) {
  AM_ViewControl::drawOverlay(context);
  AM_View_Pane::drawLayerLabel(context, *this, mCurrentLayer);
}

// --- description lines ------------------------------------------------------------------------

void AM_View_Rack::writeSetupLines(std::string* out) {
  // Unit names are written up to mLayerCount, and the switches only when they differ from what
  // setProperty assumes without a line.
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  const char* name = getName();
  for (std::int32_t i = 0; i < mLayerCount; ++i)
    appendPropertyLine(*out, name, "layer", i, "%s", mUnitNames[i]);
  if (mMovable) appendPropertyLine(*out, name, "movable", 0, "YES");
  if (mHideOnInit) appendPropertyLine(*out, name, "hideOnInit", 0, "YES");
  if (!mAllowSwapping) appendPropertyLine(*out, name, "allowSwapping", 0, "NO");
}

void AM_View_Rack::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::setProperty(name, id, value);
  if (!name) return;
  const char* text = value ? value : "";
  // The id is the unit's index. Reading unit 4 first raises the count to 5, and the units before
  // it keep their default names until their own lines arrive, so the lines may come in any order.
  if (std::strcmp(name, "layer") == 0) {
    if (id < 0 || id >= kMaxUnits) {
      AM_STD::debugPrintf("%s has no unit %d (units are 0 to 31)", getName(), id);
      return;
    }
    if (id + 1 > mLayerCount) mLayerCount = std::uint8_t(id + 1);
    setUnitName(id, text);
  } else if (std::strcmp(name, "movable") == 0) {
    // The switches move in one direction only: other text leaves the present value alone, in step
    // with writeSetupLines, which writes no line for the default.
    if (std::strcmp(text, "YES") == 0) mMovable = 1;
  } else if (std::strcmp(name, "hideOnInit") == 0) {
    if (std::strcmp(text, "YES") == 0) mHideOnInit = 1;
  } else if (std::strcmp(name, "allowSwapping") == 0) {
    if (std::strcmp(text, "NO") == 0) mAllowSwapping = 0;
  }
}

// Copies settings only: the children, scroll position and selected unit stay behind. A target that
// is not a rack is left untouched.
void AM_View_Rack::copyPropertiesTo(AM_ViewControl* other) {
  auto* copy = dynamic_cast<AM_View_Rack*>(other);
  if (!copy) return;
  std::memcpy(copy->mUnitNames, mUnitNames, sizeof mUnitNames);
  copy->mLayerCount = mLayerCount;
  copy->mVisibleUnits = mVisibleUnits;
  copy->mMovable = mMovable;
  copy->mAllowSwapping = mAllowSwapping;
  copy->mHideOnInit = mHideOnInit;
  copy->mScrollMode = mScrollMode;
}
