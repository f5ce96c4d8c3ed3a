/*
 * Stands in for two other controls by passing mouse gestures on to both, with the first optionally
 * reversed so that they move against each other. mouseDown settles what the drag and release rely
 * on: the press point, the inversion, which control to skip and whether it was a context click.
 * The linked pointers are not owned: clientGone clears them, and they are saved as names that
 * setProperty looks up again. A countdown in timer ends the highlight after activity.
 */
#include "AM_View_ControlLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Knob.h"
#include "AM_View_ModClient.h"
#include "AM_View_Slider.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kDummyTypes[] = {k_int};
const ParameterPortDescription kControlLinkPorts[] = {{0, "dummyParam", 1, kDummyTypes}};
const char kControlLinkGraphicNames[2][32] = {"ControlLinkBackground", "ControlLinkActiveState"};

// Reflects a point through another. With a press at (50, 50), a drag to (50, 40) becomes (50, 60),
// so upward movement turns into downward movement of the same length.
AM_Point mirrored(const AM_Point& point, const AM_Point& about) {
  return {2 * about.x - point.x, 2 * about.y - point.y};
}

}  // namespace

const AM_ControlTraits AM_View_ControlLink::kTraits{.typeName = "ControlLink",
                                                    .designMenuOrder = 650,
                                                    .defaultWidth = 28,
                                                    .defaultHeight = 28,
                                                    .caption = AM_CaptionPlacement::kCentredBelow,
                                                    .ports = kControlLinkPorts,
                                                    .graphicSlots = kControlLinkGraphicNames,
                                                    .inTimerChain = true};

AM_View_ControlLink::AM_View_ControlLink(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mProperties[0] = AM_View_Property::makeBool("isMidiLearnable", &mMidiLearnable, true);
  mProperties[1] =
      AM_View_Property::makeBool("switchProportionalCtrl", &mSwitchProportional, false);
  mProperties[2] = AM_View_Property::makeBool("forwardRightClick", &mForwardRightClick, false);
}

void AM_View_ControlLink::setLinked(std::int32_t which, AM_ViewControl* control) {
  // A link to itself would make the handlers below call themselves without end, so it is stored as
  // no link.
  if (control == this) control = nullptr;
  (which == 0 ? mLinked1 : mLinked2) = control;
  invalidate();
}

bool AM_View_ControlLink::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  static const char* const kTitles[2] = {"Linked Control 1", "Linked Control 2"};
  for (std::int32_t i = 0; i < 2; ++i) {
    mLinkMenus[i] = v.menus().addSubMenu(0, kTitles[i], 0, false);
    // The submenu's number goes out with the request for targets and is kept in mLinkMenus, which
    // later shows which link a chosen entry belongs to. Without a submenu nothing is requested.
    if (mLinkMenus[i] > 0)
      send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kOfferLinkTarget, mLinkMenus[i],
           linked(i));
  }
  return open ? v.menus().showMenu() : true;
}

bool AM_View_ControlLink::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                 std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      AM_MenuCommand::isKind(item->value, AM_MenuCommand::kChooseData) && mViewMan)
    for (std::int32_t i = 0; i < 2; ++i) {
      // Both submenus offer the same kind of command, so only the submenu number tells link 1 from
      // link 2.
      if (mLinkMenus[i] <= 0 || item->submenu() != mLinkMenus[i]) continue;
      // The offered control may have gone while the menu was open: it must still be in the tree.
      auto* offered = item->dataPointer<AM_ViewControl>();
      if (findInEditor(item->text.c_str()) != offered) return true;
      setLinked(i, offered);
      AM_STD::debugPrintf("linked control %d: %s", i + 1, offered->getName());
      return true;
    }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// Both pointers are tested independently, because one control may be linked twice.
void AM_View_ControlLink::clientGone(const AM_ViewControl* control) {
  if (control == mLinked1) mLinked1 = nullptr;
  if (control == mLinked2) mLinked2 = nullptr;
}

void AM_View_ControlLink::getMidiAssignedParameters(std::vector<const ParameterInfo*>& out) {
  if (mLinked1) mLinked1->getMidiAssignedParameters(out);
  if (mLinked2) mLinked2->getMidiAssignedParameters(out);
}

bool AM_View_ControlLink::onModulationSpot(AM_ViewControl* control, const AM_Point& point) {
  // The cast gives null for an unset link as well as for a control of another kind, so callers may
  // pass either.
  auto* client = dynamic_cast<AM_View_ModClient*>(control);
  return client && rectContainsPointHalfOpen(*client->getBounds(), point) &&
         client->isVisible(false) && client->isInMatrixSpot(point);
}

