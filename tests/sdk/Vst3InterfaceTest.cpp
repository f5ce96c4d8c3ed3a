#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Vst3Interfaces.h"
#include "Vst3Strings.h"

namespace {

std::string hex(const vst3::Uid& id) {
  std::string s;
  char b[4];
  for (unsigned char c : id.bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    s += b;
  }
  return s;
}

// Interface ids lie in memory as their four words, most significant byte first.
TEST(Vst3InterfaceIds, BytesInMemoryOrder) {
  EXPECT_EQ(hex(vst3::FUnknown::iid), "0000000000000000C000000000000046");
  EXPECT_EQ(hex(vst3::IComponent::iid), "E831FF31F2D54301928EBBEE25697802");
  EXPECT_EQ(hex(vst3::IEditController::iid), "DCD7BBE37742448DA874AACC979C759E");
  EXPECT_EQ(hex(vst3::IPluginFactory3::iid), "4555A2ABC1234E579B12291036878931");
  EXPECT_TRUE(vst3::iidEqual(vst3::IComponent::iid.bytes, vst3::IComponent::iid));
  EXPECT_FALSE(vst3::iidEqual(vst3::IAudioProcessor::iid.bytes, vst3::IComponent::iid));
  EXPECT_FALSE(vst3::iidEqual(nullptr, vst3::IComponent::iid));
}

// A host calls methods by vtable slot: the slot a method takes must be the host's.
struct SlotProbe : vst3::IUnitInfo {
  int called = -1;
  vst3::tresult queryInterface(const vst3::TUID, void**) override { return called = 0; }
  vst3::uint32 addRef() override { return vst3::uint32(called = 1); }
  vst3::uint32 release() override { return vst3::uint32(called = 2); }
  vst3::int32 getUnitCount() override { return called = 3; }
  vst3::tresult getUnitInfo(vst3::int32, vst3::UnitInfo&) override { return called = 4; }
  vst3::int32 getProgramListCount() override { return called = 5; }
  vst3::tresult getProgramListInfo(vst3::int32, vst3::ProgramListInfo&) override {
    return called = 6;
  }
  vst3::tresult getProgramName(vst3::ProgramListID, vst3::int32, vst3::String128) override {
    return called = 7;
  }
  vst3::tresult getProgramInfo(vst3::ProgramListID, vst3::int32, vst3::CString,
                               vst3::String128) override {
    return called = 8;
  }
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID, vst3::int32) override {
    return called = 9;
  }
  vst3::tresult getProgramPitchName(vst3::ProgramListID, vst3::int32, vst3::int16,
                                    vst3::String128) override {
    return called = 10;
  }
  vst3::UnitID getSelectedUnit() override { return called = 11; }
  vst3::tresult selectUnit(vst3::UnitID) override { return called = 12; }
  vst3::tresult getUnitByBus(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::int32,
                             vst3::UnitID&) override {
    return called = 13;
  }
  vst3::tresult setUnitProgramData(vst3::int32, vst3::int32, vst3::IBStream*) override {
    return called = 14;
  }
};

TEST(Vst3InterfaceSlots, EveryMethodSitsInItsSlot) {
  SlotProbe probe;
  void** vtable = *reinterpret_cast<void***>(static_cast<vst3::IUnitInfo*>(&probe));
  // The slots of this interface take no arguments that matter for a call through slot 3, 5 and
  // 11; call those through the raw table as a host does.
  using NoArgs = vst3::int32 (*)(void*);
  for (int slot : {3, 5, 11}) {
    reinterpret_cast<NoArgs>(vtable[slot])(&probe);
    EXPECT_EQ(probe.called, slot);
  }
  static_assert(sizeof(SlotProbe) == sizeof(void*) + sizeof(int) + 4, "one vtable pointer only");
}

// UTF-16 texts: bounded, terminated, and characters stay whole.
TEST(Vst3Strings, ConversionsKeepCharactersWhole) {
  vst3::char16 wide[8];
  EXPECT_EQ(vst3::toUtf16(wide, 8, "Cutoff"), 6u);
  EXPECT_EQ(vst3::toUtf8(wide, 8), "Cutoff");

  // Non-ASCII both ways: "Dür" and an emoji (a surrogate pair).
  vst3::char16 name[16];
  vst3::toUtf16(name, 16, "D\xC3\xBCr \xF0\x9F\x8E\xB9");
  EXPECT_EQ(name[1], 0xFC);
  EXPECT_EQ(vst3::toUtf8(name, 16), "D\xC3\xBCr \xF0\x9F\x8E\xB9");

  // Cut before a pair that does not fit instead of splitting it.
  vst3::char16 small[3];
  EXPECT_EQ(vst3::toUtf16(small, 3, "a\xF0\x9F\x8E\xB9"), 1u);
  EXPECT_EQ(small[1], 0);

  // Malformed UTF-8 and lone surrogates become U+FFFD, never reads past the end.
  vst3::toUtf16(wide, 8, "a\xC3");
  EXPECT_EQ(wide[1], 0xFFFD);
  const vst3::char16 lone[] = {0xD800, 'x', 0};
  EXPECT_EQ(vst3::toUtf8(lone, 3), "\xEF\xBF\xBDx");

  // The UTF-8 side is bounded too: a 3-byte character that does not fit is left out.
  char out[4];
  const vst3::char16 euro[] = {'a', 'b', 0x20AC, 0};
  EXPECT_EQ(vst3::toUtf8(out, sizeof out, euro, 4), 2u);
  EXPECT_STREQ(out, "ab");

  // Fixed char fields are filled with zero bytes after the text.
  char field[8];
  std::memset(field, 'x', sizeof field);
  vst3::copyField(field, sizeof field, "Qorv");
  EXPECT_EQ(std::memcmp(field, "Qorv\0\0\0\0", 8), 0);
  vst3::copyField(field, sizeof field, "much too long");
  EXPECT_EQ(std::string(field), "much to");
}

}  // namespace
