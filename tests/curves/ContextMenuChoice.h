#pragma once
// Test support for the curve editors' context menus: chooses an item by its text from the menu
// a right click opens (the first click shows the menu to learn the item's place, the second
// chooses it).
#include <gtest/gtest.h>

#include <string>

#include "InputTestSupport.h"

namespace curves_test {

inline void chooseFromContextMenu(input_test::RecordingViewMan& viewMan, AM_Point point,
                                  const std::string& text) {
  viewMan.handleMouseDown(point, 2);
  viewMan.handleMouseUp(point);
  const std::int32_t item = viewMan.itemIndex(text);
  ASSERT_NE(item, 0) << text;
  viewMan.menuChoices.push_back(item);
  viewMan.handleMouseDown(point, 2);
  viewMan.handleMouseUp(point);
}

}  // namespace curves_test
