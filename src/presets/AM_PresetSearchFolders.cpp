// The search lists of the folder tree and their searches: a search-item folder per search, its
// caption, and the presets the search finds.
#include <string>

#include "AM_DebugLog.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_SearchList.h"

void PresetSearchFolder::rebuildChildren() {
  removeAllChildren();
  if (!mList) return;
  // The list's order: the history newest first, the saved searches by name.
  for (const std::shared_ptr<AM_Presets::SearchItem>& search : mList->items())
    if (search) addChild(std::make_unique<PresetSearchItemFolder>(search));
}

PresetSearchItemFolder::PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> search)
    : PresetFolderWithCountInName(std::to_string(search->ID)),
      mSearch(std::move(search)),
      mCaption(mSearch->name) {
  draggable = false;
}

std::string PresetSearchItemFolder::baseName() const {
  return mCaption.empty() ? std::string("all presets") : mCaption;
}

void PresetSearchItemFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  refresh();
}

void PresetSearchItemFolder::refresh() {
  if (mSearch->name.empty()) {
    mCaption.clear();
    if (AM_Presets::Database* library = usableLibraryOf(*this);
        library && library->impl().taxonomyLoaded())
      mCaption = mSearch->query.displayString(library->impl().taxonomy(), 1);
  }
  invalidateCount();
}

std::uint64_t PresetSearchItemFolder::presetCount(const PresetFolderQuery& query) const {
  AM_Presets::Database* library = usableLibraryOf(*this);
  if (!library || !library->impl().taxonomyLoaded()) return 0;
  const std::int32_t count = library->impl().countSearch(mSearch->query, std::nullopt,
                                                         query.directoryFilter, query.showJunk);
  return count > 0 ? std::uint64_t(count) : 0;
}

std::vector<PresetListItem> PresetSearchItemFolder::presets(const PresetFolderQuery& query) {
  AM_Presets::Database* library = usableLibraryOf(*this);
  if (!library || !library->impl().taxonomyLoaded()) return {};
  AM_Presets::PresetList records = library->impl().listSearch(
      mSearch->query, std::nullopt, query.directoryFilter, query.showJunk);
  orderPresetRecords(records);
  return makePresetListItems(std::move(records), this, {});
}
