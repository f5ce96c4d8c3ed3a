// The pane's mouse and menus: the editor's standard context menu (skins, the GUI sizes, text
// antialiasing, gamma) on a secondary click, page clicks, movable panes, rack members reordered
// by their edges, presses forwarded to the parent; and in design mode the pane's design menu
// (embed the selection into a layer, rename a layer, the pane's flags, blend modes, save the
// subtree, enumerate and integerize children, inject a file).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "ParameterInfo.h"

namespace {

// Marks the items of the pane's design menu. performEditMenuCommand compares this tag to tell them
// from the standard menu's items, which come back with tag 0.
constexpr std::int32_t kPaneOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
constexpr std::uint32_t kPaneSeparator = AM_ViewMenuItem::kSeparator;
constexpr std::uint32_t kDisabled = AM_ViewMenuItem::kDisabled;
constexpr std::int32_t kSizes = 14;
// Entry i belongs to the factor 0.7 + 0.1 * i, so the fourth name, 100%, goes with 1.0.
// showStandardMenu and performStandardCommand both rely on this order and step, so a new size must
// keep both and raise kSizes.
constexpr const char* kSizeNames[kSizes] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                                            "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
// The position in this table is the gamma value itself: the menu encodes it and setGraphicsGamma
// receives it unchanged, so reordering the names changes what an entry does.
constexpr const char* kPaneGammaNames[5] = {"brighter", "bright", "neutral", "dark", "darker"};

// The pane's own design commands (the argument of AM_MenuCommand::kOwn).
struct PaneCommand {
  // These numbers travel inside the menu items and come back to performDesignCommand. Four of them
  // take their values from AM_View_Pane because racks add the same items through
  // addLayerDesignItems and decode them on their own side.
  enum : std::int32_t {
    kToggleMovable = AM_View_Pane::kLayerCommandMovable,
    kEmbedSelection = AM_View_Pane::kLayerCommandEmbedSelection,
    kToggleHideOnInit = AM_View_Pane::kLayerCommandHideOnInit,
    kRenameLayer = AM_View_Pane::kLayerCommandRename,
    kToggleRackMember = 5,
    kToggleCollapsible = 6,
    kSaveToFile = 7,
    kEditScript = 8,
    kEnumerateChildren = 9,
    kToggleKeepOffscreenCached = 10,
    kIntegerizeChildren = 11,
    kToggleFiltersOnBackground = 12,
    kResize = 13,
    kUncache = 14,
    kInjectFile = 16,
    // Blend mode i is command 100 + i, so mode 3 is 103. The range must stay free of other
    // commands, since performDesignCommand takes the kBlendModeCount numbers from here up as
    // modes.
    kFirstBlendMode = 100,
  };
};
// The standard menu's own commands: the sizes 1 to kSizes, then the preferences page.
constexpr std::int32_t kShowPreferences = 15;
// The skin entry that makes the current skin the default.
constexpr std::int32_t kMakeSkinDefault = 999;

// The press of a movable pane: shared by all panes (one gesture at a time).
struct MoveStart {
  // Pointer and bounds at the moment of the press. mouseDrag measures from these and not from the
  // previous drag event, so rounding does not add up during a long drag.
  AM_Point point{0.0f, 0.0f};
  AM_Rect bounds{};
} gMoveStart;

// A node, its following siblings (in a loop), then their children, as the design commands walk.
template <typename Visit>
void walkDescendants(AM_ViewControl* first, Visit& visit) {
  // A whole row of siblings is visited before their children: with children A and B and a
  // grandchild C under A, the order is A, B, C. The second loop follows the same links again, so a
  // visitor must not relink nodes.
  for (AM_ViewControl* node = first; node; node = node->nextControl()) visit(node);
  for (AM_ViewControl* node = first; node; node = node->nextControl())
    if (AM_ViewControl* child = node->firstChildControl()) walkDescendants(child, visit);
}

}  // namespace

// --- pointer
// --------------------------------------------------------------------------------------

