// The view manager's flat menu model and its menu services: a control (or the view manager)
// starts a menu, adds items and numbered submenus, and shows it; the platform shows the pop-up,
// hands the chosen item back (performMenuItem) and ends the menu. A menu tree (AM_Menu) is
// appended to the flat model and kept as the current menu so that its actions run their
// callbacks. Also the graphics menu of the design tools and the preferences pane.
#include <cstring>
#include <memory>

#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_Menu.h"
#include "AM_ViewMan.h"

namespace {

constexpr std::int32_t kMaxMenuItems = 8191;
constexpr std::int32_t kMaxSubMenus = 255;
constexpr std::int32_t kGraphicCategories = 9;
constexpr std::int32_t kModelOwnerTag = 32;

}  // namespace

const AM_ViewMenuItem* AM_ViewMan::menuItem(std::int32_t index) const {
  return index >= 0 && index <= mMenuItemCount && std::size_t(index) < mMenuItems.size()
             ? &mMenuItems[std::size_t(index)]
             : nullptr;
}

std::int32_t AM_ViewMan::beginMenu(AM_ViewControl* owner, const AM_Point& position,
                                   std::int32_t value) {
  mMenuItems.clear();
  mMenuItems.push_back(AM_ViewMenuItem{"MainMenu", AM_ViewMenuItem::kSubMenu, value, 0, 0});
  mMenuItemCount = 0;
  mMenuOwner = owner;
  mMenuPosition = position;
  mMenuInitialItem = 0;
  mMenuOpen = true;
  mLastWasSeparator = true;
  mSubMenuCount = 0;
  return 0;
}

std::int32_t AM_ViewMan::addMenuItem(std::int32_t submenu, std::uint32_t command, const char* text,
                                     std::uint64_t dataB, std::uint32_t flags,
                                     std::uint64_t dataA) {
  if (mMenuItems.empty() || submenu < 0 || submenu > kMaxSubMenus) return 0;
  const bool separator = (flags & AM_ViewMenuItem::kSeparator) != 0;
  if (separator && mLastWasSeparator) return 0;
  if (mMenuItemCount >= kMaxMenuItems) {
    // Overwriting the last item would show a wrong command: the item is refused.
    AM_STD::debugPrintf("WARNING: more than max MenuItems!\n");
    return 0;
  }
  ++mMenuItemCount;
  mMenuItems.push_back(AM_ViewMenuItem{text ? text : "",
                                       std::uint32_t(submenu) | (flags & ~0xFFFFu),
                                       std::int32_t(command), dataA, dataB});
  mLastWasSeparator = separator;
  return mMenuItemCount;
}

void AM_ViewMan::setMenuItemIcon(std::int32_t index, AM_Graphic* icon) {
  if (index > 0 && index <= mMenuItemCount && std::size_t(index) < mMenuItems.size())
    mMenuItems[std::size_t(index)].icon = icon;
}

std::int32_t AM_ViewMan::addSubMenu(std::int32_t parent, const char* text, std::uint64_t dataB,
                                    bool copy) {
  if (mMenuItems.empty() || parent < 0 || parent > kMaxSubMenus) return -1;
  if (mSubMenuCount >= kMaxSubMenus) {
    AM_STD::debugPrintf("WARNING: more than max SubMenus!\n");
    return -1;
  }
  if (mMenuItemCount >= kMaxMenuItems) {
    AM_STD::debugPrintf("WARNING: more than max MenuItems!\n");
    return -1;
  }
  const std::int32_t number = ++mSubMenuCount;
  ++mMenuItemCount;
  const std::uint32_t flags = AM_ViewMenuItem::kSubMenu | (copy ? AM_ViewMenuItem::kCopiedText : 0);
  mMenuItems.push_back(
      AM_ViewMenuItem{text ? text : "", std::uint32_t(parent) | flags, number, 0, dataB});
  return number;
}

void AM_ViewMan::sortMenus() {
  AM_STD::debugPrintf("AM_ViewMan::sortMenus() is not yet ready to go (Cocoa menu Index bug)");
}

bool AM_ViewMan::showMenuModel(AM_Menu::Menu& model, const AM_Point& /*position*/) {
  if (!mMenuOpen) beginMenu(nullptr, mMenuPosition, 0);
  std::uint32_t counter = 0;
  model.appendEntriesToMenu(*this, 0, kModelOwnerTag, counter);
  auto kept = std::make_unique<AM_Menu::Menu>();
  kept->takeFrom(model);
  mCurrentMenu = std::move(kept);
  return showMenu();
}

