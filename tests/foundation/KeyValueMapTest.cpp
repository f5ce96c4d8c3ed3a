/*
 * Checks a string map with an entry limit and its text form, in which '>' parts key from value and
 * ':' parts entries. Entries are set one by one or read with fromString, then compared through
 * getKeys, get and toString. Keys come back sorted, so the expected lists don't depend on the
 * order of insertion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_KeyValueMap.h"
#include "LogCapture.h"

namespace key_value_map_test_cpp {
namespace {

using Keys = std::vector<std::string>;

TEST(KeyValueMap, WritesInKeyOrderAndReadsBack) {
  AM_KeyValueMap map(128);
  map.set("b", "2");
  map.set("a", "1");
  map.set("key>with", "value:with");
  // Separators inside a key or value get a backslash, without which reading the text back would
  // split the entry in the wrong place.
  EXPECT_EQ(map.toString(), "a>1:b>2:key\\>with>value\\:with");

  AM_KeyValueMap copy(128);
  copy.fromString(map.toString());
  EXPECT_EQ(copy.getKeys(), (Keys{"a", "b", "key>with"}));
  EXPECT_EQ(copy.get("key>with"), "value:with");
  EXPECT_EQ(copy.toString(), map.toString());

  AM_KeyValueMap empty(4);
  EXPECT_EQ(empty.toString(), "");
  // Reading replaces the content, so an empty text empties a map that held three entries.
  copy.fromString("");
  EXPECT_EQ(copy.size(), 0);
}

TEST(KeyValueMap, SetGetRemoveAndValueLookup) {
  trx_test::LogCapture log;
  AM_KeyValueMap map(8);
  map.set("osc", "3");
  map.set("osc", "5");
  // An empty value is allowed. As get also answers an empty text for an absent key, only contains
  // can tell the two apart.
  map.set("lfo", "");
  EXPECT_EQ(map.get("osc"), "5");
  EXPECT_EQ(map.get("absent"), "");
  EXPECT_TRUE(map.contains("lfo"));
  EXPECT_TRUE(map.hasValue("5"));
  EXPECT_TRUE(map.hasValue(""));
  EXPECT_FALSE(map.hasValue("3"));
  map.remove("osc");
  map.remove("absent");
  EXPECT_EQ(map.getKeys(), (Keys{"lfo"}));
  // A key-less entry could never be read back from the text form.
  map.set("", "x");
  EXPECT_EQ(map.getKeys(), (Keys{"lfo"}));
  EXPECT_TRUE(log.contains("error: key or value is empty!"));
}

TEST(KeyValueMap, EntryLimit) {
  trx_test::LogCapture log;
  AM_KeyValueMap map(2);
  map.set("a", "1");
  map.set("b", "2");
  map.set("c", "3");
  EXPECT_EQ(map.getKeys(), (Keys{"a", "b"}));
  EXPECT_TRUE(log.contains("can't add new entry. max size of 2 entries reached.")) << log.text();
  // The limit stops new keys only; a key already present can still be changed in a full map.
  map.set("a", "9");
  EXPECT_EQ(map.get("a"), "9");

  log.clear();
  // The old entries go first, so x and y fit and only z is refused.
  map.fromString("x>1:y>2:z>3");
  EXPECT_EQ(map.getKeys(), (Keys{"x", "y"}));
  EXPECT_TRUE(log.contains("max size of 2 entries")) << log.text();
}

TEST(KeyValueMap, ReaderEdgeCases) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* logged;
  } cases[] = {
      {"entry without '>' is skipped",
       "a>1:broken:c>3",
       {{"a", "1"}, {"c", "3"}},
       "parser error: can't find '>' in string broken"},
      {"entry ending in '>' has an empty value", "k>", {{"k", ""}}, nullptr},
      {"trailing separator", "a>1:", {{"a", "1"}}, nullptr},
      {"escaped separators", "k\\:1>v\\>w:z>0", {{"k:1", "v>w"}, {"z", "0"}}, nullptr},
      {"first '>' after the key wins", "k>a>b", {{"k", "a>b"}}, nullptr},
      {"'>' at the start is not a separator",
       ">v",
       {},
       "parser error: can't find '>' in string >v"},
  };
  for (const auto& c : cases) {
    trx_test::LogCapture log;
    AM_KeyValueMap map(16);
    // This entry must be gone after every text, even after ">v", which yields no entries at all.
    map.set("old", "gone");
    map.fromString(c.text);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& key : map.getKeys()) entries.emplace_back(key, map.get(key));
    EXPECT_EQ(entries, c.entries) << c.name;
    // Cases without an expected message must leave the log empty, so a needless warning fails too.
    if (c.logged)
      EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << log.text();
    else
      EXPECT_EQ(log.text(), "") << c.name;
  }
}

}  // namespace
}  // namespace key_value_map_test_cpp
