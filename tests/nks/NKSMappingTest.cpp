#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NKS_Mapping.h"

namespace {

// A taxonomy of the test's own: groups with tags, each with alternative names.
struct Tag {
  std::string name;
  std::vector<std::string> alternatives;
};

struct Group final : NKS_TagGroupNames {
  std::string name;
  std::vector<std::string> alternatives;
  std::vector<Tag> tags;

  Group(std::string n, std::vector<std::string> alt, std::vector<Tag> t)
      : name(std::move(n)), alternatives(std::move(alt)), tags(std::move(t)) {}

  bool resolveTag(std::string& tagName) const override {
    for (const Tag& tag : tags)
      if (tag.name == tagName) return true;
    for (const Tag& tag : tags)
      for (const std::string& alternative : tag.alternatives)
        if (alternative == tagName) {
          tagName = tag.name;
          return true;
        }
    return false;
  }
};

struct Taxonomy final : NKS_TagNames {
  std::vector<Group> groups;

  const NKS_TagGroupNames* resolveGroup(std::string& groupName) const override {
    for (const Group& group : groups)
      if (group.name == groupName) return &group;
    for (const Group& group : groups)
      for (const std::string& alternative : group.alternatives)
        if (alternative == groupName) {
          groupName = group.name;
          return &group;
        }
    return nullptr;
  }
};

Taxonomy sampleTaxonomy() {
  Taxonomy t;
  t.groups.emplace_back("Bass", std::vector<std::string>{"Low End"},
                        std::vector<Tag>{{"Sub", {"Deep"}}, {"Acid", {}}});
  t.groups.emplace_back("Features", std::vector<std::string>{},
                        std::vector<Tag>{{"Monophonic", {"Mono"}}, {"Arp", {}}});
  return t;
}

using Pairs = std::vector<NKS_NamePair>;
using Names = std::vector<std::string>;

}  // namespace

TEST(NKSMapping, ResolutionReplacesNamesByOwnNames) {
  const Taxonomy t = sampleTaxonomy();
  struct Case {
    std::string category, subCategory;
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
  for (Case c : cases) {
    EXPECT_EQ(nksResolveCategory(c.category, c.subCategory, t), c.resolves) << c.category;
    EXPECT_EQ(c.category, c.ownCategory);
    EXPECT_EQ(c.subCategory, c.ownSubCategory);
  }
  std::string name = "Mono";
  EXPECT_FALSE(nksResolveTag(name, nullptr));
  EXPECT_TRUE(nksResolveTag(name, &t.groups[1]));
  EXPECT_EQ(name, "Monophonic");
}

TEST(NKSMapping, FillKeepsRulesUnderOwnNamesInOrder) {
  const Taxonomy t = sampleTaxonomy();
  NKS_DefaultMapping m;
  for (int mapType = 0; mapType < 3; ++mapType) EXPECT_TRUE(m.categoryTypes(mapType).empty());

  m.addCategoryType(0, "Low End", "Deep", "Bass", "Synth", t);
  m.addCategoryType(0, "Bass", "Sub", "Bass", "Synth", t);  // the same rule twice stays twice
  m.addCategoryType(0, "Bass", "Sub", "Bass", "", t);
  m.addCategoryType(1, "Bass", "Acid", "Bass", "Line", t);
  m.addCategoryType(2, "Bass", "Acid", "Synth Lead", "Other", t);
  m.addCategoryType(3, "Bass", "Acid", "Bass", "Line", t);   // unknown map type
  m.addCategoryType(0, "Lead", "Sub", "Bass", "Synth", t);   // unknown category
  m.addCategoryType(0, "Bass", "Lead", "Bass", "Synth", t);  // unknown sub-category
  EXPECT_EQ(m.categoryTypes(0).size(), 1u);
  EXPECT_EQ(m.categoryTypes(0).at({"Bass", "Sub"}),
            (Pairs{{"Bass", "Synth"}, {"Bass", "Synth"}, {"Bass", ""}}));
  EXPECT_EQ(m.categoryTypes(1).at({"Bass", "Acid"}), (Pairs{{"Bass", "Line"}}));
  EXPECT_EQ(m.categoryTypes(2).at({"Bass", "Acid"}), (Pairs{{"Synth Lead", "Other"}}));
  EXPECT_TRUE(m.categoryTypes(3).empty());

  m.addFeatureMode("Mono", "Monophonic", &t.groups[1]);
  m.addFeatureMode("Arp", "Arpeggiated", &t.groups[1]);
  m.addFeatureMode("Arp", "Tempo-synced", nullptr);  // no features group: nothing
  m.addFeatureMode("Chords", "Chord", &t.groups[1]);
  EXPECT_EQ(m.featureModes().size(), 2u);
  EXPECT_EQ(m.featureModes().at("Monophonic"), (Names{"Monophonic"}));
  EXPECT_EQ(m.featureModes().at("Arp"), (Names{"Arpeggiated"}));

  m.addCharacterMode("Deep", "Dark", &t.groups[0]);
  m.addCharacterMode("Deep", "Dark", nullptr);
  EXPECT_EQ(m.characterModes().at("Sub"), (Names{"Dark"}));

  m.addCategoryMode("Low End", "Acid", "Analog", t);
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
