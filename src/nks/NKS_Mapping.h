#pragma once
// The mapping between the product's own tags (categories with sub-categories, features,
// characters) and NKS types, sub-types and modes. NKS_Mapping is the interface, and
// NKS_DefaultMapping the store of mapping rules behind it. The preset library's tag taxonomy
// creates a new store each time it loads its tags database and fills it from the database's
// NKS tables; the NKS export then asks it for a preset's NKS types and modes.
//
// A rule names a category, sub-category, feature or character by the product's own name or by
// one of its alternative names; the store resolves every name against the taxonomy first and
// keeps rules under the own names. A rule whose names do not resolve is dropped in silence.
// NKS names are kept as given: the tags database checked them against the NKS lists
// (NKS_Taxonomy.h) when it wrote its tables.
//
// The taxonomy is seen through two small interfaces, NKS_TagNames and NKS_TagGroupNames, which
// the preset library's tag description and tag groups implement; so this folder needs nothing
// of the preset library.
//
// Thread: a mapping has no lock. It is filled completely on the thread that loads the
// taxonomy, before anything asks it, and only read afterwards.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One tag group of the product's taxonomy, as the mapping resolves tag names in it.
class NKS_TagGroupNames {
 public:
  virtual ~NKS_TagGroupNames() = default;
  // The group's first tag whose own name equals the name, else its first tag one of whose
  // alternative names does (exact, case-sensitive): true, with the name replaced by the tag's
  // own name. False, the name unchanged, when there is none.
  virtual bool resolveTag(std::string& name) const = 0;
};

// The product's tag taxonomy, as the mapping resolves category names in it.
class NKS_TagNames {
 public:
  virtual ~NKS_TagNames() = default;
  // The first group, in taxonomy order, whose own name equals the name, else the first one of
  // whose alternative names does (exact, case-sensitive), with the name replaced by the group's
  // own name. Null, the name unchanged, when there is none.
  virtual const NKS_TagGroupNames* resolveGroup(std::string& name) const = 0;
};

// Resolves a tag name in a group (null fails); see NKS_TagGroupNames::resolveTag.
bool nksResolveTag(std::string& name, const NKS_TagGroupNames* group);

// The group whose own name is exactly the name (not one it is known by), or null.
const NKS_TagGroupNames* nksGroupNamed(std::string_view name, const NKS_TagNames& taxonomy);

// Resolves a category as a tag group of the taxonomy and the sub-category as a tag of that
// group. False and nothing changed when the category names no group; false with the category
// already replaced by the group's own name when the sub-category names no tag of it; true with
// both replaced by the own names.
bool nksResolveCategory(std::string& category, std::string& subCategory,
                        const NKS_TagNames& taxonomy);

// A (first, second) pair of names: (category, sub-category) or (NKS type, NKS sub-type).
using NKS_NamePair = std::pair<std::string, std::string>;

class NKS_Mapping {
 public:
  virtual ~NKS_Mapping() = default;

  // Queries. Each returns a new list and takes the item asked about, two of the preset's tag
  // lists as context, and the taxonomy. Names that do not resolve give empty lists.
  //
  // The NKS (type, sub-type) pairs of a preset's (category, sub-category): the category types
  // of the pair, then its mono category types when the preset's features list the own name of
  // the tag "Mono" of the group "Features", else its poly category types.
  virtual std::vector<NKS_NamePair> typesForCategory(const NKS_NamePair& category,
                                                     const std::vector<std::string>& features,
                                                     const std::vector<std::string>& characters,
                                                     const NKS_TagNames& taxonomy) const = 0;
  // The NKS modes of a (category, sub-category).
  virtual std::vector<std::string> modesForCategory(const NKS_NamePair& category,
                                                    const std::vector<std::string>& features,
                                                    const std::vector<std::string>& characters,
                                                    const NKS_TagNames& taxonomy) const = 0;
  // The NKS modes of a feature, resolved in the group named exactly "Features".
  virtual std::vector<std::string> modesForFeature(std::string_view feature,
                                                   const std::vector<NKS_NamePair>& categories,
                                                   const std::vector<std::string>& characters,
                                                   const NKS_TagNames& taxonomy) const = 0;
  // The NKS modes of a character, resolved in the group named exactly "Character".
  virtual std::vector<std::string> modesForCharacter(std::string_view character,
                                                     const std::vector<NKS_NamePair>& categories,
                                                     const std::vector<std::string>& characters,
                                                     const NKS_TagNames& taxonomy) const = 0;
  // The types and modes every exported preset starts with.
  virtual std::vector<NKS_NamePair> defaultTypes() const = 0;
  virtual std::vector<std::string> defaultModes() const = 0;

