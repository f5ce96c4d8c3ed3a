/*
 * Checks the functions that fill a ParameterInfo and those that judge one. The setters for names
 * and unit are tried at the lengths where text is first logged or cut, and makeParameterInfo must
 * overwrite whatever the record held before. The later tests build a record, then set its flags or
 * type by hand, and ask whether it is valid, can be learned by MIDI or has a given property. The
 * flags have to be set after makeParameterInfo, because that call resets them to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LogCapture.h"
#include "ParameterInfo.h"

namespace parameter_info_test_cpp {
namespace {

namespace {

// The two flags tell whether a message is expected, which is not the same as being cut: an
// eight-character short name is stored whole and still logged.
struct NameCase {
  const char* shortName;
  const char* longName;
  const char* storedShort;
  const char* storedLong;
  bool shortLogged;
  bool longLogged;
};

}  // namespace

TEST(ParameterInfo, NamesAreStoredOrCutWithTheirMessages) {
  const std::string long59(59, 'a');
  const std::string long60(60, 'b');
  const std::string long59b(59, 'b');
  // The short name keeps up to 8 characters and is logged from 8 on, so "TenTenTen0" becomes
  // "TenTenTe". The long name keeps 59: the 60 letters of long60 are stored as the 59 of long59b,
  // with a message. Null names are stored as empty text and log nothing.
  const NameCase cases[] = {
      {"Seven77", "Cutoff", "Seven77", "Cutoff", false, false},
      {"Eight888", "Cutoff", "Eight888", "Cutoff", true, false},
      {"TenTenTen0", "Cutoff", "TenTenTe", "Cutoff", true, false},
      {"Cut", long59.c_str(), "Cut", long59.c_str(), false, false},
      {"Cut", long60.c_str(), "Cut", long59b.c_str(), false, true},
      {nullptr, nullptr, "", "", false, false},
  };
  for (const auto& c : cases) {
    trx_test::LogCapture log;
    ParameterInfo rec;
    // Filled with a non-zero letter, so that a byte the setter fails to clear shows up in the loop
    // below.
    std::memset(rec.shortName, 'x', sizeof rec.shortName);
    const ParameterInfo copy = setParameterNames(rec, c.shortName, c.longName);
    EXPECT_STREQ(rec.shortName, c.storedShort);
    EXPECT_STREQ(rec.longName, c.storedLong);
    EXPECT_STREQ(copy.shortName, c.storedShort);
    EXPECT_EQ(log.contains("Error! short name is too long!"), c.shortLogged) << c.storedShort;
    EXPECT_EQ(log.contains("Error! long name is too long!"), c.longLogged) << c.storedShort;
    // The rest of the short-name field is cleared, so the name is always terminated.
    for (std::size_t i = std::strlen(rec.shortName); i < sizeof rec.shortName; ++i)
      EXPECT_EQ(rec.shortName[i], 0);
  }
}

TEST(ParameterInfo, UnitTextOfFifteenFitsAndLongerIsCut) {
  trx_test::LogCapture log;
  ParameterInfo rec;
  setParameterUnit(rec, "123456789012345");
  EXPECT_STREQ(rec.unitText, "123456789012345");
  // Has to be checked before the second call, because the same capture then receives the message
  // for 16 characters, of which 15 are kept.
  EXPECT_FALSE(log.contains("inUnitText"));
  setParameterUnit(rec, "1234567890123456");
  EXPECT_STREQ(rec.unitText, "123456789012345");
  EXPECT_TRUE(log.contains("Error! inUnitText is too long!"));
}

TEST(ParameterInfo, FreshRecordHasTheBuilderDefaults) {
  ParameterInfo rec;
  // Non-default values go in first, so a field that makeParameterInfo leaves alone would fail
  // below. Clearing one word of allowedSources, for instance, shows that the whole array is set to
  // all ones again.
  rec.moduleID = 7;
  rec.publishedIndex = 3;
  rec.revision = 9;
  rec.flags = 0xFF;
  rec.hasAliases = 1;
  rec.allowedSources[2] = 0;
  std::strcpy(rec.depthName, "MMD1");
  const ParameterInfo copy =
      makeParameterInfo(rec, "Cut", "Cutoff", k_float, -24.f, 24.f, 0.5f, "dB");
  // The filled record and the returned copy must agree. The cast gives both pointers the same
  // type, without which the braced list has no single element type to deduce.
  for (const ParameterInfo* r : {static_cast<const ParameterInfo*>(&rec), &copy}) {
    EXPECT_EQ(r->ParamID, 0);
    EXPECT_EQ(r->valueType, k_float);
    EXPECT_EQ(r->minValue, -24.f);
    EXPECT_EQ(r->maxValue, 24.f);
    EXPECT_EQ(r->defaultValue, 0.5f);
    EXPECT_EQ(r->flags, 0u);
    EXPECT_EQ(r->moduleID, -1);
    EXPECT_EQ(r->localIndex, 0);
    EXPECT_EQ(r->publishedIndex, 0);
    EXPECT_EQ(r->revision, 0u);
    EXPECT_EQ(r->extFlags, 0u);
    EXPECT_STREQ(r->depthName, "");
    EXPECT_STREQ(r->unitText, "dB");
    for (std::uint32_t word : r->allowedSources) EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(r->hasAllowedSources, 0);
    EXPECT_EQ(r->hasAliases, 0);
  }
}

TEST(ParameterInfo, ModSourceSelectorsMustBeIntegers) {
  trx_test::LogCapture log;
  ParameterInfo rec;
  makeParameterInfo(rec, "Src", "Source", k_int, 0, 0, 0, "");
  rec.flags = k_modSource;
  EXPECT_NO_THROW(checkParameterInfo(rec));
  // Only the type changes, so the failure comes from the pairing of k_modSource with a type that
  // is not an integer.
  rec.valueType = k_float;
  // The assertion throws a plain C string, so it is caught as const char*. A handler for
  // std::exception would not see it.
  try {
    checkParameterInfo(rec);
    FAIL() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("ModSources must be integers!"), std::string::npos);
  }
  EXPECT_TRUE(log.contains("Assert failed at "));
}

TEST(ParameterInfo, InitClearsOnlyTheTwoMarks) {
  ParameterInfo rec;
  rec.hasAliases = 1;
  rec.hasAllowedSources = 1;
  rec.flags = k_smooth;
  initParameterInfo(rec);
  EXPECT_EQ(rec.hasAliases, 0);
  EXPECT_EQ(rec.hasAllowedSources, 0);
  EXPECT_EQ(rec.flags, k_smooth);
}

TEST(ParameterInfo, MidiLearnNeedsARealRangeAndAnOrdinaryKind) {
  struct Case {
    std::uint32_t type;
    std::uint32_t flags;
    float maxValue;
    bool learnable;
  };
  // The minimum is 0 in each row, so the last row has an empty range and is refused although its
  // type and flags are ordinary. The meter, chunk text and target rows have a real range and are
  // refused for their type, the three after them for a single flag.
  const Case cases[] = {
      {k_float, 0, 1, true},
      {k_int, k_automatable, 5, true},
      {k_meta, 0, 1, true},
      {k_meter, 0, 1, false},
      {k_chunkText, 0, 64, false},
      {k_target, 0, 10, false},
      {k_float, k_internal, 1, false},
      {k_float, k_transient, 1, false},
      {k_float, k_noMidiLearn, 1, false},
      {k_float, 0, 0, false},
  };
  for (const auto& c : cases) {
    ParameterInfo rec;
    makeParameterInfo(rec, "P", "P", c.type, 0, c.maxValue, 0, "");
    rec.flags = c.flags;
    EXPECT_EQ(canMidiLearn(rec), c.learnable) << c.type << " " << c.flags;
  }
}

// Each predicate reads exactly the bits the editor tested by number: set for any one of them,
// clear when every other bit of the word is set.
TEST(ParameterInfo, FlagPredicatesReadTheirOwnBits) {
  // The lambdas capture nothing, so they convert to the plain function pointer. isLockable is true
  // for a clear word, so it is entered negated to fit the same pattern as the others: true for its
  // bits, false without them.
  struct Case {
    const char* name;
    bool (*predicate)(const ParameterInfo&);
    std::uint32_t bits;
  } const cases[] = {
      {"isFractional", [](const ParameterInfo& r) { return isFractional(r); }, 0x1},
      {"isAutomatable", [](const ParameterInfo& r) { return isAutomatable(r); }, 0x4},
      {"isModTarget", [](const ParameterInfo& r) { return isModTarget(r); }, 0x8},
      {"isModSource", [](const ParameterInfo& r) { return isModSource(r); }, 0x10},
      {"isStructural", [](const ParameterInfo& r) { return isStructural(r); }, 0x40},
      {"isInternal", [](const ParameterInfo& r) { return isInternal(r); }, 0x100},
      {"isTransient", [](const ParameterInfo& r) { return isTransient(r); }, 0x400},
      {"isLocked", [](const ParameterInfo& r) { return isLocked(r); }, 0x800},
      {"needsFullRefresh", [](const ParameterInfo& r) { return needsFullRefresh(r); }, 0x2000},
      {"isPerInstance", [](const ParameterInfo& r) { return isPerInstance(r); }, 0x8000},
      {"isMatrixSlot", [](const ParameterInfo& r) { return isMatrixSlot(r); }, 0x30000},
      {"isPresetOnly", [](const ParameterInfo& r) { return isPresetOnly(r); }, 0x10000000},
      {"skipsUndo", [](const ParameterInfo& r) { return skipsUndo(r); }, 0x20000000},
      {"undoesState", [](const ParameterInfo& r) { return undoesState(r); }, 0x40000000},
      {"isAction", [](const ParameterInfo& r) { return isAction(r); }, 0x80000000},
      {"refusesMidiLearn", [](const ParameterInfo& r) { return refusesMidiLearn(r); },
       0x100 | 0x400 | 0x1000000},
      {"not isLockable", [](const ParameterInfo& r) { return !isLockable(r); },
       0x100 | 0x400 | 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterInfo r;
    // Tries each listed bit alone, so for 0x30000 both 0x10000 and 0x20000 must be enough. The
    // loop ends when the shift moves the top bit out of the 32-bit word and leaves 0.
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
      if (!(c.bits & bit)) continue;
      r.flags = bit;
      EXPECT_TRUE(c.predicate(r)) << std::hex << bit;
    }
    // With the predicate's own bits clear and all others set, a predicate that also reads a
    // foreign bit is caught.
    r.flags = ~c.bits;
    EXPECT_FALSE(c.predicate(r));
    r.flags = 0;
    EXPECT_FALSE(c.predicate(r));
  }
  // The menu key lives in extFlags, so setting every bit of flags and every other bit of extFlags
  // must not turn it on.
  ParameterInfo r;
  r.extFlags = k_extMenuKey;
  EXPECT_TRUE(hasMenuKey(r));
  r.extFlags = ~k_extMenuKey;
  r.flags = ~0u;
  EXPECT_FALSE(hasMenuKey(r));
}

}  // namespace
}  // namespace parameter_info_test_cpp
