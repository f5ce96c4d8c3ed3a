// The root view's design menu: the editor's own design settings (grid and spacing, the design
// options, the cloning mode), saving, leaving and entering edit mode, and shortcuts to the design
// tools (broadcast as the keys they stand for). Reached by a context click on the editor's
// background in design mode.
#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_MenuCommand.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"

namespace {

constexpr std::int32_t kDesignOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
constexpr std::uint32_t kSeparator = AM_ViewMenuItem::kSeparator;

// The root view's own commands (the argument of AM_MenuCommand::kOwn).
struct RootCommand {
  // These numbers travel inside the menu item's value and come back through
  // AM_MenuCommand::decode, so each needs its own number and a matching case in
  // performEditMenuCommand.
  enum : std::int32_t {
    kToggleGrid = 1,
    kGridSpacing = 2,
    kSaveChanges = 3,
    kReloadEditable = 4,
    kToggleEditMode = 5,
    kCloningMode = 6,
    kToggleConstructionHistory = 7,
    kToggleLiveScale = 8,
    kToggleFirstClick = 9,
    kToolKey = 10,
  };
};

// The tool shortcuts: menu text and the key text they stand for ("@" alt, "\b" backspace).
struct ToolItem {
  const char* text;
  const char* key;
};
// The menu items carry pointers to the key texts, which are read again when an item is chosen.
// String literals live for the whole program, so those pointers stay valid after the menu is
// built.
const ToolItem kTools[] = {{"Inspector", "i"},
                           {"ColurLab", "c"},
                           {"TreeView", "t"},
                           {"Transform", "x"},
                           {"ShapeLab", "s"}};
const ToolItem kEditing[] = {
    {"Undo", "@u"}, {"Redo", "@r"}, {"Delete Selection", "\b"}, {"+", "+"}, {"-", "-"}};

}  // namespace

bool AM_RootView::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_ViewMan& v = *mViewMan;
  // A menu headed by the name "root", the base's design items.
  beginDesignMenu(point, open);
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToggleGrid), "show Grid", 0,
                AM_ViewMenuItem::checkedIf(mShowGrid != 0), 0);
  // The number returned by addSubMenu is the first argument of the items that belong under it; 0
  // places an item in the main menu.
  const std::int32_t spacing = v.addSubMenu(0, "Grid Spacing", 0, false);
  // The row's address is the item's data, so the command can read the spacing straight from the
  // table. A current spacing that is not in the table leaves all rows unchecked.
  for (const GridSpacing* row = kGridSpacings; row->value >= 0.0f; ++row)
    v.addMenuItem(spacing, AM_MenuCommand::own(RootCommand::kGridSpacing), row->label, 0,
                  AM_ViewMenuItem::checkedIf(std::int32_t(row->value) == mGridSpacing),
                  AM_ViewMenuItem::dataOf(row));
  v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToggleConstructionHistory),
                "Construction History", 0, AM_ViewMenuItem::checkedIf(v.isPrototypeFollowEnabled()),
                0);
  v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToggleLiveScale), "Live Scale", 0,
                AM_ViewMenuItem::checkedIf(v.getDesignOptionB()), 0);
  v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToggleFirstClick), "First Click", 0,
                AM_ViewMenuItem::checkedIf(v.isFirstClickSelectOnly()), 0);
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  const std::int32_t cloning = v.addSubMenu(0, "Cloning", 0, false);
  // The index is compared with the current edit tool for the check mark, but the item carries the
  // address of the name, which performEditMenuCommand turns back into the index.
  for (std::int32_t i = 0; i < kCloningModes; ++i)
    v.addMenuItem(cloning, AM_MenuCommand::own(RootCommand::kCloningMode), kCloningModeNames[i], 0,
                  AM_ViewMenuItem::checkedIf(v.getEditTool() == i),
                  AM_ViewMenuItem::dataOf(kCloningModeNames[i]));
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  // Saving is offered only in edit mode. "check out" and "back to edit" are the same toggle
  // command under two captions.
  if (v.isEditMode()) {
    v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kSaveChanges), "save changes", 0, 0, 0);
    v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
    v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToggleEditMode), "check out", 0, 0, 0);
  } else {
    v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToggleEditMode), "back to edit", 0, 0, 0);
  }
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  // All tool items share one command and differ only in their data, so a new shortcut needs just a
  // new table row.
  for (const ToolItem& tool : kTools)
    v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToolKey), tool.text, 0, 0,
                  AM_ViewMenuItem::dataOf(tool.key));
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  for (const ToolItem& tool : kEditing)
    v.addMenuItem(0, AM_MenuCommand::own(RootCommand::kToolKey), tool.text, 0, 0,
                  AM_ViewMenuItem::dataOf(tool.key));
  // With open false the menu is only filled, which counts as success.
  return open ? v.showMenu() : true;
}