bool AM_View_Pane::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // Tested before everything else, so a context click neither changes the page nor starts a move.
  // With the standard menu disabled the press is refused and not forwarded to the parent.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (mDisableStandardMenu) return false;
    return showStandardMenu(point);
  }
  const char* layer = mLayerNames[mCurrentLayer];
  std::int32_t page = 0;
  // A current layer named "#page3" selects page 3 on a press. A missing number or 0 selects
  // nothing. There is no return here: the same press still goes on to the move, rack and
  // forwarding steps below.
  if (layer[0] == '#' && std::sscanf(layer, "#page%d", &page) == 1 && page != 0 && mViewMan)
    if (AM_View_Interface* provider = mViewMan->getViewInterface())
      provider->selectPageNumber(page);
  if (mMovable) {
    gMoveStart = {point, mBounds};
    // Taking the pane out and adding it again puts it behind its siblings in the child order; a
    // pane that is already last is left in place. The layer mask is read first and passed back, so
    // the pane stays on its layers.
    if (AM_ViewControl* parent = parentControl(); parent && nextControl()) {
      const std::uint32_t mask = getLayerMask();
      unlinkFromTree();
      parent->addChild(this, mask, false);
    }
    invalidate();
    return true;
  }
  if (mRackMember) {
    // Distance from the pane's top edge. The outer 7 units at the top and bottom act as handles:
    // in a pane 40 high, a press at 3 moves it up and one at 36 (36 - 40 = -4, above -7) moves it
    // down.
    const float dy = point.y - mBounds.y;
    if (dy < 7.0f) {
      // Hidden siblings are skipped, so one press passes the neighbour the user sees and does not
      // seem to do nothing. At the end of the row the search gives null and the order stays.
      AM_ViewControl* before = previousControl();
      while (before && !before->isVisible(false)) before = before->previousControl();
      if (before) moveBeforeSibling(before);
    } else if (dy - mBounds.height > -7.0f) {
      AM_ViewControl* after = nextControl();
      while (after && !after->isVisible(false)) after = after->nextControl();
      // Moving down is done by lifting the next visible sibling above this pane, which needs only
      // the one relinking operation.
      if (after) after->moveBeforeSibling(this);
    }
    return false;
  }
  AM_ViewControl* parent = parentControl();
  // The parent's answer is kept for the rest of the gesture: mouseDrag and mouseUp go to the
  // parent only if it took the press.
  mForwardingMouse = parent ? parent->mouseDown(point, modifiers) : false;
  return mForwardingMouse;
}

// Moves a movable pane with the pointer inside its parent, or passes the drag on when the parent
// took the press. It relies on mouseDown having filled gMoveStart.
void AM_View_Pane::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mMovable) {
    const AM_Rect& start = gMoveStart.bounds;
    // Adding 0.5 before floor rounds the travel to whole units: 3.6 becomes 4 and -3.6 becomes -4.
    // The pane thus keeps whatever fraction its starting position had.
    float x = std::floor(point.x - gMoveStart.point.x + 0.5f) + start.x;
    float y = std::floor(point.y - gMoveStart.point.y + 0.5f) + start.y;
    if (AM_ViewControl* parent = parentControl()) {
      const AM_Rect& p = parent->bounds();
      if (x < p.x) x = p.x;
      // Pulls the right edge back onto the parent's: with a parent from 0 to 100 and a pane 30
      // wide, x = 80 ends at 110 and is reduced by 10 to 70. As this runs after the left limit, a
      // pane wider than its parent is aligned on the right.
      if (x + start.width > p.x + p.width) x -= x + start.width - (p.x + p.width);
      if (y < p.y) y = p.y;
      if (y + start.height > p.y + p.height) y -= y + start.height - (p.y + p.height);
    }
    // moveBy takes a distance, while x and y are target positions, so the current bounds are
    // subtracted. They already include the earlier steps of this drag.
    moveBy(x - mBounds.x, y - mBounds.y, false, false);
    return;
  }
  if (mForwardingMouse)
    if (AM_ViewControl* parent = parentControl()) parent->mouseDrag(point, modifiers);
}

// Ends the gesture. The flag is cleared even without a parent, so a later drag is not forwarded on
// the strength of an old press.
void AM_View_Pane::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (mForwardingMouse)
    if (AM_ViewControl* parent = parentControl()) parent->mouseUp(point, modifiers);
  mForwardingMouse = false;
}

