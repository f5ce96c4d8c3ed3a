#pragma once
// AM_Menu: context menus as a tree of objects. A control fills a menu with actions (a text and a
// callback), separators and submenus, and hands it to the view manager, which appends the tree to
// its flat menu model (numbering the actions), keeps the tree as its current menu and shows the
// pop-up; the chosen command comes back to the tree, which runs that action's callback.
//
//   AM_Menu::Menu menu;
//   menu.addAction("Copy", [this] { copy(); });
//   AM_Menu::Action* reveal = menu.addAction("Show in Folder", [this] { reveal(); });
//   reveal->addAlternative("Show in Browser", [this] { browse(); });   // shown with a modifier
//   menu.addSeparator();
//   menu.addSubMenu("More")->addAction("Reset", [this] { reset(); });
//   viewMan->showMenuModel(menu, point);
//
// Command ids: an action appended to a menu model gets (counter << 16) | (owner tag & 0xFFFF), the
// counter counting the actions of one showing from 0 (an alternative is numbered right after its
// action); the view manager uses the owner tag 32.
//
// Action flags: 0x20000 checkable, 0x40000 checked, 0x400000 disabled (shown greyed), 0x800000
// this action is an alternative, 0x1000000 it has an alternative; other bits pass to the
// platform's menu unchanged.
//
// Ownership: a menu owns its entries, an action its alternative and callback.
//
// Thread: [editor].
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AM_Graphic;
class AM_ViewMan;

namespace AM_Menu {

class Action;

class Item {
 public:
  Item() = default;
  Item(std::string text, void* value) : mText(std::move(text)), mValue(value) {}
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  virtual ~Item() = default;
  // Runs the action that owns the id; false when none does.
  virtual bool performCommand(std::uint32_t id) = 0;
  // The action that owns the id, or null.
  virtual Action* findAction(std::uint32_t id) = 0;
  // Adds the entry (and what it holds) to the view manager's flat menu under the submenu
  // number parent; actions take their ids from the counter, which advances.
  virtual void appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                            std::uint32_t& counter) = 0;

  const std::string& text() const { return mText; }
  void setText(std::string text) { mText = std::move(text); }
  // The action's colour (an AM_Colour) or the submenu's value; null when unused.
  void* value() const { return mValue; }
  void setValue(void* value) { mValue = value; }

 protected:
  std::string mText;
  void* mValue = nullptr;
};

class Separator : public Item {
 public:
  bool performCommand(std::uint32_t) override { return false; }
  Action* findAction(std::uint32_t) override { return nullptr; }
  // An item "-" with command 0 and the separator flag.
  void appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                    std::uint32_t& counter) override;
};

class Action : public Item {
 public:
  static constexpr std::uint32_t kCheckable = 0x20000;
  static constexpr std::uint32_t kChecked = 0x40000;
  static constexpr std::uint32_t kDisabled = 0x400000;
  static constexpr std::uint32_t kIsAlternative = 0x800000;
  static constexpr std::uint32_t kHasAlternative = 0x1000000;

  Action() = default;
  Action(std::string text, std::function<void()> callback, void* colour = nullptr)
      : Item(std::move(text), colour), mCallback(std::move(callback)) {}
  // Its own id: a checkable action toggles its checked bit, then the callback runs; true.
  // Another id goes to the alternative.
  bool performCommand(std::uint32_t id) override;
  Action* findAction(std::uint32_t id) override;
  // Takes the next id, adds the item, then the alternative right after it.
  void appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                    std::uint32_t& counter) override;

  void setEnabled(bool enabled);
  bool isEnabled() const { return (mFlags & kDisabled) == 0; }
  void setCallback(std::function<void()> callback) { mCallback = std::move(callback); }
  // The action's alternative (replacing the old one): this action gets "has alternative", the
  // new one "is an alternative".
  Action* addAlternative(std::string text, std::function<void()> callback);
  Action* alternative() const { return mAlternative.get(); }
  // Sets or clears "has alternative"; setting it on an alternative first clears "is an
  // alternative".
  void setHasAlternative(bool on);
  void setCheckable(bool checkable, bool checked = false);
  // A small picture shown beside the text (not owned; it must outlive the shown menu).
  void setIcon(AM_Graphic* icon) { mIcon = icon; }
  AM_Graphic* icon() const { return mIcon; }
  bool isChecked() const { return (mFlags & kChecked) != 0; }
  std::uint32_t flags() const { return mFlags; }
  void setFlags(std::uint32_t flags) { mFlags = flags; }
  std::uint32_t id() const { return mId; }
  // Moves text, value, alternative, callback, flags, id and icon out of another action (which keeps
  // an empty alternative and callback).
  void takeFrom(Action& other);

 private:
  std::unique_ptr<Action> mAlternative;
  std::function<void()> mCallback;
  std::uint32_t mFlags = 0;
  std::uint32_t mId = 0;
  AM_Graphic* mIcon = nullptr;
};

class Menu : public Item {
 public:
  Menu() = default;
  explicit Menu(std::string title, void* value = nullptr) : Item(std::move(title), value) {}
  // Its entries in order; the first that takes the id answers true.
  bool performCommand(std::uint32_t id) override;
  Action* findAction(std::uint32_t id) override;
  // A submenu header with the title and value, then the entries under it.
  void appendToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                    std::uint32_t& counter) override;
  // The entries appended under parent without a header of this menu (the view manager shows a
  // menu's entries at its top level).
  void appendEntriesToMenu(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t ownerTag,
                           std::uint32_t& counter);

  // Builders: each appends at the end and answers the new entry.
  Action* addAction(std::string text, std::function<void()> callback);
  Action* addColouredAction(std::string text, std::function<void()> callback, void* colour);
  Action* appendAction(Action&& action);
  Separator* addSeparator();
  // A submenu with the title, no value, this menu's first context word.
  Menu* addSubMenu(std::string title);
  // Moves a prepared menu (title, value, entries, context words) into a new submenu.
  Menu* appendMenu(Menu&& menu);
  // Moves this menu's title, value, entries and context words out of another.
  void takeFrom(Menu& other);

  std::size_t size() const { return mItems.size(); }
  Item* itemAt(std::size_t index) const {
    return index < mItems.size() ? mItems[index].get() : nullptr;
  }
  // Two words for the menu's builder; a submenu copies the first and starts with the second 0.
  std::int64_t context(std::int32_t word) const { return mContext[word & 1]; }
  void setContext(std::int32_t word, std::int64_t value) { mContext[word & 1] = value; }

 private:
  // Appends the item and answers it.
  template <class T>
  T* adopt(std::unique_ptr<T> item) {
    T* added = item.get();
    mItems.push_back(std::move(item));
    return added;
  }

  std::vector<std::unique_ptr<Item>> mItems;
  std::int64_t mContext[2] = {0, 0};
};

}  // namespace AM_Menu
