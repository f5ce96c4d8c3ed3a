/*
 * Flattens an owned tree of entries into the view manager's menu model and routes a command id
 * back to the action that holds it. Appending walks the tree depth first with one counter passed
 * by reference, so nested submenus and alternatives continue the same numbering. The searches walk
 * the tree in the same order and compare these ids, so an action must have been appended, or have
 * taken over an id, before it can be found.
 */
#include "AM_Menu.h"

#include "AM_ViewMan.h"

namespace AM_Menu {

namespace {

constexpr std::uint32_t kSeparatorFlag = 0x80000;

std::uint64_t asData(void* value) { return std::uint64_t(reinterpret_cast<std::uintptr_t>(value)); }

}  // namespace

void Separator::appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t /*ownerTag*/,
                             std::uint32_t& /*counter*/) {
  viewMan.addMenuItem(parent, 0, "-", 0, kSeparatorFlag, 0);
}

// --- Action
// ---------------------------------------------------------------------------------------

bool Action::performCommand(std::uint32_t id) {
  // Id 0 means not numbered yet, and separators carry command 0 too, so it must never match.
  if (id == mId && mId != 0) {
    // Toggled before the callback runs, so the callback already reads the new state from
    // isChecked().
    if (mFlags & kCheckable) mFlags ^= kChecked;
    if (mCallback) mCallback();
    return true;
  }
  return mAlternative ? mAlternative->performCommand(id) : false;
}

Action* Action::findAction(std::uint32_t id) {
  if (id == mId && mId != 0) return this;
  return mAlternative ? mAlternative->findAction(id) : nullptr;
}

void Action::appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                          std::uint32_t& counter) {
  // With owner tag 32 the third action (counter 2) gets 0x20020. The tag's low 16 bits must not be
  // 0, or the first action would get id 0. Appending again renumbers the action.
  mId = (counter << 16) | (std::uint32_t(ownerTag) & 0xFFFFu);
  ++counter;
  const std::int32_t index =
      viewMan.addMenuItem(parent, mId, mText.c_str(), asData(mValue), mFlags, 0);
  if (mIcon) viewMan.setMenuItemIcon(index, mIcon);
  if (mAlternative) mAlternative->appendToMenu(viewMan, parent, ownerTag, counter);
}

void Action::setEnabled(bool enabled) {
  if (enabled)
    mFlags &= ~kDisabled;
  else
    mFlags |= kDisabled;
}

void Action::setCheckable(bool checkable, bool checked) {
  // Both bits are cleared first, so an action that is not checkable never stays checked, even for
  // (false, true).
  mFlags &= ~(kCheckable | kChecked);
  if (checkable) mFlags |= kCheckable | (checked ? kChecked : 0);
}

void Action::setHasAlternative(bool on) {
  if (on) {
    mFlags &= ~kIsAlternative;
    mFlags |= kHasAlternative;
  } else {
    mFlags &= ~kHasAlternative;
  }
}

Action* Action::addAlternative(std::string text, std::function<void()> callback) {
  setHasAlternative(true);
  // This destroys a previous alternative, so pointers to it become invalid.
  mAlternative = std::make_unique<Action>(std::move(text), std::move(callback));
  if (mAlternative->mFlags & kHasAlternative) mAlternative->setHasAlternative(false);
  mAlternative->mFlags |= kIsAlternative;
  return mAlternative.get();
}

void Action::takeFrom(Action& other) {
  mText = std::move(other.mText);
  mValue = other.mValue;
  mAlternative = std::move(other.mAlternative);
  mCallback = std::move(other.mCallback);
  // A moved-from std::function has an unspecified state; the reset makes it surely empty.
  other.mCallback = nullptr;
  mFlags = other.mFlags;
  mId = other.mId;
  mIcon = other.mIcon;
}

// --- Menu
// -----------------------------------------------------------------------------------------

bool Menu::performCommand(std::uint32_t id) {
  for (const std::unique_ptr<Item>& item : mItems)
    if (item->performCommand(id)) return true;
  return false;
}

Action* Menu::findAction(std::uint32_t id) {
  for (const std::unique_ptr<Item>& item : mItems)
    if (Action* action = item->findAction(id)) return action;
  return nullptr;
}

void Menu::appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                        std::uint32_t& counter) {
  const std::int32_t submenu = viewMan.addSubMenu(parent, mText.c_str(), asData(mValue), true);
  if (submenu < 0) return;  // refused (logged): its entries would land elsewhere
  appendEntriesToMenu(viewMan, submenu, ownerTag, counter);
}

void Menu::appendEntriesToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                               std::uint32_t& counter) {
  for (const std::unique_ptr<Item>& item : mItems)
    item->appendToMenu(viewMan, parent, ownerTag, counter);
}

Action* Menu::addAction(std::string text, std::function<void()> callback) {
  return addColouredAction(std::move(text), std::move(callback), nullptr);
}

Action* Menu::addColouredAction(std::string text, std::function<void()> callback, void* colour) {
  // The entry lives on the heap, so the returned pointer stays valid while the list grows.
  return adopt(std::make_unique<Action>(std::move(text), std::move(callback), colour));
}

Action* Menu::appendAction(Action&& action) {
  // Items cannot be copied or moved, so the contents go into a new object; pointers to the source
  // do not refer to the added entry.
  auto moved = std::make_unique<Action>();
  moved->takeFrom(action);
  return adopt(std::move(moved));
}

Separator* Menu::addSeparator() { return adopt(std::make_unique<Separator>()); }

Menu* Menu::addSubMenu(std::string title) {
  auto menu = std::make_unique<Menu>(std::move(title));
  // Copied once: a later setContext on this menu does not reach the submenu.
  menu->mContext[0] = mContext[0];
  return adopt(std::move(menu));
}

Menu* Menu::appendMenu(Menu&& menu) {
  auto moved = std::make_unique<Menu>();
  moved->takeFrom(menu);
  return adopt(std::move(moved));
}

void Menu::takeFrom(Menu& other) {
  mText = std::move(other.mText);
  mValue = other.mValue;
  // The entries this menu held are destroyed; those taken over keep their addresses.
  mItems = std::move(other.mItems);
  other.mItems.clear();
  mContext[0] = other.mContext[0];
  mContext[1] = other.mContext[1];
}

}  // namespace AM_Menu
