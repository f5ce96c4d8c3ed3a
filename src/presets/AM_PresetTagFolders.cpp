// The tag folders, "[no Tags]" and "Duplicate Names": what they count and list. The statements
// carry no text from a preset or the user; tag IDs are integers and the directory filter is
// written by makePathGlobFilter, which escapes the tree path.
#include <algorithm>
#include <functional>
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

using ListReader = std::function<AM_Presets::PresetList(AM_Presets::Database::Impl&)>;

std::vector<PresetListItem> listOf(PresetFolder& folder, const ListReader& read) {
  AM_Presets::Database* library = usableLibraryOf(folder);
  if (!library) return {};
  AM_Presets::PresetList records;
  try {
    records = read(library->impl());
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return {};
  }
  orderPresetRecords(records);
  return makePresetListItems(std::move(records), &folder, {});
}

std::vector<PresetListItem> listOf(PresetFolder& folder, const std::string& sql) {
  return listOf(folder, [&sql](AM_Presets::Database::Impl& library) {
    return library.queryPresetList(sql, nullptr);
  });
}

// A set of presets that holds a large share of the library is read in one pass over the presets
// and their tags side by side: the statement's look-ups per preset (its mark, the junk and the
// tag rules) made the list of tens of thousands slow. A smaller set keeps the statement, whose
// indexes find it without reading the rest.
constexpr int kLargeShare = 5;  // a fifth of the library
constexpr std::int64_t kFirstCategoryTagID = 20000;

std::vector<PresetListItem> listTagSet(PresetFolder& folder, const PresetFolderQuery& query,
                                       std::optional<std::int64_t> tagID,
                                       const AM_Presets::Database::Impl::TagSetTest& passes,
                                       const std::string& sql) {
  return listOf(folder, [&](AM_Presets::Database::Impl& library) {
    if (library.holdsShareOfLibrary(query.directoryFilter, tagID, kLargeShare))
      return library.listPresetsByTags(passes, query.directoryFilter);
    return library.queryPresetList(sql, nullptr);
  });
}

bool isJunk(const std::vector<std::int64_t>& tags) {
  return std::find(tags.begin(), tags.end(), std::int64_t(0)) != tags.end();
}

}  // namespace

// ---- PresetTagFolder

std::uint64_t PresetTagFolder::presetCount(const PresetFolderQuery& query) const {
  return countOf(*this, makePresetCountQuery(mTagID, query.showJunk, query.directoryFilter));
}

std::vector<PresetListItem> PresetTagFolder::presets(const PresetFolderQuery& query) {
  const auto passes = [tagID = mTagID, showJunk = query.showJunk](const auto& tags) {
    return std::find(tags.begin(), tags.end(), tagID) != tags.end() && (showJunk || !isJunk(tags));
  };
  return listTagSet(*this, query, mTagID, passes,
                    makePresetListQuery(mTagID, query.showJunk, query.directoryFilter));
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
  const auto passes = [showJunk = query.showJunk](const auto& tags) {
    return std::none_of(tags.begin(), tags.end(),
                        [](std::int64_t tag) { return tag >= kFirstCategoryTagID; }) &&
           (showJunk || !isJunk(tags));
  };
  return listTagSet(*this, query, std::nullopt, passes,
                    makeFilteredPresetListQuery(kUntaggedCondition, query.showJunk,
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

std::string makeDuplicateNamesCountScanQuery(const std::filesystem::path& folder) {
  // The same count in one pass over the name index, which holds the path: each name's group
  // counts its presets and those within the folder, without a sort of the folder's names or a
  // look-up per name.
  return "SELECT COALESCE(SUM(n), 0) FROM (SELECT COUNT(*) AS n FROM presets p GROUP BY p.name "
         "HAVING SUM(" +
         makePathGlobFilter(folder, "p.path") + ") > 1);";
}

std::uint64_t PresetDoubleNameFolder::presetCount(const PresetFolderQuery& query) const {
  const std::optional<std::filesystem::path>& folder = query.directoryFilter;
  AM_Presets::Database* library = usableLibraryOf(*this);
  if (!folder || !library) return countOf(*this, makeDuplicateNamesCountQuery(folder));
  try {
    // The pass reads the whole library: worth it for a folder that holds a large share of it.
    if (library->impl().holdsShareOfLibrary(folder, std::nullopt, kLargeShare))
      return countOf(*this, makeDuplicateNamesCountScanQuery(*folder));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return 0;
  }
  return countOf(*this, makeDuplicateNamesCountQuery(folder));
}

std::vector<PresetListItem> PresetDoubleNameFolder::presets(const PresetFolderQuery& query) {
  return listOf(*this, makeDuplicateNamesQuery(query.directoryFilter));
}

void PresetDoubleNameFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  invalidateCount();
}
