// The editor's modifier word read by name: each name is the bit the window sets, and asking for
// several names asks whether any of them is held.
#include <gtest/gtest.h>

#include <cstdint>

#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"

namespace modifier_test_cpp {
namespace {

TEST(Modifier, NamesReadTheBitsOfTheWord) {
  using M = AM_Modifier;
  struct Row {
    std::uint32_t word;
    bool shift, context, control, alt, shiftOrControl;
  } const rows[] = {
      {0x0, false, false, false, false, false}, {0x1, true, false, false, false, true},
      {0x2, false, true, false, false, false},  {0x4, false, false, true, false, true},
      {0x8, false, false, false, true, false},  {0x5, true, false, true, false, true},
      {0xA, false, true, false, true, false},   {0xF0, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.word);
    EXPECT_EQ(modifierHeld(r.word, M::kShift), r.shift);
    EXPECT_EQ(modifierHeld(r.word, M::kContextClick), r.context);
    EXPECT_EQ(modifierHeld(r.word, M::kControl), r.control);
    EXPECT_EQ(modifierHeld(r.word, M::kAlt), r.alt);
    EXPECT_EQ(modifierHeld(r.word, M::kShift, M::kControl), r.shiftOrControl);
    // Key events carry the word signed.
    EXPECT_EQ(modifierHeld(std::int32_t(r.word), M::kAlt), r.alt);
  }
  // A held Control key shows a menu item's alternative instead of the item.
  AM_ViewMenuItem item;
  item.flags = AM_ViewMenuItem::kIsAlternative;
  EXPECT_TRUE(item.hiddenWith(modifierBit(M::kShift)));
  EXPECT_FALSE(item.hiddenWith(modifierBit(M::kControl)));
}

}  // namespace
}  // namespace modifier_test_cpp
