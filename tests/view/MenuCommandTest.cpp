// The command words of menu items: every kind encodes to the number menus have always carried
// (they may be stored), decodes back to its kind and argument, and the two-field kinds keep
// their fields apart.
#include <gtest/gtest.h>

#include <cstdint>

#include "AM_MenuCommand.h"

namespace menu_command_test_cpp {
namespace {

using C = AM_MenuCommand;

TEST(MenuCommand, EveryKindEncodesToItsKnownWordAndBack) {
  struct Row {
    std::int32_t kind;
    std::int32_t argument;
    std::uint32_t word;  // as the menus have always carried it
  } const rows[] = {
      {C::kNone, 0, 0x0},
      {C::kCreateControl, 0, 0x1},
      {C::kRenameControl, 0, 0x2},
      {C::kAddModuleControls, 3, 0x30003},
      {C::kSetGraphic, 2, 0x20004},
      {C::kOwn, 1, 0x10005},
      {C::kOwn, 9, 0x90005},
      {C::kOwn, 400, 0x1900005},
      {C::kConnectPort, 4, 0x40006},
      {C::kShowModuleParameters, 12, 0xC0007},
      {C::kSelectChildren, 0, 0x8},
      {C::kToggleLocked, 0, 0xB},
      {C::kArrange, 1, 0x1000C},
      {C::kSelectLayer, 31, 0x1F000D},
      {C::kAddLayer, 0, 0xE},
      {C::kToggleLayer, 32, 0x20000F},
      {C::kChooseData, 0, 0x10},
      {C::kChooseData, 2, 0x20010},
      {C::kSetColour, 5, 0x50012},
      {C::kListenToPort, 1, 0x10014},
      {C::kSizeToFit, 0, 0x15},
      {C::kReassignPorts, 7, 0x70016},
      {C::kChooseIndex, 999, 0x3E70017},
      {C::kChooseIndex, 0xFFFF, 0xFFFF0017},  // "not assigned": the index -1
      {C::kAssignMeta, 0x0307, 0x03070018},
      {C::kSetParameter, 0xFFFE, 0xFFFE0019},
      {C::kMidiLearn, 6, 0x6001A},
      {C::kMidiUnlearn, 6, 0x6001B},
      {C::kLockParameters, 0, 0x1C},
      {C::kWheelRaster, 1, 0x1001D},
      {C::kAntialiasing, 0, 0x1E},
      {C::kGamma, 4, 0x4001F},
      {0x7FFF, 0xFFFF, 0xFFFF7FFF},  // a kind this build does not know survives unchanged
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.word);
    EXPECT_EQ(C::encode(row.kind, row.argument), row.word);
    const C decoded = C::decode(row.word);
    EXPECT_EQ(decoded, (C{row.kind, row.argument}));
    EXPECT_EQ(C::decode(std::int32_t(row.word)), decoded);  // as an item's value
    EXPECT_EQ(decoded.word(), row.word);
  }
}

TEST(MenuCommand, SignedArgumentsAndTheAssignFieldsKeepTheirOldMeaning) {
  // Callers pass -1 for "none": the word is the one menus always carried.
  EXPECT_EQ(C::encode(C::kChooseIndex, -1), 0xFFFF0017u);
  struct Signed {
    std::int32_t value;
  } const values[] = {{0}, {1}, {-1}, {-2}, {32767}, {-32768}};
  for (const Signed& s : values) {
    SCOPED_TRACE(s.value);
    EXPECT_EQ(C::decode(C::encode(C::kSetParameter, s.value)).signedArgument(), s.value);
  }
  // "assign to": the port in the top byte of the word, the meta target in the next one.
  struct Assign {
    std::int32_t port, target;
    std::uint32_t word;
  } const assigns[] = {
      {0, 0, 0x18}, {3, 7, 0x03070018}, {0, 255, 0x00FF0018}, {255, 0, 0xFF000018}};
  for (const Assign& a : assigns) {
    SCOPED_TRACE(testing::Message() << std::hex << a.word);
    EXPECT_EQ(C::assignMeta(a.port, a.target), a.word);
    const C decoded = C::decode(a.word);
    EXPECT_EQ(decoded.kind, C::kAssignMeta);
    EXPECT_EQ(decoded.port(), a.port);
    EXPECT_EQ(decoded.metaTarget(), a.target);
  }
}

}  // namespace
}  // namespace menu_command_test_cpp