// --- the standard context menu
// --------------------------------------------------------------------

bool AM_View_Pane::showStandardMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  AM_ViewMan& v = *mViewMan;
  v.beginMenu(this, point, 0);
  // A control of this name anywhere under the root shortens the menu: the default skin,
  // antialiasing and gamma entries are left out, while skins and sizes stay.
  const bool midiLearnPane = findControlByName(v.getRoot(), "MidiLearnPane") != nullptr;
  // With a single skin there is nothing to choose, so the skin block and its separator are left
  // out.
  if (v.alternativeCount() >= 2) {
    const AM_ViewAlternative* current = v.findAlternativeByFile();
    for (std::int32_t i = 0; i < v.alternativeCount(); ++i) {
      const AM_ViewAlternative* alternative = v.getAlternative(i);
      v.addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, i),
                    alternative->name.c_str(), 0,
                    AM_ViewMenuItem::checkedIf(alternative == current), 0);
    }
    if (!midiLearnPane) {
      v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
      // Shares the kChooseIndex kind with the skins above and differs only by its number, which
      // therefore has to lie beyond the possible skin indices.
      v.addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, kMakeSkinDefault),
                    "make default", 0, 0, 0);
    }
    v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
  }
  // Greyed: the sizes the screen cannot show (Shift offers them all).
  const bool shift = modifierHeld(v.getLastModifiers(), AM_Modifier::kShift);
  const AM_Rect root = v.getRoot() ? v.getRoot()->bounds() : mBounds;
  for (std::int32_t i = 0; i < kSizes; ++i) {
    const float factor = 0.7f + 0.1f * float(i);
    // The label shows the root's size times the factor, cut to whole numbers: a root of 800 x 600
    // gives "100% - 800 x 600" for i = 3.
    const std::int32_t width = std::int32_t(root.width * factor);
    const std::int32_t height = std::int32_t(root.height * factor);
    char text[64];
    std::snprintf(text, sizeof text, "%s - %d x %d", kSizeNames[i], width, height);
    // The factor comes from float additions, so the current scale is matched within 0.001 and not
    // by equality; the sizes lie 0.1 apart, so two can't be ticked at once.
    std::uint32_t flags = AM_ViewMenuItem::checkedIf(std::fabs(v.getScale() - factor) < 0.001f);
    if (!shift && !v.fitsWorkArea(factor)) flags |= kDisabled;
    // Commands count from 1, so size i is sent as i + 1 and performStandardCommand subtracts the 1
    // again.
    v.addMenuItem(0, AM_MenuCommand::own(i + 1), text, 0, flags, 0);
  }
  if (!midiLearnPane) {
    v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
    // A preference that was never stored counts as on, and a stored value other than "YES" as off.
    // performStandardCommand repeats this test before it flips the setting, so the two must agree.
    const char* antialiasing = v.getPreference("AllViews", "Text Antialiasing", 0);
    v.addMenuItem(
        0, AM_MenuCommand::kAntialiasing, "Text Antialiasing", 0,
        AM_ViewMenuItem::checkedIf(!antialiasing || std::strcmp(antialiasing, "YES") == 0), 0);
    const std::int32_t gamma = v.addSubMenu(0, "Gamma", 0, false);
    for (std::int32_t i = 0; i < 5; ++i)
      v.addMenuItem(gamma, AM_MenuCommand::encode(AM_MenuCommand::kGamma, i), kPaneGammaNames[i], 0,
                    AM_ViewMenuItem::checkedIf(v.getGraphicsGamma() == i), 0);
  }
  return v.showMenu();
}

