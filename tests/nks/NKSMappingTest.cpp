/*
 * Checks how a preset's categories and tags lead to NKS types and modes. A fill call resolves its
 * names to the taxonomy's own names and stores the rule under them, dropping it when a name or the
 * map type is unknown. A query resolves the same way before it looks up, so alternative names
 * reach the same rules. Types of map type 0 apply to mono and poly presets, those of 1 to mono and
 * those of 2 to poly ones. The expectations depend on the shared sample taxonomy, whose groups are
 * picked by index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NKSTestTaxonomy.h"
#include "NKS_Mapping.h"

namespace nks_mapping_test_cpp {
namespace {

namespace {

using trx_test::sampleTaxonomy;
using trx_test::Taxonomy;
using Pairs = std::vector<NKS_NamePair>;
using Names = std::vector<std::string>;

}  // namespace

TEST(NKSMapping, ResolutionReplacesNamesByOwnNames) {
  const Taxonomy t = sampleTaxonomy();
  struct Case {
    std::string category, subCategory;
    // False when either name is unknown. The strings may have changed even then: "Low End" with
    // "Nothing" fails but leaves "Bass" behind. The comparison is case-sensitive, so "bass" is not
    // found.
    bool resolves;
    std::string ownCategory, ownSubCategory;
  } cases[] = {
      {"Bass", "Sub", true, "Bass", "Sub"},
      {"Low End", "Deep", true, "Bass", "Sub"},
      {"Bass", "Nothing", false, "Bass", "Nothing"},
      {"Low End", "Nothing", false, "Bass", "Nothing"},  // the category is already replaced
      {"Lead", "Sub", false, "Lead", "Sub"},
      {"bass", "sub", false, "bass", "sub"},
  };
  // Taken by value because nksResolveCategory changes the two strings it is given.
  for (Case c : cases) {
    EXPECT_EQ(nksResolveCategory(c.category, c.subCategory, t), c.resolves) << c.category;
    EXPECT_EQ(c.category, c.ownCategory);
    EXPECT_EQ(c.subCategory, c.ownSubCategory);
  }
  std::string name = "Mono";
  // Without a group there is nothing to resolve against: the answer is false and the name stays
  // "Mono" for the next call.
  EXPECT_FALSE(nksResolveTag(name, nullptr));
  EXPECT_TRUE(nksResolveTag(name, &t.groups[1]));
  EXPECT_EQ(name, "Monophonic");
}

TEST(NKSMapping, FillKeepsRulesUnderOwnNamesInOrder) {
  const Taxonomy t = sampleTaxonomy();
  NKS_DefaultMapping m;
  for (int mapType = 0; mapType < 3; ++mapType) EXPECT_TRUE(m.categoryTypes(mapType).empty());

  // Stored under Bass and Sub, the own names, so it shares one key with the two rules that follow.
  m.addCategoryType(0, "Low End", "Deep", "Bass", "Synth", t);
  m.addCategoryType(0, "Bass", "Sub", "Bass", "Synth", t);  // the same rule twice stays twice
  m.addCategoryType(0, "Bass", "Sub", "Bass", "", t);
  m.addCategoryType(1, "Bass", "Acid", "Bass", "Line", t);
  m.addCategoryType(2, "Bass", "Acid", "Synth Lead", "Other", t);
  m.addCategoryType(3, "Bass", "Acid", "Bass", "Line", t);   // unknown map type
  m.addCategoryType(0, "Lead", "Sub", "Bass", "Synth", t);   // unknown category
  m.addCategoryType(0, "Bass", "Lead", "Bass", "Synth", t);  // unknown sub-category
  // One key, although six calls used map type 0 here: three fell together under it and two named
  // something unknown. The unknown map type 3 was dropped as well and did not land in another
  // store.
  EXPECT_EQ(m.categoryTypes(0).size(), 1u);
  EXPECT_EQ(m.categoryTypes(0).at({"Bass", "Sub"}),
            (Pairs{{"Bass", "Synth"}, {"Bass", "Synth"}, {"Bass", ""}}));
  EXPECT_EQ(m.categoryTypes(1).at({"Bass", "Acid"}), (Pairs{{"Bass", "Line"}}));
  EXPECT_EQ(m.categoryTypes(2).at({"Bass", "Acid"}), (Pairs{{"Synth Lead", "Other"}}));
  EXPECT_TRUE(m.categoryTypes(3).empty());

  // The key becomes "Monophonic". "Chords" further down is not in the group, which is why two keys
  // remain.
  m.addFeatureMode("Mono", "Monophonic", &t.groups[1]);
  m.addFeatureMode("Arp", "Arpeggiated", &t.groups[1]);
  m.addFeatureMode("Arp", "Tempo-synced", nullptr);  // no features group: nothing
  m.addFeatureMode("Chords", "Chord", &t.groups[1]);
  EXPECT_EQ(m.featureModes().size(), 2u);
  EXPECT_EQ(m.featureModes().at("Monophonic"), (Names{"Monophonic"}));
  EXPECT_EQ(m.featureModes().at("Arp"), (Names{"Arpeggiated"}));

  // The group passed in decides what a tag means: groups[0] knows "Deep" as another name of "Sub",
  // so the mode is found under "Sub". The call with a null group adds nothing.
  m.addCharacterMode("Deep", "Dark", &t.groups[0]);
  m.addCharacterMode("Deep", "Dark", nullptr);
  EXPECT_EQ(m.characterModes().at("Sub"), (Names{"Dark"}));

  m.addCategoryMode("Low End", "Acid", "Analog", t);
  // "Lead" is no sub-category of Bass, so this rule is dropped and the size stays 1.
  m.addCategoryMode("Low End", "Lead", "Analog", t);
  EXPECT_EQ(m.categoryModes().size(), 1u);
  EXPECT_EQ(m.categoryModes().at({"Bass", "Acid"}), (Names{"Analog"}));

  // Defaults are kept as given, without any check.
  m.addDefaultType("Not a type", "");
  m.addDefaultMode("Analog");
  m.addDefaultMode("Analog");
  EXPECT_EQ(m.defaultTypes(), (Pairs{{"Not a type", ""}}));
  EXPECT_EQ(m.defaultModes(), (Names{"Analog", "Analog"}));
}

// The queries resolve the preset's names as the fill operations do, and answer copies.
TEST(NKSMapping, QueriesResolveNamesAndChooseMonoOrPolyTypes) {
  Taxonomy t = sampleTaxonomy();
  t.groups.emplace_back("Character", std::vector<std::string>{},
                        std::vector<trx_test::Tag>{{"Warm", {"Cosy"}}, {"Dark", {}}});
  NKS_DefaultMapping m;
  const Names none;
  const std::vector<NKS_NamePair> noCategories;

  // A new mapping answers everything with nothing.
  EXPECT_TRUE(m.typesForCategory({"Bass", "Sub"}, none, none, t).empty());
  EXPECT_TRUE(m.modesForCategory({"Bass", "Sub"}, none, none, t).empty());
  EXPECT_TRUE(m.modesForFeature("Arp", noCategories, none, t).empty());
  EXPECT_TRUE(m.modesForCharacter("Warm", noCategories, none, t).empty());
  EXPECT_TRUE(m.defaultTypes().empty());
  EXPECT_TRUE(m.defaultModes().empty());

  m.addCategoryType(0, "Bass", "Sub", "Bass", "Synth", t);
  m.addCategoryType(1, "Bass", "Sub", "Bass", "Line", t);
  m.addCategoryType(2, "Low End", "Deep", "Synth Pad", "Basic", t);
  m.addCategoryMode("Bass", "Sub", "Deep", t);
  m.addFeatureMode("Arp", "Arpeggiated", &t.groups[1]);
  // The addresses of groups are taken after the emplace_back above, since growing the vector may
  // move its elements.
  m.addCharacterMode("Cosy", "Warm", &t.groups[2]);

  struct Case {
    const char* what;
    NKS_NamePair category;
    Names features;
    // Types of map type 0 come first, followed by the mono or the poly ones. For Bass and Sub with
    // "Monophonic" that is Synth and then Line; without it, Synth and then the Basic pad.
    Pairs types;
  } cases[] = {
      {"poly without features", {"Bass", "Sub"}, {}, {{"Bass", "Synth"}, {"Synth Pad", "Basic"}}},
      {"mono by the tag's own name",
       {"Bass", "Sub"},
       {"Monophonic"},
       {{"Bass", "Synth"}, {"Bass", "Line"}}},
      // The preset's own list is not resolved: the alternative name does not count.
      {"alternative name of the mono tag",
       {"Bass", "Sub"},
       {"Mono"},
       {{"Bass", "Synth"}, {"Synth Pad", "Basic"}}},
      {"category by alternative names",
       {"Low End", "Deep"},
       {},
       {{"Bass", "Synth"}, {"Synth Pad", "Basic"}}},
      {"unknown sub-category", {"Bass", "Lead"}, {"Monophonic"}, {}},
      {"unknown category", {"Lead", "Sub"}, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m.typesForCategory(c.category, c.features, none, t), c.types) << c.what;

  // The rule was added as Bass and Sub and is found by the alternative names of both.
  EXPECT_EQ(m.modesForCategory({"Low End", "Deep"}, none, none, t), (Names{"Deep"}));
  EXPECT_TRUE(m.modesForCategory({"Bass", "Acid"}, none, none, t).empty());
  EXPECT_EQ(m.modesForFeature("Arp", noCategories, none, t), (Names{"Arpeggiated"}));
  EXPECT_TRUE(m.modesForFeature("Chords", noCategories, none, t).empty());
  EXPECT_EQ(m.modesForCharacter("Warm", noCategories, none, t), (Names{"Warm"}));
  EXPECT_EQ(m.modesForCharacter("Cosy", noCategories, none, t), (Names{"Warm"}));

  // An effect's taxonomy names the group "Application" and knows "Features" only as an
  // alternative name: no features group, so the poly types and no feature modes.
  Taxonomy effect = t;
  effect.groups[1].name = "Application";
  effect.groups[1].alternatives = {"Features"};
  // nksGroupNamed looks at a group's own name and not at its alternatives. The address compared
  // next shows that it points into the taxonomy it was given.
  EXPECT_EQ(nksGroupNamed("Features", effect), nullptr);
  EXPECT_EQ(nksGroupNamed("Application", effect), &effect.groups[1]);
  // "Monophonic" is in the list, but without a features group it cannot count as the mono tag.
  EXPECT_EQ(m.typesForCategory({"Bass", "Sub"}, {"Monophonic"}, none, effect),
            (Pairs{{"Bass", "Synth"}, {"Synth Pad", "Basic"}}));
  EXPECT_TRUE(m.modesForFeature("Arp", noCategories, none, effect).empty());

  // Answers are copies: a caller's change does not reach the store.
  m.addDefaultMode("Analog");
  Names modes = m.defaultModes();
  modes.push_back("Digital");
  EXPECT_EQ(m.defaultModes(), (Names{"Analog"}));
}

}  // namespace
}  // namespace nks_mapping_test_cpp
