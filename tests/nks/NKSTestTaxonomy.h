#pragma once
// A tag taxonomy of the NKS tests' own, seen through the interfaces of NKS_Mapping.h: groups with
// tags, each with alternative names, resolved by own name first, then by alternative name.
#include <string>
#include <utility>
#include <vector>

#include "NKS_Mapping.h"

namespace trx_test {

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

inline Taxonomy sampleTaxonomy() {
  Taxonomy t;
  t.groups.emplace_back("Bass", std::vector<std::string>{"Low End"},
                        std::vector<Tag>{{"Sub", {"Deep"}}, {"Acid", {}}});
  t.groups.emplace_back("Features", std::vector<std::string>{},
                        std::vector<Tag>{{"Monophonic", {"Mono"}}, {"Arp", {}}});
  return t;
}

}  // namespace trx_test
