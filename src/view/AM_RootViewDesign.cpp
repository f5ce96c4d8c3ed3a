// The root view's design menu: the editor's own design settings (grid and spacing, the design
// options, the cloning mode), saving, leaving and entering edit mode, and shortcuts to the design
// tools (broadcast as the keys they stand for). Reached by a context click on the editor's
// background in design mode.
#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"

namespace {

constexpr std::int32_t kDesignOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
constexpr std::uint32_t kSeparator = 0x80000;

std::uint32_t command(std::int32_t index) { return (std::uint32_t(index) << 16) | 5u; }

std::uint64_t asData(const void* pointer) {
  return std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer));
}

// The tool shortcuts: menu text and the key text they stand for ("@" alt, "\b" backspace).
struct ToolItem {
  const char* text;
  const char* key;
};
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
  // 1, 2. A menu headed by the name "root", the base's design items.
  beginDesignMenu(point, open);
  // 3.
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  v.addMenuItem(0, command(1), "show Grid", 0, AM_ViewMenuItem::checkedIf(mShowGrid != 0), 0);
  // 4.
  const std::int32_t spacing = v.addSubMenu(0, "Grid Spacing", 0, false);
  for (const GridSpacing* row = kGridSpacings; row->value >= 0.0f; ++row)
    v.addMenuItem(spacing, command(2), row->label, 0,
                  AM_ViewMenuItem::checkedIf(std::int32_t(row->value) == mGridSpacing),
                  asData(row));
  // 5.
  v.addMenuItem(0, command(7), "Construction History", 0,
                AM_ViewMenuItem::checkedIf(v.isPrototypeFollowEnabled()), 0);
  v.addMenuItem(0, command(8), "Live Scale", 0, AM_ViewMenuItem::checkedIf(v.getDesignOptionB()),
                0);
  v.addMenuItem(0, command(9), "First Click", 0,
                AM_ViewMenuItem::checkedIf(v.isFirstClickSelectOnly()), 0);
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  // 6.
  const std::int32_t cloning = v.addSubMenu(0, "Cloning", 0, false);
  for (std::int32_t i = 0; i < kCloningModes; ++i)
    v.addMenuItem(cloning, command(6), kCloningModeNames[i], 0,
                  AM_ViewMenuItem::checkedIf(v.getEditTool() == i), asData(kCloningModeNames[i]));
  // 7.
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  if (v.isEditMode()) {
    v.addMenuItem(0, command(3), "save changes", 0, 0, 0);
    v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
    v.addMenuItem(0, command(5), "check out", 0, 0, 0);
  } else {
    v.addMenuItem(0, command(5), "back to edit", 0, 0, 0);
  }
  // 8.
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  for (const ToolItem& tool : kTools)
    v.addMenuItem(0, command(10), tool.text, 0, 0, asData(tool.key));
  v.addMenuItem(0, 0, "-", 0, kSeparator, 0);
  for (const ToolItem& tool : kEditing)
    v.addMenuItem(0, command(10), tool.text, 0, 0, asData(tool.key));
  // 9.
  return open ? v.showMenu() : true;
}

bool AM_RootView::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                         std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  const std::uint32_t word = std::uint32_t(item->value);
  if (ownerTag != kDesignOwnerTag || (word & 0xFFFFu) != 5 || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  AM_ViewMan& v = *mViewMan;
  const auto* data = reinterpret_cast<const void*>(std::uintptr_t(item->dataA));
  switch (word >> 16) {
    case 1:
      mShowGrid = mShowGrid ? 0 : 1;
      invalidate();
      break;
    case 2:
      if (const auto* row = static_cast<const GridSpacing*>(data)) {
        mGridSpacing = std::int32_t(row->value);
        if (mShowGrid) invalidate();
      }
      break;
    case 3:
      v.saveSetup();
      break;
    case 4:
      // Reloading the main setup editable replaces this root view: nothing of it is used after.
      v.createRootView();
      v.loadSetup({}, -1, nullptr);
      return true;
    case 5:
      v.setEditMode(!v.isEditMode());
      break;
    case 6:
      for (std::int32_t i = 0; i < kCloningModes; ++i)
        if (data == kCloningModeNames[i]) {
          AM_STD::debugPrintf("cloning mode %s", kCloningModeNames[i]);
          v.setEditTool(i);
          invalidate();
        }
      break;
    case 7:
      v.setPrototypeFollowEnabled(!v.isPrototypeFollowEnabled());
      break;
    case 8:
      v.setDesignOptionB(!v.getDesignOptionB());
      break;
    case 9:
      v.setFirstClickSelectOnly(!v.isFirstClickSelectOnly());
      break;
    case 10:
      if (const auto* key = static_cast<const char*>(data)) {
        if (std::strcmp(key, "i") == 0) AM_STD::debugPrintf("fake inspector i pressed");
        send(0, AM_ViewMessage::kToolKey, 0, const_cast<char*>(key));
      }
      break;
    default:
      break;
  }
  return true;
}