bool AM_RootView::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                         std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A menu closed without a choice counts as handled, and so the base is not asked.
  if (chosen == 0 || !item) return true;
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  // Only own commands from the design group are decoded below. Other items, and a view without a
  // view manager, go to the base with the arguments unchanged.
  if (ownerTag != kDesignOwnerTag || command.kind != AM_MenuCommand::kOwn || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  AM_ViewMan& v = *mViewMan;
  // What the data points to depends on the command: a spacing row, a cloning name or a key text.
  // Each case must cast it to the type that buildEditMenu stored for that command.
  const auto* data = item->dataPointer<const void>();
  switch (command.argument) {
    case RootCommand::kToggleGrid:
      // This toggle only redraws, whereas the toggle message in receive also fills the value info.
      mShowGrid = mShowGrid ? 0 : 1;
      invalidate();
      break;
    case RootCommand::kGridSpacing:
      if (const auto* row = static_cast<const GridSpacing*>(data)) {
        mGridSpacing = std::int32_t(row->value);
        // A hidden grid has nothing to repaint; the new spacing takes effect when the grid is
        // shown.
        if (mShowGrid) invalidate();
      }
      break;
    case RootCommand::kSaveChanges:
      v.saveSetup();
      break;
    case RootCommand::kReloadEditable:
      // Reloading the main setup editable replaces this root view: nothing of it is used after.
      v.createRootView();
      // Leave at once with a constant result, without touching a member.
      v.loadSetup({}, -1, nullptr);
      return true;
    case RootCommand::kToggleEditMode:
      v.setEditMode(!v.isEditMode());
      break;
    case RootCommand::kCloningMode:
      // Addresses are compared, not texts: the address of row 2 selects tool 2, "Param +2". Null
      // matches no row and leaves the tool as it was.
      for (std::int32_t i = 0; i < kCloningModes; ++i)
        if (data == kCloningModeNames[i]) {
          AM_STD::debugPrintf("cloning mode %s", kCloningModeNames[i]);
          v.setEditTool(i);
          invalidate();
        }
      break;
    case RootCommand::kToggleConstructionHistory:
      // The view manager holds this option, and the two below, so each is read back and negated
      // there instead of being mirrored in this view.
      v.setPrototypeFollowEnabled(!v.isPrototypeFollowEnabled());
      break;
    case RootCommand::kToggleLiveScale:
      v.setDesignOptionB(!v.getDesignOptionB());
      break;
    case RootCommand::kToggleFirstClick:
      v.setFirstClickSelectOnly(!v.isFirstClickSelectOnly());
      break;
    case RootCommand::kToolKey:
      if (const auto* key = static_cast<const char*>(data)) {
        if (std::strcmp(key, "i") == 0) AM_STD::debugPrintf("fake inspector i pressed");
        // The cast is there only because send takes a non-const pointer. The text is a string
        // literal, so receivers may read it but must never write to it.
        send(0, AM_ViewMessage::kToolKey, 0, const_cast<char*>(key));
      }
      break;
    // An own command with an unlisted number is still reported as handled and does not reach the
    // base.
    default:
      break;
  }
  return true;
}
