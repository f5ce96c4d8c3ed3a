// Short texts for value names: every name its own text of at most the room given, on whole
// characters, and names that fit and differ left as they are.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AM_FieldText.h"
#include "AM_ShortNames.h"

namespace short_names_test_cpp {
namespace {

using AM_Formats::distinctShortNames;

namespace {

void expectDistinctAndShort(const std::vector<std::string_view>& names, std::size_t room) {
  const std::vector<std::string> texts = distinctShortNames(names, room);
  ASSERT_EQ(texts.size(), names.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_LE(texts[i].size(), room) << names[i];
    EXPECT_EQ(AM_STD::utf8CutLength(texts[i], room), texts[i].size()) << "cut inside a character";
    EXPECT_TRUE(seen.insert(texts[i]).second) << "'" << texts[i] << "' twice, for " << names[i];
  }
}

}  // namespace

TEST(ShortNames, KeepWhatFitsAndTellTheRestApart) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {{"Off", "Sine", "Square"}, {"Off", "Sine", "Square"}},
      {{"Lowpass 24", "Highpass 12"}, {"Lowpass", "Highpas"}},  // cuts that differ stay cuts
      {{"Alternate 1", "Alternate 2", "Up"}, {"Altrnt1", "Altrnt2", "Up"}},
      {{"Filter3 In", "Filter3 Out", "Filter3"}, {"Fltr3In", "Fltr3Ot", "Fltr3"}},
      // Squeezed alike too: the position in the list tells them apart.
      {{"Envelope One A", "Envelope One B x"}, {"EnvlpO0", "EnvlpO1"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(distinctShortNames(c.names, 7), c.texts);
    expectDistinctAndShort(c.names, 7);
  }
}

TEST(ShortNames, LongListsOfLikeNamesAndNamesBeyondAscii) {
  // 128 names alike in their first 20 characters: numbers up to three digits in 7 bytes.
  std::vector<std::string> owned;
  for (int i = 0; i < 128; ++i)
    owned.push_back("Modulation Source " + std::to_string(i % 64) + (i < 64 ? "a" : "b"));
  std::vector<std::string_view> names(owned.begin(), owned.end());
  expectDistinctAndShort(names, 7);
  expectDistinctAndShort(names, 3);
  // Two-byte characters are never split.
  expectDistinctAndShort({"Überhöhung eins", "Überhöhung zwei", "Ölbad"}, 7);
  expectDistinctAndShort({"ÄÄÄÄÄÄÄÄ", "ÄÄÄÄÄÄÄÖ"}, 7);
}

}  // namespace
}  // namespace short_names_test_cpp
