// The favourite marks of the folder tree: a folder per mark that counts and lists the presets
// carrying it, its icon and its "Remove All ... Marks" action. Drops and drags of these folders
// are the preset list's (the browser's favourites drops).
#include <string>

#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetManager.h"

std::string favouriteMarkIcon(int mark) {
  if (mark == 0) return "JunkIcon";
  if (mark == -1) return "FavIcon-None";
  if (mark >= 1 && mark <= 98) return "FavIcon-" + std::to_string(mark);
  return {};
}

std::string PresetFavouriteFolder::iconName() const { return favouriteMarkIcon(mMark); }

std::optional<std::string> PresetFavouriteFolder::deleteActionLabel() const {
  return "Remove All " + favouriteMarkName(mMark) + " Marks";
}

void PresetFavouriteFolder::performAction(const std::string& label) {
  if (label != *deleteActionLabel()) return;
  PresetListController* owner = ownerList();
  if (!owner) return;
  // Exactly what the folder lists now: the presets of the mark within the current directory.
  owner->markPresetPaths(presetPaths(owner->folderQuery()), -1);
}

std::optional<std::int64_t> PresetFavouriteFolder::markTag(
    const AM_Presets::Database& library) const {
  if (!library.impl().taxonomyLoaded()) return std::nullopt;
  // The first group holds the marks 0, 1, 2 ... in order.
  const auto& groups = library.impl().taxonomy().groups();
  if (groups.empty() || mMark < 0 || std::size_t(mMark) >= groups.front().tags.size())
    return std::nullopt;
  return groups.front().tags[std::size_t(mMark)].tagID;
}

std::uint64_t PresetFavouriteFolder::presetCount(const PresetFolderQuery& query) const {
  return countFromLibrary(*this, [&](AM_Presets::Database& library) {
    const std::optional<std::int64_t> tag = markTag(library);
    // Junk-marked presets count here whatever "ShowJunk" says: the mark is what is asked for.
    return tag ? library.impl().queryIntBound(
                     makePresetCountQuery(*tag, true, query.directoryFilter), {})
               : 0;
  });
}

std::vector<PresetListItem> PresetFavouriteFolder::presets(const PresetFolderQuery& query) {
  return listFromLibrary(*this, [&](AM_Presets::Database& library) {
    const std::optional<std::int64_t> tag = markTag(library);
    if (!tag) return AM_Presets::PresetList{};
    return library.impl().queryPresetList(makePresetListQuery(*tag, true, query.directoryFilter),
                                          nullptr);
  });
}
