/*
 * Stores rules that lead from the product's tags to NKS types and modes, and answers queries from
 * them. Adding a rule and asking for one pass the name through the same resolve functions, so an
 * alternative name and the own name meet at one map key. This holds only while both sides see the
 * same taxonomy, because keys are not resolved again later. The default types and modes stay
 * outside this path: they have no key, and the category, feature and character queries do not mix
 * them in.
 */
#include "NKS_Mapping.h"

#include <algorithm>

namespace {

// The resolved (category, sub-category) key of a rule, or false when it does not resolve.
bool resolvedPair(std::string_view category, std::string_view subCategory,
                  const NKS_TagNames& taxonomy, NKS_NamePair& key) {
  // Resolving rewrites its arguments, so it works on copies here. After a failure the key may be
  // half resolved and must not be used.
  key = {std::string(category), std::string(subCategory)};
  return nksResolveCategory(key.first, key.second, taxonomy);
}

template <class Map>
typename Map::mapped_type listOf(const Map& map, const typename Map::key_type& key) {
  // Uses find because operator[] would insert an empty list for an unknown key and does not work
  // on a const map.
  const auto found = map.find(key);
  return found == map.end() ? typename Map::mapped_type() : found->second;
}

std::vector<std::string> modesOf(const NKS_DefaultMapping::ModeMap& map, std::string_view name,
                                 std::string_view groupName, const NKS_TagNames& taxonomy) {
  std::string resolved(name);
  // A taxonomy without the group gives a null group here, which fails to resolve and ends in an
  // empty list.
  if (!nksResolveTag(resolved, nksGroupNamed(groupName, taxonomy))) return {};
  return listOf(map, resolved);
}

void addMode(NKS_DefaultMapping::ModeMap& map, std::string_view name, std::string_view mode,
             const NKS_TagGroupNames* group) {
  std::string resolved(name);
  // Resolving comes before the map access, so a dropped rule leaves no empty entry behind.
  if (nksResolveTag(resolved, group)) map[resolved].emplace_back(mode);
}

}  // namespace

bool nksResolveTag(std::string& name, const NKS_TagGroupNames* group) {
  return group != nullptr && group->resolveTag(name);
}

const NKS_TagGroupNames* nksGroupNamed(std::string_view name, const NKS_TagNames& taxonomy) {
  // resolveGroup tries own names before alternative names, so the name comes back unchanged
  // exactly when a group has it as its own name.
  std::string resolved(name);
  const NKS_TagGroupNames* group = taxonomy.resolveGroup(resolved);
  // If "Features" is merely an alternative name of a group "Traits", resolved becomes "Traits",
  // differs from the name, and the result is null.
  return group && resolved == name ? group : nullptr;
}

bool nksResolveCategory(std::string& category, std::string& subCategory,
                        const NKS_TagNames& taxonomy) {
  // The group must be found first, since the sub-category is looked up only among that group's
  // tags.
  const NKS_TagGroupNames* group = taxonomy.resolveGroup(category);
  return group != nullptr && nksResolveTag(subCategory, group);
}

std::vector<NKS_NamePair> NKS_DefaultMapping::typesForCategory(
    const NKS_NamePair& category, const std::vector<std::string>& features,
    const std::vector<std::string>&, const NKS_TagNames& taxonomy) const {
  NKS_NamePair key;
  if (!resolvedPair(category.first, category.second, taxonomy, key)) return {};
  std::vector<NKS_NamePair> types = listOf(mCategoryTypes, key);
  // Only the own name of the tag counts in the preset's list, which is not resolved.
  std::string mono = "Mono";
  // The order matters: resolving turns mono into the tag's own name before find compares it. With
  // a tag "Monophonic" also known as "Mono", a preset listing "Monophonic" is mono. If the tag or
  // its group does not exist, the preset counts as poly.
  const bool isMono = nksResolveTag(mono, nksGroupNamed("Features", taxonomy)) &&
                      std::find(features.begin(), features.end(), mono) != features.end();
  const std::vector<NKS_NamePair> more =
      listOf(isMono ? mMonoCategoryTypes : mPolyCategoryTypes, key);
  // General types stay in front and duplicates are kept: one category type and two poly types give
  // three entries.
  types.insert(types.end(), more.begin(), more.end());
  return types;
}