// Carries out a choice from showStandardMenu. It uses mViewMan without a test, so it has to be
// reached through performEditMenuCommand, which has checked it.
bool AM_View_Pane::performStandardCommand(const AM_ViewMenuItem& item) {
  AM_ViewMan& v = *mViewMan;
  AM_View_Interface* provider = v.getViewInterface();
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  const std::int32_t index = command.argument;
  switch (command.kind) {
    case AM_MenuCommand::kOwn:
      if (index >= 1 && index <= kSizes) {
        if (const ParameterInfo* gscale =
                provider ? provider->findParameter("PCore", "GScale") : nullptr) {
          // The parameter counts steps from 100%: entry 4 gives 0, entry 1 (70%) gives -3 and
          // entry 14 (200%) gives 10. Without a provider or a "GScale" parameter the view is still
          // scaled below.
          float value = float(index - 4);
          provider->view_setParameter(gscale->ParamID, &value);
        }
        v.setScale(0.7f + 0.1f * float(index - 1));
        return true;
      }
      if (index == kShowPreferences) v.showPreferencesPane();
      return false;
    case AM_MenuCommand::kChooseIndex:
      // Has to come before requestSkin, which would otherwise receive 999 as a skin index.
      if (index == kMakeSkinDefault) {
        v.makeCurrentSkinDefault();
        return true;
      }
      v.requestSkin(index);
      if (const AM_ViewAlternative* alternative = v.getAlternative(index))
        if (const ParameterInfo* gfile =
                provider ? provider->findParameter("PCore", "GFile") : nullptr) {
          // The parameter's maximum serves as the length of its text field. The range test also
          // keeps negative, huge or NaN values out of the conversion to an integer; they give 0,
          // meaning no known length.
          const std::size_t size = gfile->maxValue >= 1.0f && gfile->maxValue < 65536.0f
                                       ? std::size_t(gfile->maxValue)
                                       : 0;
          // The buffer holds at least the full name and its terminator, and at least the field's
          // length. The zero fill leaves no stray bytes behind a short name when the field is
          // passed on: a name of 10 characters in a field of 64 is followed by zeros.
          std::vector<char> text(std::max<std::size_t>(size, alternative->name.size() + 1), 0);
          AM_STD::copyTextToField(text.data(), size ? size : text.size(),
                                  alternative->name.c_str());
          provider->view_setParameter(gfile->ParamID, text.data());
        }
      return true;
    case AM_MenuCommand::kAntialiasing: {
      const char* antialiasing = v.getPreference("AllViews", "Text Antialiasing", 0);
      const bool on = !antialiasing || std::strcmp(antialiasing, "YES") == 0;
      v.setPreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 1, true);
      v.redrawAll();
      return true;
    }
    case AM_MenuCommand::kGamma:
      v.setGraphicsGamma(index);
      return true;
    default:
      return false;
  }
}

// --- the design menu
// ------------------------------------------------------------------------------

void AM_View_Pane::addLayerDesignItems(AM_ViewMan& v, const char* layerName, bool movable,
                                       bool hideOnInit) {
  // The submenu appears only while something is selected, as the command acts on the selection.
  if (v.getSelection()) {
    v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
    const std::int32_t selection = v.addSubMenu(0, "Selection", 0, false);
    v.addMenuItem(selection, AM_MenuCommand::own(PaneCommand::kEmbedSelection), "embed to Layer", 0,
                  0, 0);
  }
  v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
  char rename[64];
  // snprintf cuts a long layer name to fit the label, and a null name gives "rename " with nothing
  // after it.
  std::snprintf(rename, sizeof rename, "rename %s", layerName ? layerName : "");
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kRenameLayer), rename, 0, 0, 0);
  v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kToggleMovable), "movable", 0,
                AM_ViewMenuItem::checkedIf(movable), 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kToggleHideOnInit), "hideOnInit", 0,
                AM_ViewMenuItem::checkedIf(hideOnInit), 0);
}