// A gesture on one control's matrix spot is meant for that control alone, so the other is skipped.
// The first link is tested first, so at most one flag is set and the two are never both left out.
void AM_View_ControlLink::decideSkips(const AM_Point& point) {
  mSkip1 = mSkip2 = false;
  if (onModulationSpot(mLinked1, point))
    mSkip2 = true;
  else if (onModulationSpot(mLinked2, point))
    mSkip1 = true;
}

bool AM_View_ControlLink::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mActive = true;
  mHighlight = kHighlightTicks;
  mPressAt = mCurrent = point;
  // Alt and the switch cancel each other out. With the switch off, holding Alt inverts; with it
  // on, the drag is inverted unless Alt is held.
  mInvert = modifierHeld(modifiers, AM_Modifier::kAlt) == !mSwitchProportional;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    // Stays set while the parameter menu is used, so that mouseDrag and mouseUp pass nothing on to
    // controls that never saw this press.
    mRightClick = true;
    if (mForwardRightClick) {
      // The first linked control under the point takes the click, so where both overlap only one
      // of them receives it.
      for (AM_ViewControl* c : {mLinked1, mLinked2})
        if (c && rectContainsPointHalfOpen(*c->getBounds(), point)) {
          c->mouseDown(point, modifiers);
          invalidate();
          mRightClick = false;
          return false;
        }
    } else if ((mLinked1 || mLinked2) && mViewMan) {
      viewParts()->menus().beginMenu(this, point, 0);
      // Adds the parameter entries to the menu just begun, so it has to run before showMenu.
      buildParameterMenu(0);
      viewParts()->menus().showMenu();
      return false;
    }
    invalidate();
    return false;
  }
  mRightClick = false;
  decideSkips(point);
  bool taken = false;
  // The |= calls both controls whatever the first one answers. A short-circuiting || would keep
  // the press from the second once the first had taken it.
  if (mLinked1 && !mSkip1) taken |= mLinked1->handleMouseDown(point, modifiers);
  if (mLinked2 && !mSkip2) taken |= mLinked2->handleMouseDown(point, modifiers);
  invalidate();
  return taken;
}

void AM_View_ControlLink::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mRightClick) return;
  mHighlight = kHighlightTicks;
  mCurrent = point;
  // Only the first control is mirrored. The mirror point is the press itself, so the inverted drag
  // starts without a jump.
  if (mLinked1 && !mSkip1)
    mLinked1->mouseDrag(mInvert ? mirrored(point, mPressAt) : point, modifiers);
  if (mLinked2 && !mSkip2) mLinked2->mouseDrag(point, modifiers);
  invalidate();
}

void AM_View_ControlLink::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // Brings both controls to the release point first. It must run before mRightClick is cleared, or
  // the release of a context click would drag them.
  mouseDrag(point, modifiers);
  const bool wasRightClick = mRightClick;
  mRightClick = false;
  if (!wasRightClick) {
    if (mLinked1 && !mSkip1) mLinked1->handleMouseUp(point, modifiers);
    if (mLinked2 && !mSkip2) mLinked2->handleMouseUp(point, modifiers);
  }
  mActive = false;
  invalidate();
}

bool AM_View_ControlLink::mouseWheel(float amount, std::uint32_t modifiers) {
  mHighlight = kHighlightTicks;
  // A wheel turn has no press to decide the skips, so the current mouse position is used.
  decideSkips(mViewMan ? viewParts()->input().getMousePosition() : AM_Point{0, 0});
  // Only the switch reverses the wheel; mInvert belongs to the drag and is not consulted here.
  if (mLinked1 && !mSkip1) mLinked1->mouseWheel(mSwitchProportional ? -amount : amount, modifiers);
  if (mLinked2 && !mSkip2) mLinked2->mouseWheel(amount, modifiers);
  invalidate();
  return true;
}

bool AM_View_ControlLink::mouseEntered(const AM_Point& point) {
  if (mLinked1) mLinked1->mouseEntered(point);
  if (mLinked2) mLinked2->mouseEntered(point);
  return true;
}

void AM_View_ControlLink::mouseExited() {
  if (mLinked1) mLinked1->mouseExited();
  if (mLinked2) mLinked2->mouseExited();
}

void AM_View_ControlLink::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  decideSkips(point);
  if (mLinked1 && !mSkip1) mLinked1->mouseDoubleClick(point, modifiers);
  if (mLinked2 && !mSkip2) mLinked2->mouseDoubleClick(point, modifiers);
  invalidate();
}

void AM_View_ControlLink::timer() {
  // The tick that reaches 0 redraws once, and later ticks do nothing. A press, a wheel turn or a
  // drag that is passed on refills the count.
  if (mHighlight > 0 && --mHighlight == 0) {
    mActive = false;
    invalidate();
  }
}

void AM_View_ControlLink::draw(AM_Context* context) {
  if (!context) return;
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  if (isHighlighted())
    if (AM_Graphic* active = getGraphic(1)) active->paint(context, mBounds, 1.0f);
}