bool AM_ViewMan::popupMenuAt(const AM_Point& position, std::uint32_t /*flags*/,
                             AM_Menu::Menu& model) {
  beginMenu(nullptr, position, 0);
  return showMenuModel(model, position);
}

bool AM_ViewMan::performMenuItem(AM_ViewControl* owner, const AM_Point& point,
                                 std::int32_t ownerTag, std::int32_t chosen,
                                 const AM_ViewMenuItem* item) {
  // The tree is held here while its action runs: a callback that opens another menu replaces
  // the current menu without deleting the action that is running.
  if (std::unique_ptr<AM_Menu::Menu> menu = std::move(mCurrentMenu)) {
    if (chosen > 0 && item && menu->performCommand(std::uint32_t(item->value))) return true;
    if (!owner) return true;
  }
  if (!owner) return false;
  if (owner->isSelected() && item && (item->flags & AM_ViewMenuItem::kForSelection)) {
    bool taken = false;
    for (AM_ViewControl* s = getSelection(); s; s = s->getNextSelected())
      if (s->performEditMenuCommand(point, ownerTag, chosen, item)) taken = true;
    if (taken) return true;
  }
  return owner->performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_ViewMan::endMenu() {
  for (std::int32_t i = 0; i <= mMenuItemCount && std::size_t(i) < mMenuItems.size(); ++i) {
    AM_ViewMenuItem& item = mMenuItems[std::size_t(i)];
    if (item.flags & AM_ViewMenuItem::kCopiedText) {
      AM_STD::debugPrintf("AM_ViewMan::endMenu() freeing %s", item.text.c_str());
      item.flags = 0;
    }
  }
  mMenuItems.clear();
  mMenuItemCount = 0;
  mMenuOpen = false;
  mMenuOwner = nullptr;
  mMenuInitialItem = 0;
  mCurrentMenu.reset();
}

bool AM_ViewMan::closeMenu(std::int32_t chosen) {
  if (!mMenuOpen) return false;
  const AM_ViewMenuItem* chosenItem = chosen > 0 ? menuItem(chosen) : nullptr;
  const AM_ViewMenuItem item = chosenItem ? *chosenItem : AM_ViewMenuItem{};
  AM_ViewControl* owner = mMenuOwner;
  const AM_Point position = mMenuPosition;
  const std::int32_t ownerTag = mMenuItems.empty() ? 0 : mMenuItems[0].value;
  // The flat model is free again before the command runs (a command may open a menu); the
  // tree goes with performMenuItem.
  std::unique_ptr<AM_Menu::Menu> tree = std::move(mCurrentMenu);
  endMenu();
  mCurrentMenu = std::move(tree);
  const bool result = performMenuItem(owner, position, ownerTag, chosenItem ? chosen : 0,
                                      chosenItem ? &item : nullptr);
  return result;
}

void AM_ViewMan::buildGraphicsMenu(std::int32_t command, std::int32_t parent) {
  std::int32_t categories[kGraphicCategories] = {};
  categories[0] = parent;
  for (std::int32_t i = 1; i < kGraphicCategories; ++i)
    categories[i] = addSubMenu(parent, getPathName(i), 0, false);
  for (AM_Graphic* g = getGraphics(); g; g = static_cast<AM_Graphic*>(g->nextSibling())) {
    if (!g->isListed()) continue;
    const std::int32_t category = g->getPathIndex();
    std::int32_t submenu =
        category >= 1 && category < kGraphicCategories ? categories[category] : parent;
    if (submenu < 0) submenu = parent;
    addMenuItem(submenu, std::uint32_t(command), g->getName(), 0, 0, AM_ViewMenuItem::dataOf(g));
  }
}

void AM_ViewMan::showPreferencesPane() {
  if (!mRoot) return;
  if (!AM_ViewControl::findControlByName(mRoot, "preferencesPane")) {
    AM_STD::debugPrintf("rootControl.name %s", mRoot->getName());
    if (const std::optional<std::filesystem::path> file = getPath(kPathPreferencesMenu)) {
      AM_ViewControl* mainPane = AM_ViewControl::findControlByName(mRoot, "MainPane");
      loadSetup(*file, 0, mainPane ? mainPane->getName() : mRoot->getName());
    }
  }
  if (AM_ViewControl* pane = AM_ViewControl::findControlByName(mRoot, "preferencesPane"))
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
  else
    AM_STD::debugPrintf("preferencesPane still not loaded!!");
}