  // Map types of addCategoryType: the mapping file's "Category", "MonoCategory" and
  // "PolyCategory" rows.
  static constexpr int kCategoryTypes = 0;
  static constexpr int kMonoCategoryTypes = 1;
  static constexpr int kPolyCategoryTypes = 2;

  // [any, while filling] The NKS (type, sub-type) of a (category, sub-category) for a map type
  // (0, 1 or 2; any other adds nothing).
  virtual void addCategoryType(int mapType, std::string_view category, std::string_view subCategory,
                               std::string_view type, std::string_view subType,
                               const NKS_TagNames& taxonomy) = 0;
  // The NKS mode of a feature (an instrument's "Feature", an effect's "Application" row),
  // resolved in the taxonomy's group "Features" (null: nothing added).
  virtual void addFeatureMode(std::string_view feature, std::string_view mode,
                              const NKS_TagGroupNames* featuresGroup) = 0;
  // The NKS mode of a character, resolved in the group "Character" (null: nothing added).
  virtual void addCharacterMode(std::string_view character, std::string_view mode,
                                const NKS_TagGroupNames* characterGroup) = 0;
  // The NKS mode of a (category, sub-category).
  virtual void addCategoryMode(std::string_view category, std::string_view subCategory,
                               std::string_view mode, const NKS_TagNames& taxonomy) = 0;
  // A type and a mode every exported preset starts with, kept without any check.
  virtual void addDefaultType(std::string_view type, std::string_view subType) = 0;
  virtual void addDefaultMode(std::string_view mode) = 0;
};

class NKS_DefaultMapping final : public NKS_Mapping {
 public:
  using TypeMap = std::map<NKS_NamePair, std::vector<NKS_NamePair>>;
  using ModeMap = std::map<std::string, std::vector<std::string>>;
  using PairModeMap = std::map<NKS_NamePair, std::vector<std::string>>;

  // A new mapping holds no rules.
  NKS_DefaultMapping() = default;

  std::vector<NKS_NamePair> typesForCategory(const NKS_NamePair& category,
                                             const std::vector<std::string>& features,
                                             const std::vector<std::string>& characters,
                                             const NKS_TagNames& taxonomy) const override;
  std::vector<std::string> modesForCategory(const NKS_NamePair& category,
                                            const std::vector<std::string>& features,
                                            const std::vector<std::string>& characters,
                                            const NKS_TagNames& taxonomy) const override;
  std::vector<std::string> modesForFeature(std::string_view feature,
                                           const std::vector<NKS_NamePair>& categories,
                                           const std::vector<std::string>& characters,
                                           const NKS_TagNames& taxonomy) const override;
  std::vector<std::string> modesForCharacter(std::string_view character,
                                             const std::vector<NKS_NamePair>& categories,
                                             const std::vector<std::string>& characters,
                                             const NKS_TagNames& taxonomy) const override;
  std::vector<NKS_NamePair> defaultTypes() const override { return mDefaultTypes; }
  std::vector<std::string> defaultModes() const override { return mDefaultModes; }

  void addCategoryType(int mapType, std::string_view category, std::string_view subCategory,
                       std::string_view type, std::string_view subType,
                       const NKS_TagNames& taxonomy) override;
  void addFeatureMode(std::string_view feature, std::string_view mode,
                      const NKS_TagGroupNames* featuresGroup) override;
  void addCharacterMode(std::string_view character, std::string_view mode,
                        const NKS_TagGroupNames* characterGroup) override;
  void addCategoryMode(std::string_view category, std::string_view subCategory,
                       std::string_view mode, const NKS_TagNames& taxonomy) override;
  void addDefaultType(std::string_view type, std::string_view subType) override;
  void addDefaultMode(std::string_view mode) override;

  // The rules, keyed by the own names; lists keep the order the rules came in, duplicates
  // included. categoryTypes of an unknown map type is empty.
  const TypeMap& categoryTypes(int mapType) const;
  const ModeMap& featureModes() const { return mFeatureModes; }
  const ModeMap& characterModes() const { return mCharacterModes; }
  const PairModeMap& categoryModes() const { return mCategoryModes; }

 private:
  TypeMap mCategoryTypes;
  TypeMap mMonoCategoryTypes;
  TypeMap mPolyCategoryTypes;
  ModeMap mFeatureModes;
  ModeMap mCharacterModes;
  PairModeMap mCategoryModes;
  std::vector<NKS_NamePair> mDefaultTypes;
  std::vector<std::string> mDefaultModes;
};