void AM_View_ControlLink::drawMidiLearnOverlay(AM_Context* context) {
  if (!mMidiLearnable) return;
  // The overlay comes from the first control that is linked, and the link draws its own only when
  // there is none.
  if (AM_ViewControl* first = mLinked1 ? mLinked1 : mLinked2)
    first->drawMidiLearnOverlay(context);
  else
    AM_ViewControl::drawMidiLearnOverlay(context);
}

AM_ViewControl* AM_View_ControlLink::buildParameterMenu(std::int32_t submenu) {
  std::vector<const ParameterInfo*> records;
  for (AM_ViewControl* c : {mLinked1, mLinked2}) {
    // Both casts give null for an unset link, so c is not followed in that case. Other kinds of
    // control add no parameter.
    const bool knobOrSlider =
        dynamic_cast<AM_View_Knob*>(c) != nullptr || dynamic_cast<AM_View_Slider*>(c) != nullptr;
    if (knobOrSlider && c->getNumPorts() > 0)
      if (const ParameterInfo* p = c->getParamInfo(0)) records.push_back(p);
  }
  // Sorting by long name makes the menu order independent of which link is which: "Volume" and
  // "Cutoff" are listed as "Cutoff", "Volume" either way.
  if (records.size() == 2 && std::strcmp(records[1]->longName, records[0]->longName) < 0)
    std::swap(records[0], records[1]);
  // Cleared first, because fewer than two records would leave pointers from an earlier menu in
  // place.
  std::fill(std::begin(mMenuParameters), std::end(mMenuParameters), nullptr);
  for (std::size_t i = 0; i < records.size(); ++i) mMenuParameters[i] = records[i];
  return buildParameterMenuItems(submenu);
}

AM_ViewControl* AM_View_ControlLink::findControlUnderCentre() {
  if (!mViewMan || !viewParts()->tree().getRoot()) return nullptr;
  // While this is set, getControlInPoint makes the link step aside, so the search from the root
  // can report what shares its centre. It must be reset straight after, or ordinary hits would
  // miss the link.
  mProbing = true;
  const AM_Point centre{mBounds.x + mBounds.width / 2, mBounds.y + mBounds.height / 2};
  AM_ViewControl* found = viewParts()->tree().getRoot()->getControlInPoint(centre, false, nullptr);
  mProbing = false;
  // An editable link still reports itself during the probe, and that counts as nothing found.
  return found == this ? nullptr : found;
}

AM_ViewControl* AM_View_ControlLink::getControlInPoint(const AM_Point& point, bool relative,
                                                       AM_ViewControl* candidate) {
  AM_ViewControl* hit = AM_ViewControl::getControlInPoint(point, relative, candidate);
  // Only a hit on the link itself is suppressed, and only while probing and not editable; a hit on
  // another control passes unchanged.
  if (mProbing && !(mEditFlags & kFlagEditable) && hit == this) return nullptr;
  return hit;
}

void AM_View_ControlLink::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  if (!out) return;
  if (mLinked1) appendPropertyLine(*out, getName(), "linkedControl1", 1, "%s", mLinked1->getName());
  if (mLinked2) appendPropertyLine(*out, getName(), "linkedControl2", 1, "%s", mLinked2->getName());
  // Written only when off, which matches setProperty, where this name acts only on the value "no".
  if (!mMidiLearnable) appendPropertyLine(*out, getName(), "isMidiLearnable", 1, "no");
}

void AM_View_ControlLink::setProperty(const char* name, std::int32_t id, const char* value) {
  const char* text = value ? value : "";
  if (name &&
      (std::strcmp(name, "linkedControl1") == 0 || std::strcmp(name, "linkedControl2") == 0)) {
    // "linkedControl" has 13 letters, so index 13 is the digit. The comparisons above guarantee
    // that it is 1 or 2.
    const std::int32_t which = name[13] == '1' ? 0 : 1;
    // The name is resolved at once, so the target must already be in the tree. If it is not found,
    // the miss is logged and the link is cleared.
    AM_ViewControl* control =
        mViewMan && viewParts()->tree().getRoot() ? findInEditor(text) : nullptr;
    if (!control)
      AM_STD::debugPrintf(which == 0
                              ? "WOOOPS... %s wants linkedControl1 %s, but it doesn't exist...\n"
                              : "WOOOPS... %s wants linkedControl2 %s, but it doesn't exist...\n",
                          getName(), text);
    setLinked(which, control);
  } else if (name && std::strcmp(name, "isMidiLearnable") == 0 && std::strcmp(text, "no") == 0) {
    mMidiLearnable = false;
  }
  AM_ViewControl::setProperty(name, id, value);
}
