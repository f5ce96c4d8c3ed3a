/*
 * Checks the fixed lists of value names, the view that turns a parameter value into an entry, and
 * the MIDI controller names, which are built at run time. The controller list is shared state that
 * can be built, destroyed and built again on demand, so its tests cover a repeated build and a
 * first use from several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AM_ValueNames.h"

namespace value_names_test_cpp {
namespace {

namespace {

// A multiset ignores the order but counts duplicates, so two lists compare equal only if they hold
// the same texts equally often.
std::multiset<std::string> texts(ValueNameView names) {
  std::multiset<std::string> out;
  for (std::int32_t i = 0; i < names.count(); ++i) out.insert(names.name(i));
  return out;
}

}  // namespace

TEST(ValueNames, TempoListsHoldTheSameDivisionsInTheirOrders) {
  EXPECT_EQ(texts(TempoSyncNamesAscending), texts(TempoSyncNames));
  EXPECT_EQ(texts(TempoSyncNamesDescending), texts(TempoSyncNames));
  EXPECT_STREQ(TempoSyncNamesAscending[2].text, "1/16 trip");
  EXPECT_STREQ(TempoSyncNamesAscending[3].text, "1/32 dot");
  for (int i = 0; i < 24; ++i)
    EXPECT_STREQ(TempoSyncNamesDescending[i].text, TempoSyncNamesAscending[23 - i].text);
  EXPECT_STREQ(TempoSyncNamesDescending[0].text, "8/1");
  EXPECT_STREQ(TempoSyncNames[0].text, "1/64");
  EXPECT_STREQ(TempoSyncNames[23].text, "8/1");
}

TEST(ValueNames, BarAndSecondsListsStartWithTheirSpecialEntries) {
  EXPECT_EQ(ValueNameView(TempoSyncNamesWithSeconds).count(), 27);
  EXPECT_STREQ(TempoSyncNamesWithSeconds[2].text, "10s");
  EXPECT_EQ(ValueNameView(BarCountNames).count(), 33);
  EXPECT_STREQ(BarCountNames[1].text, "each bar");
  EXPECT_STREQ(BarCountNames[32].text, "32 bars");
  EXPECT_EQ(ValueNameView(BarCountNamesGateFree).count(), 34);
  // The inserted "free" moves later entries down by one, so "2 bars" is at index 3.
  EXPECT_STREQ(BarCountNamesGateFree[1].text, "free");
  EXPECT_STREQ(BarCountNamesGateFree[3].text, "2 bars");
}

TEST(ValueNames, AValueNamesTheEntryCountedFromTheMinimum) {
  // The index is the value minus the minimum, with the fraction dropped: 26.9 gives entry 26, the
  // last of 27. A value of 27 is past the end, and -0.5 yields null instead of being rounded up to
  // entry 0.
  const ValueNameView names(TempoSyncNamesWithSeconds);
  EXPECT_STREQ(names.nameForValue(0.f, 3.f), "1/64");
  EXPECT_STREQ(names.nameForValue(1.f, 1.f), "0.1s");
  EXPECT_STREQ(names.nameForValue(0.f, 26.9f), "8/1");
  EXPECT_EQ(names.nameForValue(0.f, 27.f), nullptr);
  EXPECT_EQ(names.nameForValue(0.f, -0.5f), nullptr);
  EXPECT_EQ(ValueNameView().nameForValue(0.f, 0.f), nullptr);
}

TEST(ValueNames, ControllerListHas119NamedEntries) {
  buildMidiCcNames();
  // Building a second time must not append the entries again.
  buildMidiCcNames();
  const std::vector<MidiCcName> list = midiCcNames();
  ASSERT_EQ(list.size(), 119u);
  EXPECT_EQ(list[0].text, "CC 1 Mod Wheel");
  EXPECT_EQ(list[118].text, "CC 119");
  EXPECT_EQ(list[8].text, "CC 9 ");
  const std::pair<int, const char*> named[] = {
      {3, "CC 3"},
      {12, "CC 12 Effects 1"},
      {13, "CC 13 Effects 2"},
      {16, "CC 16 General 1"},
      {19, "CC 19 General 4"},
      {70, "CC 70 Sound 1"},
      {79, "CC 79 Sound 10"},
      {80, "CC 80 General 5"},
      {83, "CC 83 General 8"},
      {84, "CC 84 Portamento"},
      {91, "CC 91 FX1 Depth"},
      {95, "CC 95 FX5 Depth"},
      {96, "CC 96"},
  };
  for (const auto& [number, text] : named) {
    // Controllers are numbered from 1, so number 70 is at index 69.
    EXPECT_EQ(list[std::size_t(number - 1)].number, number);
    EXPECT_EQ(list[std::size_t(number - 1)].text, text);
  }
}

TEST(ValueNames, ControllerValueNamesFillAnEmptiedListFromManyThreads) {
  destroyMidiCcNames();
  EXPECT_TRUE(midiCcNames().empty());
  std::vector<std::thread> threads;
  // Each list starts with three entries and must end with 119, not 122, so the old contents are
  // replaced. The outer vector keeps its size while the threads hold references to its elements.
  std::vector<std::vector<ValueName>> lists(4, std::vector<ValueName>(3));
  for (auto& list : lists) threads.emplace_back([&list] { makeMidiCcValueNames(list); });
  for (auto& t : threads) t.join();
  for (const auto& list : lists) {
    ASSERT_EQ(list.size(), 119u);
    EXPECT_STREQ(list[0].text, "CC 1 Mod Wheel");
  }
  EXPECT_EQ(midiCcNames().size(), 119u);
}

TEST(ValueNames, LongTextsAreCutTo31Characters) {
  const ValueName entry = makeValueName("0123456789012345678901234567890123456789");
  EXPECT_EQ(std::string(entry.text), "0123456789012345678901234567890");
}

}  // namespace
}  // namespace value_names_test_cpp
