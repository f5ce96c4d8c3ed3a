/*
 * Checks the NKS tag tables and the lookups built on them, for instruments and effects in two
 * table versions. The first test pins the size of each list, the next two ask the lookups about
 * hand-picked names, and the last walks the lists and feeds their entries back into the lookups.
 * The tests share no state and can run in any order. The last one loops over the lists, so it
 * proves something only while they are not empty, which the size test ensures.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "NKS_Taxonomy.h"

namespace nks_taxonomy_test_cpp {
namespace {

namespace {

constexpr int kInstrument = 0;
constexpr int kEffect = 1;
// Versions are indexes, not version numbers. Kind and version are both plain ints with values 0
// and 1, so swapped arguments still compile; every call here passes kind first.
constexpr int kNks10 = 0;
constexpr int kNks15 = 1;

}  // namespace

// The lists are transcribed data: their sizes show a lost or doubled line.
TEST(NKSTaxonomy, ListSizesAndTypeCounts) {
  struct Case {
    int kind, version;
    std::size_t modes, types, rows;
  } cases[] = {
      {kInstrument, kNks10, 19, 19, 181},
      {kInstrument, kNks15, 44, 19, 222},
      {kEffect, kNks10, 13, 17, 130},
      {kEffect, kNks15, 13, 16, 129},
  };
  for (const Case& c : cases) {
    // The checks below are the same lines for all four cases, so the trace tells which case
    // failed.
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " version " << c.version);
    EXPECT_EQ(nksModeList(c.kind, c.version).size(), c.modes);
    // Many rows share a type, so the types are counted through a set: 181 instrument rows of
    // version 0 give 19 types.
    std::set<std::string_view> types;
    std::set<std::pair<std::string_view, std::string_view>> rows;
    for (const NKS_TypeRow& row : nksTypeList(c.kind, c.version)) {
      types.insert(row.type);
      rows.insert({row.type, row.subType});
    }
    EXPECT_EQ(types.size(), c.types);
    EXPECT_EQ(nksTypeList(c.kind, c.version).size(), c.rows);
    // The list size alone misses one lost line plus one doubled line: 181 rows would still be 181,
    // but the set would hold 180.
    EXPECT_EQ(rows.size(), c.rows) << "a row is listed twice";
  }
}

// A mode matches only as a whole and with exact case: "mastering" and "Airy " with its trailing
// space are unknown. The same name can be known in one version or kind and not in the other, as
// "Lo-Fi" and "Bass" show.
TEST(NKSTaxonomy, ModeTests) {
  struct Case {
    const char* mode;
    int kind, version;
    bool known;
  } cases[] = {
      {"Monophonic", kInstrument, kNks10, true},
      {"Monophonic", kInstrument, kNks15, true},
      {"Mono", kInstrument, kNks10, false},
      {"Mono", kInstrument, kNks15, false},
      {"Mono", kEffect, kNks15, false},
      {"Long/Evolving", kInstrument, kNks10, true},
      {"Long/Evolving", kInstrument, kNks15, false},
      {"Lo-Fi", kInstrument, kNks15, true},
      {"Lo-Fi", kInstrument, kNks10, false},
      {"Bass", kEffect, kNks10, true},
      {"Bass", kEffect, kNks15, true},
      {"Bass", kInstrument, kNks15, false},
      {"Bass", 5, kNks15, true},
      {"Mastering", kEffect, kNks10, true},
      {"mastering", kEffect, kNks10, false},
      {"Monophonic", kInstrument, 2, false},
      {"Monophonic", kInstrument, -1, false},
      {"Bass", kEffect, 2, false},
      {"", kInstrument, kNks10, false},
      {"", kEffect, kNks15, false},
      {"Airy ", kInstrument, kNks15, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nksIsKnownMode(c.mode, c.kind, c.version), c.known)
        << "'" << c.mode << "' kind " << c.kind << " version " << c.version;
}

TEST(NKSTaxonomy, TypeTests) {
  struct Case {
    const char* type;
    // An empty subtype asks for the type on its own and is no wildcard: in version 0 "Brass" with
    // "Trumpet" is known, yet "Brass" with "" is not.
    const char* subType;
    int kind, version;
    bool known;
  } cases[] = {
      {"Bass", "", kInstrument, kNks10, true},
      {"Brass", "", kInstrument, kNks10, false},
      {"Brass", "Trumpet", kInstrument, kNks10, true},
      {"Brass", "", kInstrument, kNks15, true},
      {"Plucked Strings", "Koto", kInstrument, kNks15, true},
      {"Plucked Strings", "Koto", kInstrument, kNks10, false},
      {"Plucked Strings", "koto", kInstrument, kNks10, true},
      {"Plucked Strings", "koto", kInstrument, kNks15, false},
      {"Piano/Keys", "Other Piano/Keys", kInstrument, kNks10, true},
      {"Piano / Keys", "Other Piano / Keys", kInstrument, kNks15, true},
      {"Piano/Keys", "", kInstrument, kNks15, false},
      {"Multitrack", "Drum&Bass/Breaks", kInstrument, kNks10, true},
      {"Multitrack", "Drum & Bass / Breaks", kInstrument, kNks15, true},
      {"Specialized", "Resample", kEffect, kNks15, true},
      {"Specialized", "Resample", kEffect, kNks10, false},
      {"Specialized Resample", "Resample", kEffect, kNks10, true},
      {"Specialized Resample", "Resample", kEffect, kNks15, false},
      {"Specialized Resample", "", kEffect, kNks10, false},
      {"Specialized", "", kEffect, kNks10, true},
      {"Utilities", "Tuner", kEffect, kNks10, true},
      {"Utilities", "Tuner", kEffect, kNks15, false},
      {"Reverb", "Plates", kEffect, kNks10, true},
      {"Reverb", "Plate", kEffect, kNks10, false},
      {"Reverb", "Plate", kEffect, kNks15, true},
      {"Surround", "", kEffect, kNks10, true},
      {"Surround", "", kEffect, kNks15, true},
      {"Surround", "Surround", kEffect, kNks15, false},
      {"bass", "", kInstrument, kNks10, false},
      {"", "", kInstrument, kNks15, false},
      {"Bass", "Synth", kInstrument, kNks15, true},
      {"Bass", "Synth", kEffect, kNks15, false},
      {"Bass", "", kInstrument, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nksIsKnownSubType(c.type, c.subType, c.kind, c.version), c.known)
        << "('" << c.type << "', '" << c.subType << "') kind " << c.kind << " version "
        << c.version;
}

// Any kind other than 0 is an effect, and a version index other than 0 and 1 knows nothing.
TEST(NKSTaxonomy, OtherKindsAreEffectsAndOtherVersionsKnowNothing) {
  for (const int version : {kNks10, kNks15}) {
    for (const std::string_view mode : nksModeList(kEffect, version)) {
      EXPECT_TRUE(nksIsKnownMode(mode, 5, version)) << mode;
      EXPECT_TRUE(nksIsKnownMode(mode, -3, version)) << mode;
      // The mode was just found under a valid version, so the refusal here can only come from the
      // version index.
      EXPECT_FALSE(nksIsKnownMode(mode, kEffect, 2)) << mode;
      EXPECT_FALSE(nksIsKnownMode(mode, kEffect, -1)) << mode;
    }
    // Every listed row, including those with an empty subtype, must be found by the lookup.
    for (const NKS_TypeRow& row : nksTypeList(kInstrument, version)) {
      EXPECT_TRUE(nksIsKnownSubType(row.type, row.subType, kInstrument, version)) << row.type;
      EXPECT_FALSE(nksIsKnownSubType(row.type, row.subType, kInstrument, 2)) << row.type;
    }
  }
  // The list functions accept a bad version too and answer with an empty list, above and below the
  // valid range.
  EXPECT_TRUE(nksModeList(kInstrument, 2).empty());
  EXPECT_TRUE(nksTypeList(kEffect, -1).empty());
}

}  // namespace
}  // namespace nks_taxonomy_test_cpp
