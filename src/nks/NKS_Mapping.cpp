#include "NKS_Mapping.h"

namespace {

// The resolved (category, sub-category) key of a rule, or false when it does not resolve.
bool resolvedPair(std::string_view category, std::string_view subCategory,
                  const NKS_TagNames& taxonomy, NKS_NamePair& key) {
  key = {std::string(category), std::string(subCategory)};
  return nksResolveCategory(key.first, key.second, taxonomy);
}

void addMode(NKS_DefaultMapping::ModeMap& map, std::string_view name, std::string_view mode,
             const NKS_TagGroupNames* group) {
  std::string resolved(name);
  if (nksResolveTag(resolved, group)) map[resolved].emplace_back(mode);
}

}  // namespace

bool nksResolveTag(std::string& name, const NKS_TagGroupNames* group) {
  return group != nullptr && group->resolveTag(name);
}

bool nksResolveCategory(std::string& category, std::string& subCategory,
                        const NKS_TagNames& taxonomy) {
  const NKS_TagGroupNames* group = taxonomy.resolveGroup(category);
  return group != nullptr && nksResolveTag(subCategory, group);
}

void NKS_DefaultMapping::addCategoryType(int mapType, std::string_view category,
                                         std::string_view subCategory, std::string_view type,
                                         std::string_view subType, const NKS_TagNames& taxonomy) {
  TypeMap* map = mapType == kCategoryTypes       ? &mCategoryTypes
                 : mapType == kMonoCategoryTypes ? &mMonoCategoryTypes
                 : mapType == kPolyCategoryTypes ? &mPolyCategoryTypes
                                                 : nullptr;
  NKS_NamePair key;
  if (map == nullptr || !resolvedPair(category, subCategory, taxonomy, key)) return;
  (*map)[key].emplace_back(std::string(type), std::string(subType));
}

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

void NKS_DefaultMapping::addDefaultType(std::string_view type, std::string_view subType) {
  mDefaultTypes.emplace_back(std::string(type), std::string(subType));
}

void NKS_DefaultMapping::addDefaultMode(std::string_view mode) { mDefaultModes.emplace_back(mode); }

const NKS_DefaultMapping::TypeMap& NKS_DefaultMapping::categoryTypes(int mapType) const {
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
