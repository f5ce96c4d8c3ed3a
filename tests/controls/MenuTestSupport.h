#pragma once
// Test support of the controls' menus: reading a shown menu, the flat item list the recording
// view manager keeps (item 0 its head), by submenu title and item text.
//
//   const auto& items = desk.viewMan->shownMenus.back();
//   EXPECT_EQ(menu_test::entryTexts(items, menu_test::submenuNumber(items, "Attach Pane")), ...);
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ViewMenuItem.h"

namespace menu_test {

// The number of the submenu with that title; -1 when there is none.
inline std::int32_t submenuNumber(const std::vector<AM_ViewMenuItem>& items,
                                  const std::string& title) {
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].isSubMenu() && items[i].text == title) return items[i].value;
  return -1;
}

// The entries of a submenu in order: no submenu headers, no separators.
inline std::vector<AM_ViewMenuItem> entries(const std::vector<AM_ViewMenuItem>& items,
                                            std::int32_t submenu) {
  std::vector<AM_ViewMenuItem> out;
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].submenu() == submenu && !items[i].isSubMenu() && !items[i].isSeparator())
      out.push_back(items[i]);
  return out;
}

// The texts of those entries.
inline std::vector<std::string> entryTexts(const std::vector<AM_ViewMenuItem>& items,
                                           std::int32_t submenu) {
  std::vector<std::string> out;
  for (const AM_ViewMenuItem& item : entries(items, submenu)) out.push_back(item.text);
  return out;
}

// The texts of entries, "*" after a checked one.
inline std::vector<std::string> markedTexts(const std::vector<AM_ViewMenuItem>& entries) {
  std::vector<std::string> out;
  for (const AM_ViewMenuItem& item : entries)
    out.push_back(item.text + ((item.flags & AM_ViewMenuItem::kChecked) ? "*" : ""));
  return out;
}

// The first item with that text; null when none.
inline const AM_ViewMenuItem* findItem(const std::vector<AM_ViewMenuItem>& items,
                                       const std::string& text) {
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].text == text) return &items[i];
  return nullptr;
}

}  // namespace menu_test
