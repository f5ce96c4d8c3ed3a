#pragma once
// AM_ViewManMenuBuilder: a graphics-layer menu model (AM_IMenuBuilder, filled by the font part and
// the label's edit menu) written straight onto the editor's flat menu (AM_IViewMenus). The checked
// flag becomes the item's check mark; the item's data travels as the menu item's second data word.
//
// Thread: [editor].
#include <cstdint>

#include "AM_FontControl.h"
#include "AM_IViewMenus.h"
#include "AM_ViewMenuItem.h"

class AM_ViewManMenuBuilder : public AM_IMenuBuilder {
 public:
  explicit AM_ViewManMenuBuilder(AM_IViewMenus& menus) : mMenus(menus) {}
  std::int32_t addSubmenu(std::int32_t parent, const char* text) override {
    return mMenus.addSubMenu(parent, text, 0, false);
  }
  void addMenuItem(std::int32_t submenu, std::int32_t commandId, const char* text,
                   std::uint32_t flags, void* data) override {
    mMenus.addMenuItem(submenu, std::uint32_t(commandId), text, 0,
                       AM_ViewMenuItem::checkedIf((flags & kCheckedFlag) != 0),
                       AM_ViewMenuItem::dataOf(data));
  }

 private:
  AM_IViewMenus& mMenus;
};