// With open false the items are added but the menu isn't shown, and the result is true; with open
// true the result is that of showMenu.
bool AM_View_Pane::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_ViewMan& v = *mViewMan;
  beginDesignMenu(point, open);
  addLayerDesignItems(v, mLayerNames[mCurrentLayer], mMovable, mHideOnInit);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kToggleRackMember), "RackMember", 0,
                AM_ViewMenuItem::checkedIf(mRackMember), 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kToggleCollapsible), "collapsible", 0,
                AM_ViewMenuItem::checkedIf(mCollapsible), 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kToggleKeepOffscreenCached),
                "keepOffscreenCached", 0, AM_ViewMenuItem::checkedIf(mKeepOffscreenCached), 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kToggleFiltersOnBackground),
                "filtersOnBackground", 0, AM_ViewMenuItem::checkedIf(mFiltersOnBackground), 0);
  const std::int32_t blend = v.addSubMenu(0, "Blendmode", 0, false);
  for (std::int32_t i = 0; i < kBlendModeCount; ++i)
    v.addMenuItem(blend, AM_MenuCommand::own(PaneCommand::kFirstBlendMode + i), blendModeNames[i],
                  0, AM_ViewMenuItem::checkedIf(mBlendMode == i), 0);
  v.addMenuItem(0, 0, "-", 0, kPaneSeparator, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kSaveToFile), "save to file", 0, 0, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kEditScript), "edit script", 0, 0, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kEnumerateChildren), "enumerate children", 0, 0,
                0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kIntegerizeChildren), "integerize children", 0,
                0, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kResize), "resize", 0, 0, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kUncache), "un-cache", 0, 0, 0);
  v.addMenuItem(0, AM_MenuCommand::own(PaneCommand::kInjectFile), "inject file", 0, 0, 0);
  return open ? v.showMenu() : true;
}

// Carries out a choice from buildEditMenu. Like performStandardCommand it needs mViewMan to be
// set; numbers it doesn't know are ignored and still count as handled.
bool AM_View_Pane::performDesignCommand(const AM_ViewMenuItem& item) {
  AM_ViewMan& v = *mViewMan;
  const std::int32_t index = AM_MenuCommand::decode(item.value).argument;
  // The plain switches: the item flips its flag.
  static constexpr struct {
    std::int32_t command;
    bool AM_View_Pane::*flag;
  } kSwitches[] = {{PaneCommand::kToggleMovable, &AM_View_Pane::mMovable},
                   {PaneCommand::kToggleHideOnInit, &AM_View_Pane::mHideOnInit},
                   {PaneCommand::kToggleRackMember, &AM_View_Pane::mRackMember},
                   {PaneCommand::kToggleKeepOffscreenCached, &AM_View_Pane::mKeepOffscreenCached},
                   {PaneCommand::kToggleFiltersOnBackground, &AM_View_Pane::mFiltersOnBackground}};
  for (const auto& s : kSwitches) {
    if (s.command != index) continue;
    // These flags take effect where they are next read; nothing is redrawn here.
    this->*s.flag = !(this->*s.flag);
    return true;
  }
  switch (index) {
    case PaneCommand::kToggleCollapsible:
      // Kept out of the table because switching on has to go through setCollapsible, while
      // switching off only clears the flag.
      if (mCollapsible)
        mCollapsible = false;
      else
        setCollapsible();
      return true;
    case PaneCommand::kEmbedSelection:
      AM_STD::debugPrintf("wanna send AM_Message_PaneEmbedToLayerReply");
      // The message carries a mask with the current layer's bit and not the layer's index: layer 2
      // sends 4. If the selection was dropped since the menu was built, nothing is sent.
      if (AM_ViewControl* selection = v.getSelection()) {
        AM_STD::debugPrintf("sending!");
        selection->selectionMessage(this, AM_ViewMessage::kPaneEmbedToLayerReply,
                                    std::int32_t(1u << mCurrentLayer), nullptr);
      }
      return true;
    case PaneCommand::kRenameLayer:
      v.beginTextInput(this, mLayerNames[mCurrentLayer], 32, mLayerNames[mCurrentLayer], false);
      return true;
    case PaneCommand::kSaveToFile:
      v.saveSubtree(this);
      return true;
    case PaneCommand::kEditScript:
      return true;  // no script editor here
    case PaneCommand::kEnumerateChildren: {
      // One counter runs through the whole subtree, so the generated numbers don't repeat between
      // branches.
      std::int32_t counter = 0;
      auto rename = [&](AM_ViewControl* node) {
        const char* type = node->getTypeName() ? node->getTypeName() : "";
        // The name is the pane's name, the first two letters of the child's type and the number:
        // in a pane "Main" the first child of type "Knob" becomes "MainKn0". Missing letters are
        // replaced by underscores.
        const char a = type[0] ? type[0] : '_', b = type[0] && type[1] ? type[1] : '_';
        char name[96];
        std::snprintf(name, sizeof name, "%s%c%c%d", getName(), a, b, counter);
        // Too long for 31 characters: the letters and number move to the front, so that the cut
        // below removes the end of the pane's name and the number survives.
        if (std::strlen(name) >= 32)
          std::snprintf(name, sizeof name, "%c%c%d%s", a, b, counter, getName());
        name[31] = 0;
        node->setName(name);
        ++counter;
      };
      if (AM_ViewControl* first = firstChildControl()) walkDescendants(first, rename);
      return true;
    }
    case PaneCommand::kIntegerizeChildren: {
      auto integerize = [](AM_ViewControl* node) {
        const AM_Rect b = node->bounds();
        // Fractions are dropped towards zero, so 10.9 becomes 10. The position is set first and
        // the bounds are read again afterwards, so the size is written onto the moved rectangle.
        node->moveTo({std::trunc(b.x), std::trunc(b.y)}, false);
        const float w = std::trunc(b.width), h = std::trunc(b.height);
        AM_Rect r = node->bounds();
        r.height = h;
        // A control that is nearly square becomes exactly square, with the height deciding: 31.6 x
        // 32.9 is cut to 31 x 32 and ends as 32 x 32.
        r.width = std::fabs(w - h) <= 1.0f ? h : w;
        node->setBoundsDirect(r);
        node->boundsChanged();
      };
      if (AM_ViewControl* first = firstChildControl()) walkDescendants(first, integerize);
      invalidate();
      return true;
    }
    case PaneCommand::kResize:
      boundsChanged();
      if (!getOffScreenContext()) AM_STD::debugPrintf("getOffScreenContext() == NULL");
      return true;
    case PaneCommand::kUncache:
      // The next pass of drawOffscreen finds no valid cache, clears the offscreen picture and
      // draws the children again.
      mCacheValid = false;
      return true;
    case PaneCommand::kInjectFile:
      v.injectSetup(true, getName());
      return true;
    default:
      if (index >= PaneCommand::kFirstBlendMode &&
          index < PaneCommand::kFirstBlendMode + kBlendModeCount) {
        mBlendMode = index - PaneCommand::kFirstBlendMode;
        invalidate();
      }
      return true;
  }
}

