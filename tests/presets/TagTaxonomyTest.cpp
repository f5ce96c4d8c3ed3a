/*
 * Builds a tag database from a tag list and an NKS map, loads it into AM_Tags::Description and
 * checks what can be asked of it. The first fixture does both steps in its constructor, so its
 * tests start from the same data; the second leaves them to each test, which varies the input or
 * reloads. Queries go between tag IDs, names and alternatives, and the NKS rules are read back
 * through mapping().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "PresetMetaData.h"
#include "TagsTestSupport.h"

namespace tag_taxonomy_test_cpp {
namespace {

namespace fs = std::filesystem;
using IDs = std::vector<std::int64_t>;
using Names = std::vector<std::string>;

namespace {

class TagTaxonomyTest : public trx_test::TagsFolderTest {
 protected:
  TagTaxonomyTest() {
    build();
    load(tags);
  }
  // The name must be that of a group, in its exact letter case. The reference points into tags, so
  // use it only until the next load.
  const AM_Tags::TagGroup& group(const char* name) const {
    const AM_Tags::TagGroup* found = tags.findGroup(name, AM_Tags::compareExact);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }

  AM_Tags::Description tags;
};

}  // namespace

TEST_F(TagTaxonomyTest, LoadsGroupsTagsAndSettings) {
  EXPECT_TRUE(tags.displaysGroups());
  EXPECT_EQ(tags.nksKind(), 0);
  EXPECT_EQ(tags.nksVersion(), 1);
  ASSERT_EQ(tags.groups().size(), 7u);
  const AM_Tags::TagGroup& bass = group("Bass");
  // In this data a tag ID is the group ID times 10000 plus the tag's position: group 2 starts at
  // 20000, and tags[1] is 20001.
  EXPECT_EQ(bass.groupID, 2);
  EXPECT_EQ(bass.parentID, 1);
  EXPECT_EQ(bass.lowestTagID, 20000);
  EXPECT_EQ(bass.highestTagID, 20002);
  EXPECT_EQ(bass.tags[1].alternatives, (Names{"Low End"}));
  EXPECT_EQ(group("Character").mode, 1);
  EXPECT_EQ(group("Character").tags[1].alternatives, (Names{"Shiny", "Glassy"}));
  EXPECT_EQ(group("Features").displayName, "Features");
  EXPECT_FALSE(group("Categories").parentID);

  std::vector<std::string> subGroups;
  for (const AM_Tags::TagGroup* g : tags.subGroupsOf(group("Categories")))
    subGroups.push_back(g->name);
  EXPECT_EQ(subGroups, (Names{"Bass", "Lead", "Pad"}));
  EXPECT_EQ(tags.subGroupCount(group("Categories")), 3u);
  // A group without sub-groups counts its tags instead: "Favourites" holds the IDs 0 to 8, which
  // makes 9.
  EXPECT_EQ(tags.subGroupCount(group("Features")), 3u);
  EXPECT_EQ(tags.subGroupCount(group("Favourites")), 9u);
}

TEST_F(TagTaxonomyTest, TagNamesInEachStyle) {
  // Style 0 is the bare tag name. Style 1 puts the sub-group before it, but shortens "Bass:Bass"
  // to "Bass" and adds nothing for a top group such as "Features". Style 2 is the first
  // alternative, or the tag's own name where there is none, as for 20002. An ID without a tag
  // gives an empty text.
  struct Case {
    std::int64_t id;
    int style;
    std::string text;
  } cases[] = {
      {20000, 1, "Bass"},
      {20001, 1, "Bass:Sub"},
      {20001, 0, "Sub"},
      {20001, 2, "Low End"},
      {20002, 2, "Acid"},
      {50000, 1, "Arp"},
      {50000, 2, "Arpeggio"},
      {60001, 2, "Shiny"},
      {0, 1, "Junk"},
      {8, 2, "8"},
      {9, 1, ""},
      {10000, 1, ""},
      {20003, 1, ""},
      {-1, 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tags.tagName(c.id, c.style), c.text) << c.id << " " << c.style;
  EXPECT_EQ(tags.tagListText({30000, 30002, 60000}), "Lead, Lead:Sync, Warm");
}

TEST_F(TagTaxonomyTest, ParseTagListResolvesNamesAndAlternatives) {
  // The IDs come back ascending and without duplicates, and unknown names are dropped: "Arpeggio"
  // and "Arp" both mean 50000 and yield it once. Under "Categories" a bare name is a group and
  // stands for its first tag, so "Favourites" gives 0, and "Group:Tag" can reach a group that is
  // no category.
  struct Case {
    const char* group;
    const char* text;
    IDs ids;
  } cases[] = {
      {"Features", "Mono, Arp", {50000, 50001}},
      {"Features", " Arpeggio ,Monophonic, Arp, nothing", {50000, 50001}},
      {"Features", "", {}},
      {"Categories", "Bass:Sub, Lead:Hard Sync, Pad", {20001, 30002, 40000}},
      {"Categories", "Lead:Nothing, Nothing:Sub, Lead", {30000}},
      {"Categories", "Character:Shiny, Favourites", {0, 60001}},
  };
  for (const Case& c : cases) EXPECT_EQ(tags.parseTagList(c.text, group(c.group)), c.ids) << c.text;
}

TEST_F(TagTaxonomyTest, SearchTermsIgnoreLetterCase) {
  // One piece is looked up across the groups, two are group and tag, and three need a word for the
  // categories in front, which "cat" and "Category" are and "Catalog" is not. Alternatives count
  // as names.
  struct Case {
    const char* search;
    IDs ids;
  } cases[] = {
      {"mono", {30001, 50001}},  // one per group that has it
      {"MONOPHONIC", {50001}},
      {"features:mono", {50001}},
      {"Lead:hard sync", {30002}},
      {"cat:bass:low end", {20001}},
      {"Category:Bass:Acid", {20002}},
      {"Catalog:Bass:Acid", {}},
      {"Bass:Lead", {}},
      {"a:b:c:d", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tags.findTagIDs(c.search), c.ids) << c.search;
}

TEST_F(TagTaxonomyTest, GroupLookupsByNameAndAlias) {
  EXPECT_EQ(tags.findGroup("features", AM_Tags::compareIgnoringCase)->groupID, 5);
  EXPECT_EQ(tags.findGroup("features", AM_Tags::compareExact), nullptr);
  // The alias lookup does not fall back to the main name, nor does findTag below to the
  // alternatives.
  EXPECT_EQ(tags.findGroupByAlias("Features"), nullptr);
  const AM_Tags::TagGroup& features = group("Features");
  EXPECT_EQ(features.findTagByAlias("arpeggio", AM_Tags::compareIgnoringCase)->tagID, 50000);
  EXPECT_EQ(features.findTag("Arpeggio", AM_Tags::compareExact), nullptr);
  std::string name = "Monophonic";
  EXPECT_TRUE(features.resolveTag(name));
  EXPECT_EQ(name, "Mono");
}

TEST_F(TagTaxonomyTest, TagsOfGroupForTheMetaComment) {
  PresetMetaData meta;
  meta.tags[2] = {20001, 20000, 30001};  // 30001 is no tag of "Bass"
  meta.tags[3] = {30002};
  meta.tags[5] = {50001, 60000, 50000};  // 60000 is no tag of "Features"
  // Group 1 collects from its sub-groups, keeping the order of the tags in the preset. An entry
  // with ID -1 and no text separates two sub-groups, so 20001, 20000, the separator and 30002 make
  // 4 entries. "Pad" has no tags here and adds no separator.
  const std::vector<AM_Tags::TagEntry> categories = tags.tagsOfGroup(1, meta);
  ASSERT_EQ(categories.size(), 4u);
  EXPECT_EQ(categories[0].text, "Bass:Sub");
  EXPECT_EQ(categories[1].text, "Bass:Bass");
  EXPECT_EQ(categories[2].tagID, -1);
  EXPECT_EQ(categories[2].text, "");
  EXPECT_EQ(categories[3].text, "Lead:Sync");
  EXPECT_TRUE(categories[3].alternatives.empty());
  const std::vector<AM_Tags::TagEntry> features = tags.tagsOfGroup(5, meta);
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(features[0].tagID, 50001);
  EXPECT_EQ(features[0].alternatives, (Names{"Monophonic"}));
  EXPECT_EQ(features[1].text, "Arp");
  EXPECT_TRUE(tags.tagsOfGroup(6, meta).empty());
  EXPECT_TRUE(tags.tagsOfGroup(77, meta).empty());
}

TEST_F(TagTaxonomyTest, TheNksMappingHoldsTheMapsRulesUnderOwnNames) {
  // The rule tables are read through NKS_DefaultMapping, hence the cast. The at() calls throw on a
  // missing key, which fails the test.
  const auto* mapping = dynamic_cast<const NKS_DefaultMapping*>(tags.mapping());
  ASSERT_NE(mapping, nullptr);
  using Pairs = std::vector<NKS_NamePair>;
  EXPECT_EQ(mapping->categoryTypes(0).at({"Bass", "Sub"}), (Pairs{{"Bass", "Synth"}}));
  EXPECT_EQ(mapping->categoryTypes(0).at({"Bass", "Acid"}), (Pairs{{"Bass", ""}}));
  EXPECT_EQ(mapping->categoryTypes(1).at({"Lead", "Mono"}),
            (Pairs{{"Synth Lead", "Classic Mono"}}));
  EXPECT_EQ(mapping->categoryTypes(2).at({"Lead", "Sync"}), (Pairs{{"Synth Lead", "Sync"}}));
  EXPECT_EQ(mapping->featureModes().at("Arp"), (Names{"Arpeggiated"}));
  EXPECT_EQ(mapping->featureModes().at("Mono"), (Names{"Monophonic"}));
  EXPECT_EQ(mapping->characterModes().at("Warm"), (Names{"Analog"}));
  EXPECT_EQ(mapping->characterModes().at("Bright"), (Names{"Bright"}));
  EXPECT_EQ(mapping->categoryModes().at({"Pad", "Soft"}), (Names{"Airy"}));
  EXPECT_EQ(mapping->defaultTypes(), (Pairs{{"Synth Pad", ""}}));
  EXPECT_EQ(mapping->defaultModes(), (Names{"Synthetic"}));
}

class TagTaxonomyLoadTest : public trx_test::TagsFolderTest {};

// An effect shows "Features" as "Application", and its "Application" rules reach the mapping.
TEST_F(TagTaxonomyLoadTest, AnEffectShowsFeaturesAsApplication) {
  // The rule names "Glue", the alternative of "Master", yet it is filed under the main name
  // "Master".
  build("Favourites: 2\nFeatures:\n'Master/Glue'\n",
        "FX\nNKSVersion=1.0\nApplication, 'Glue', 'Mastering'\n");
  AM_Tags::Description tags;
  load(tags);
  EXPECT_EQ(tags.nksKind(), 1);
  EXPECT_EQ(tags.nksVersion(), 0);
  const AM_Tags::TagGroup* features = tags.findGroup("Features", AM_Tags::compareExact);
  ASSERT_NE(features, nullptr);
  EXPECT_EQ(features->displayName, "Application");
  const auto* mapping = dynamic_cast<const NKS_DefaultMapping*>(tags.mapping());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->featureModes().at("Master"), (Names{"Mastering"}));
}

// A taxonomy of one group gets no mapping and keeps the one it had; a reload replaces the
// groups as a whole.
TEST_F(TagTaxonomyLoadTest, ASingleGroupLoadsNoMapping) {
  write(nksMap().filename(), "Synth\n");
  updateTagsDatabase(tagsDb(), tagList(), nksMap());  // no tag list: the marks alone
  AM_Tags::Description tags;
  load(tags);
  EXPECT_EQ(tags.groups().size(), 1u);
  EXPECT_EQ(tags.groups()[0].mode, 2);
  EXPECT_EQ(tags.mapping(), nullptr);
  EXPECT_EQ(tags.nksKind(), 1) << "without a tag list the map is not read";

  // The old file goes first, so that the new database is built from nothing. The Description stays
  // the same object, which makes the next load a reload.
  fs::remove(tagsDb());
  build();
  load(tags);
  const NKS_Mapping* first = tags.mapping();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(tags.groups().size(), 7u);

  fs::remove(tagsDb());
  updateTagsDatabase(tagsDb(), folder() / "none.tags", nksMap());
  load(tags);
  EXPECT_EQ(tags.groups().size(), 1u);
  // Compares pointers: the mapping must be the same object, not an equal new one.
  EXPECT_EQ(tags.mapping(), first);
}

// A failure while the mapping is filled keeps the rules read so far and is logged.
TEST_F(TagTaxonomyLoadTest, AFailingNksTableEndsTheFillingWithALogLine) {
  build();
  // Dropped between build and load, so that load meets a missing table. The two feature rules are
  // read earlier and stay; the error ends in the log and does not leave load as an exception.
  shell("DROP TABLE NKSCharacterModes;");
  trx_test::LogCapture log;
  AM_Tags::Description tags;
  load(tags);
  const auto* mapping = dynamic_cast<const NKS_DefaultMapping*>(tags.mapping());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->featureModes().size(), 2u);
  EXPECT_TRUE(mapping->characterModes().empty());
  EXPECT_TRUE(log.contains("ERROR: creating NKS map: SQL logic error")) << log.text();
}

}  // namespace
}  // namespace tag_taxonomy_test_cpp