std::vector<std::string> NKS_DefaultMapping::modesForCategory(const NKS_NamePair& category,
                                                              const std::vector<std::string>&,
                                                              const std::vector<std::string>&,
                                                              const NKS_TagNames& taxonomy) const {
  NKS_NamePair key;
  if (!resolvedPair(category.first, category.second, taxonomy, key)) return {};
  return listOf(mCategoryModes, key);
}

std::vector<std::string> NKS_DefaultMapping::modesForFeature(std::string_view feature,
                                                             const std::vector<NKS_NamePair>&,
                                                             const std::vector<std::string>&,
                                                             const NKS_TagNames& taxonomy) const {
  return modesOf(mFeatureModes, feature, "Features", taxonomy);
}

std::vector<std::string> NKS_DefaultMapping::modesForCharacter(std::string_view character,
                                                               const std::vector<NKS_NamePair>&,
                                                               const std::vector<std::string>&,
                                                               const NKS_TagNames& taxonomy) const {
  return modesOf(mCharacterModes, character, "Character", taxonomy);
}

void NKS_DefaultMapping::addCategoryType(int mapType, std::string_view category,
                                         std::string_view subCategory, std::string_view type,
                                         std::string_view subType, const NKS_TagNames& taxonomy) {
  TypeMap* map = mapType == kCategoryTypes       ? &mCategoryTypes
                 : mapType == kMonoCategoryTypes ? &mMonoCategoryTypes
                 : mapType == kPolyCategoryTypes ? &mPolyCategoryTypes
                                                 : nullptr;
  NKS_NamePair key;
  // Both tests come before operator[], so an unknown map type or unresolved name changes nothing.
  if (map == nullptr || !resolvedPair(category, subCategory, taxonomy, key)) return;
  (*map)[key].emplace_back(std::string(type), std::string(subType));
}

// The group should be the one that modesForFeature finds under "Features"; a rule keyed by another
// group's tag names might never be matched.
void NKS_DefaultMapping::addFeatureMode(std::string_view feature, std::string_view mode,
                                        const NKS_TagGroupNames* featuresGroup) {
  addMode(mFeatureModes, feature, mode, featuresGroup);
}

void NKS_DefaultMapping::addCharacterMode(std::string_view character, std::string_view mode,
                                          const NKS_TagGroupNames* characterGroup) {
  addMode(mCharacterModes, character, mode, characterGroup);
}

void NKS_DefaultMapping::addCategoryMode(std::string_view category, std::string_view subCategory,
                                         std::string_view mode, const NKS_TagNames& taxonomy) {
  NKS_NamePair key;
  if (resolvedPair(category, subCategory, taxonomy, key)) mCategoryModes[key].emplace_back(mode);
}

// Callers get these through defaultTypes and must combine them with the category types themselves,
// as typesForCategory leaves them out.
void NKS_DefaultMapping::addDefaultType(std::string_view type, std::string_view subType) {
  mDefaultTypes.emplace_back(std::string(type), std::string(subType));
}

void NKS_DefaultMapping::addDefaultMode(std::string_view mode) { mDefaultModes.emplace_back(mode); }

const NKS_DefaultMapping::TypeMap& NKS_DefaultMapping::categoryTypes(int mapType) const {
  // Static because the function returns a reference, which must stay valid after the call even for
  // an unknown map type.
  static const TypeMap kNone;
  switch (mapType) {
    case kCategoryTypes:
      return mCategoryTypes;
    case kMonoCategoryTypes:
      return mMonoCategoryTypes;
    case kPolyCategoryTypes:
      return mPolyCategoryTypes;
    default:
      return kNone;
  }
}
