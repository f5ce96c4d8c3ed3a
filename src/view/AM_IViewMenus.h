#pragma once
// AM_IViewMenus: the editor's menu builder as a control sees it. A menu runs from beginMenu to
// the end of showMenu: items and submenus are added to a flat list (submenu 0 is the top level),
// showMenu shows it as a pop-up and the chosen item comes back to the owner's performMenuItem.
//
//   menus.beginMenu(this, point, 0);
//   menus.addMenuItem(0, kCopyCommand, "Copy", 0, 0, 0);
//   const std::int32_t sub = menus.addSubMenu(0, "More", 0, false);
//   menus.addMenuItem(sub, kPasteCommand, "Paste", 0, AM_ViewMenuItem::checkedIf(on), 0);
//   menus.showMenu();
//
// The view manager implements it (AM_ViewManMenus.cpp says what each step does).
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_ViewControl;
namespace AM_Menu {
class Menu;
}

// One standard command: its code (four characters) and menu text.
struct AM_ViewCommand {
  std::uint32_t code;
  const char* menuText;
};

class AM_IViewMenus {
 public:
  // Starts a menu: value is the owner tag handed back with the choice (0 a menu a control
  // opened for itself). Answers 0.
  virtual std::int32_t beginMenu(AM_ViewControl* owner, const AM_Point& position,
                                 std::int32_t value) = 0;
  virtual bool isMenuOpen() const = 0;
  // An entry of submenu number submenu: its index, or 0 when refused. The text is copied.
  virtual std::int32_t addMenuItem(std::int32_t submenu, std::uint32_t command, const char* text,
                                   std::uint64_t dataB, std::uint32_t flags,
                                   std::uint64_t dataA) = 0;
  // A submenu header under parent: the new submenu's number, or -1 when refused.
  virtual std::int32_t addSubMenu(std::int32_t parent, const char* text, std::uint64_t dataB,
                                  bool copy) = 0;
  virtual void sortMenus() = 0;
  // Shows the menu; answers the result of the chosen item.
  virtual bool showMenu() = 0;
  // showMenu with the item of that index (as addMenuItem answered it) under the pointer.
  bool showMenu(std::int32_t initialItem) {
    setMenuInitialItem(initialItem);
    return showMenu();
  }
  virtual void setMenuInitialItem(std::int32_t initialItem) = 0;
  // A menu model shown without owner at the point.
  virtual bool popupMenuAt(const AM_Point& position, std::uint32_t flags, AM_Menu::Menu& model) = 0;
  virtual bool showMenuModel(AM_Menu::Menu& model, const AM_Point& position) = 0;
  // The editor's graphics by category, each an item with the command under submenu parent.
  virtual void buildGraphicsMenu(std::int32_t command, std::int32_t parent) = 0;
  // Every standard command as an item of the submenu with the command word, data A its
  // AM_ViewCommand.
  virtual void addStandardCommandItems(std::int32_t submenu, std::uint32_t command) = 0;

 protected:
  ~AM_IViewMenus() = default;
};
