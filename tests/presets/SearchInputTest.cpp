// The search field's input read into a query (text, tag filters, the rules of pairs and
// sub-groups) and a query shown back as the field's text, on the sample taxonomy.
#include <gtest/gtest.h>

#include "AM_SearchInput.h"
#include "TagsTestSupport.h"

namespace search_input_test_cpp {
namespace {

namespace {

using IDs = std::vector<std::int64_t>;

// Runs against the sample taxonomy, built and loaded anew for each test. The tests name its tags
// by ID: 20000 is Bass, 20001 and 20002 its sub-tags Sub and Acid, 60000 and 60001 the pair Warm
// and Bright of group 6, Character.
class SearchInputTest : public trx_test::TagsFolderTest {
 protected:
  void SetUp() override {
    build();
    load(tags);
  }
  // The item starts with an excluded tag and a search path, so the tests can see that setQuery
  // clears what an earlier query left behind. The tags and groups passed in are the ones already
  // chosen before the input is read.
  AM_Presets::SearchItem read(const std::string& input, IDs included = {}, IDs groups = {}) {
    AM_Presets::SearchItem item;
    item.query.tagsExcluded = {1};
    item.query.searchPath = "\\Old";
    item.setQuery(input, included, groups, tags);
    return item;
  }
  AM_Tags::Description tags;
};

TEST_F(SearchInputTest, SplitsTextFromTagFilters) {
  // A # opens a filter only at the start of a word outside quotes, so "a #b" and x#y stay text. A
  // # with nothing but blanks before the next one gives no filter, and one at the very end stays a
  // plain character, here part of the last filter.
  const auto split =
      AM_Presets::splitSearchInput("  deep \"a #b\" x#y #Bass  #  #\ttag=Warm \xc3\xa4#z #");
  EXPECT_EQ(split.searchText, "deep \"a #b\" x#y");
  EXPECT_EQ(split.tagSpecs, (std::vector<std::string>{"Bass", "tag=Warm \xc3\xa4#z #"}));
  EXPECT_EQ(AM_Presets::splitSearchInput("#").searchText, "#");
  EXPECT_EQ(AM_Presets::splitSearchInput("#Bass").searchText, "");
}

TEST_F(SearchInputTest, TagFiltersFollowTheTagRules) {
  // The rules show in the pairs of rows. Of Warm and Bright the later one stays; Bass and its
  // sub-tags replace each other, while two sub-tags stand together. Choosing all of Character
  // drops the given 60000, which lies in that group, and keeps 20001, which does not.
  const struct {
    std::string input;
    IDs included;
    IDs groups;
    IDs given = {};
    IDs givenGroups = {};
  } cases[] = {
      {"#Bass", {20000}, {}},
      {"#Bass #bass", {20000}, {}},
      {"#tag=Warm", {60000}, {}},
      {"#TAG=Warm", {60000}, {}},
      {"#other=Warm", {60000}, {}},
      {"#a=b=Warm", {}, {}},
      {"#a=b=c=Warm", {}, {}},
      {"#Warm #Bright", {60001}, {}},
      {"#Bass:Sub #Bass", {20000}, {}},
      {"#Bass #Bass:Acid", {20002}, {}},
      {"#Bass:Sub #Bass:Acid", {20001, 20002}, {}},
      {"#Mono", {50001}, {}},
      {"#Character:any", {20001}, {6}, {20001, 60000}},
      {"#character:*", {}, {6}},
      {"#Character:ALL", {}, {6}},
      {"#Character:some", {}, {}},
      {"#Nothing:any", {}, {}},
      {"#Nothing", {}, {}},
      {"#Warm", {60000}, {}, {}, {6}},  // a tag of a whole group takes the group's place
  };
  for (const auto& c : cases) {
    const auto item = read("deep " + c.input, c.given, c.givenGroups);
    EXPECT_EQ(item.query.searchString, "deep") << c.input;
    EXPECT_EQ(item.query.tagsIncluded, c.included) << c.input;
    EXPECT_EQ(item.query.allInGroup, c.groups) << c.input;
    EXPECT_EQ(item.query.tagsExcluded, IDs{}) << c.input;
    EXPECT_EQ(item.query.searchPath, "") << c.input;
    EXPECT_EQ(item.userInput, "deep " + c.input);
  }
  EXPECT_EQ(read("").query, AM_Presets::SearchQuery{});
  AM_Presets::SearchQuery query;
  EXPECT_FALSE(query.includeTag(999999, tags));  // in no group
  EXPECT_TRUE(query.includeTag(60001, tags));
  query.tagsIncluded.clear();
  query.tagsExcluded = {60001};
  EXPECT_TRUE(query.includeTag(60000, tags));  // the pair's other tag leaves the excluded ones
  EXPECT_EQ(query.tagsExcluded, IDs{});
}

// A star stays in a field match such as name=Bass* and inside quotes, and is dropped from plain
// words. The path, whole groups and tags follow the text in that order. Group 99 has no name to
// show and is left out.
TEST_F(SearchInputTest, DisplayTextDropsFreeStarsAndShowsTags) {
  AM_Presets::SearchQuery query;
  query.searchString = "name=Bass* *deep \"a*b\" x*";
  EXPECT_EQ(query.displayString(tags, 1), "name=Bass* deep \"a*b\" x");
  query.searchPath = "\\User";
  query.allInGroup = {6, 99};
  query.tagsIncluded = {20001, 50000};
  EXPECT_EQ(query.displayString(tags, 0), "name=Bass* deep \"a*b\" x @\\User");
  EXPECT_EQ(query.displayString(tags, 1),
            "name=Bass* deep \"a*b\" x @\\User #Character:* #Bass:Sub #Arp");
  query.searchString.clear();
  query.searchPath.clear();
  EXPECT_EQ(query.displayString(tags, 1), "#Character:* #Bass:Sub #Arp");
  // Reading the shown text gives the same tags back.
  EXPECT_EQ(read(query.displayString(tags, 1)).query.tagsIncluded, (IDs{20001, 50000}));
}

}  // namespace

}  // namespace
}  // namespace search_input_test_cpp