// Sorts a menu choice by the owner tag first and the kind of command second, because the standard
// and the design menu use the same kOwn numbers for different things. What neither handles goes to
// the base class.
bool AM_View_Pane::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                          std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A menu closed without a choice counts as handled, so the base class is not asked.
  if (chosen == 0 || !item || !mViewMan) return true;
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  const std::int32_t kind = command.kind;
  if (ownerTag == 0 && (kind == AM_MenuCommand::kOwn || kind == AM_MenuCommand::kChooseIndex ||
                        kind == AM_MenuCommand::kAntialiasing || kind == AM_MenuCommand::kGamma))
    return performStandardCommand(*item);
  if (ownerTag == kPaneOwnerTag && kind == AM_MenuCommand::kOwn) return performDesignCommand(*item);
  if (ownerTag == kPaneOwnerTag && kind == AM_MenuCommand::kReassignPorts && mRackMember) {
    AM_STD::debugPrintf("reassigning Rackmember!");
    AM_View_Interface* provider = mViewMan->getViewInterface();
    if (const AM_ModuleDescription* module =
            provider ? provider->getModuleInfo(command.argument) : nullptr) {
      AM_STD::debugPrintf("setting first layer name to %s", module->displayName);
      // The first layer takes the module's name so that the pane and the rack unit it belongs to
      // can be matched by name.
      setLayerName(0, module->displayName);
      AM_STD::debugPrintf("asking parent to set us straight from %X", getLayerMask());
      // Code 99 tells the parent the new name. A rack answers by setting this pane's layer mask to
      // the unit of that name, which is why the mask is traced before and after; the cast is
      // needed because receive takes untyped, non-const data.
      if (AM_ViewControl* parent = parentControl())
        parent->receive(this, 99, 0, const_cast<char*>(module->displayName));
      AM_STD::debugPrintf("to %X", getLayerMask());
    }
  }
  // Reached after the rack step as well: the reassignment still has to pass through the base
  // class.
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}
