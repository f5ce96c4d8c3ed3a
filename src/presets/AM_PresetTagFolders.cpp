// The tag folders, "[no Tags]" and "Duplicate Names": what they count and list. The statements
// carry no text from a preset or the user; tag IDs are integers and the directory filter is
// written by makePathGlobFilter, which escapes the tree path.
#include <string>

#include "AM_DebugLog.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"

namespace {

std::uint64_t countOf(const PresetFolder& folder, const std::string& sql) {
  AM_Presets::Database* library = usableLibraryOf(folder);
  if (!library) return 0;
  try {
    const std::int32_t count = library->impl().queryIntBound(sql, {});
    return count > 0 ? std::uint64_t(count) : 0;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // Another process holding the library too long: nothing to show this time.
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return 0;
  }
}

std::vector<PresetListItem> listOf(PresetFolder& folder, const std::string& sql) {
  AM_Presets::Database* library = usableLibraryOf(folder);
  if (!library) return {};
  AM_Presets::PresetList records;
  try {
    records = library->impl().queryPresetList(sql, nullptr);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return {};
  }
  orderPresetRecords(records);
  return makePresetListItems(std::move(records), &folder, {});
}

}  // namespace

// ---- PresetTagFolder

std::uint64_t PresetTagFolder::presetCount(const PresetFolderQuery& query) const {
  return countOf(*this, makePresetCountQuery(mTagID, query.showJunk, query.directoryFilter));
}

std::vector<PresetListItem> PresetTagFolder::presets(const PresetFolderQuery& query) {
  return listOf(*this, makePresetListQuery(mTagID, query.showJunk, query.directoryFilter));
}

void PresetTagFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  invalidateCount();
}

// ---- PresetUntaggedFolder

std::uint64_t PresetUntaggedFolder::presetCount(const PresetFolderQuery& query) const {
  return countOf(*this, makeFilteredPresetCountQuery(kUntaggedCondition, query.showJunk,
                                                     query.directoryFilter));
}

std::vector<PresetListItem> PresetUntaggedFolder::presets(const PresetFolderQuery& query) {
  return listOf(*this, makeFilteredPresetListQuery(kUntaggedCondition, query.showJunk,
                                                   query.directoryFilter));
}

void PresetUntaggedFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  invalidateCount();
}

// ---- PresetDoubleNameFolder

std::string makeDuplicateNamesCountQuery(const std::optional<std::filesystem::path>& folder) {
  // Over the whole library the presets of the repeated names are the sum of their groups: one
  // pass over the name index, where the membership test looked each name up again.
  if (!folder)
    return "SELECT COALESCE(SUM(n), 0) FROM (SELECT COUNT(*) AS n FROM presets GROUP BY name "
           "HAVING n > 1);";
  return "SELECT COUNT(p.presetID) FROM presets p WHERE p.name IN (SELECT p.name FROM presets p "
         "WHERE " +
         makePathGlobFilter(*folder, "p.path") + " GROUP BY p.name HAVING COUNT(*) > 1);";
}

std::uint64_t PresetDoubleNameFolder::presetCount(const PresetFolderQuery& query) const {
  return countOf(*this, makeDuplicateNamesCountQuery(query.directoryFilter));
}

std::vector<PresetListItem> PresetDoubleNameFolder::presets(const PresetFolderQuery& query) {
  return listOf(*this, makeDuplicateNamesQuery(query.directoryFilter));
}

void PresetDoubleNameFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  invalidateCount();
}
