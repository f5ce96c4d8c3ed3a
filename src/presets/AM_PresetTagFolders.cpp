// The tag folders, "[no Tags]" and "Duplicate Names": what they count and list. The statements
// carry no text from a preset or the user; tag IDs are integers and the directory filter is
// written by makePathGlobFilter, which escapes the tree path.
#include <algorithm>
#include <functional>
#include <string>

#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"

namespace {

// A set of presets that holds a large share of the library is read in one pass over the presets
// and their tags side by side: the statement's look-ups per preset (its mark, the junk and the
// tag rules) made the list of tens of thousands slow. A smaller set keeps the statement, whose
// indexes find it without reading the rest. Of the counts only "[no Tags]"'s gains by the pass
// (its statement gathers every preset's category tags first); a tag folder's count reads its
// tag's presets from the index faster than the pass reads them all.
constexpr int kLargeShare = 5;  // a fifth of the library
constexpr std::int64_t kFirstCategoryTagID = 20000;

std::vector<PresetListItem> listTagSet(PresetFolder& folder, const PresetFolderQuery& query,
                                       std::optional<std::int64_t> tagID,
                                       const AM_Presets::Database::Impl::TagSetTest& passes,
                                       const std::string& sql) {
  return listFromLibrary(folder, [&](AM_Presets::Database& library) {
    AM_Presets::Database::Impl& impl = library.impl();
    if (impl.holdsShareOfLibrary(query.directoryFilter, tagID, kLargeShare))
      return impl.listPresetsByTags(passes, tagID, query.directoryFilter);
    return impl.queryPresetList(sql, nullptr);
  });
}

bool isJunk(const std::vector<std::int64_t>& tags) {
  return std::find(tags.begin(), tags.end(), std::int64_t(0)) != tags.end();
}

// What the tag folder's statements and "[no Tags]"'s statements keep, as tests of a preset's
// tags.
AM_Presets::Database::Impl::TagSetTest carriesTag(std::int64_t tagID, bool showJunk) {
  return [tagID, showJunk](const std::vector<std::int64_t>& tags) {
    return std::find(tags.begin(), tags.end(), tagID) != tags.end() && (showJunk || !isJunk(tags));
  };
}

AM_Presets::Database::Impl::TagSetTest lacksCategoryTags(bool showJunk) {
  return [showJunk](const std::vector<std::int64_t>& tags) {
    return std::none_of(tags.begin(), tags.end(),
                        [](std::int64_t tag) { return tag >= kFirstCategoryTagID; }) &&
           (showJunk || !isJunk(tags));
  };
}

}  // namespace

// ---- PresetTagFolder

std::uint64_t PresetTagFolder::presetCount(const PresetFolderQuery& query) const {
  const std::string sql = makePresetCountQuery(mTagID, query.showJunk, query.directoryFilter);
  return countFromLibrary(*this, [&sql](AM_Presets::Database& library) {
    return library.impl().queryIntBound(sql, {});
  });
}

std::vector<PresetListItem> PresetTagFolder::presets(const PresetFolderQuery& query) {
  return listTagSet(*this, query, mTagID, carriesTag(mTagID, query.showJunk),
                    makePresetListQuery(mTagID, query.showJunk, query.directoryFilter));
}

// ---- PresetUntaggedFolder

std::uint64_t PresetUntaggedFolder::presetCount(const PresetFolderQuery& query) const {
  const std::string sql =
      makeFilteredPresetCountQuery(kUntaggedCondition, query.showJunk, query.directoryFilter);
  return countFromLibrary(*this, [&](AM_Presets::Database& database) {
    AM_Presets::Database::Impl& library = database.impl();
    return library.holdsShareOfLibrary(query.directoryFilter, std::nullopt, kLargeShare)
               ? library.countPresetsByTags(lacksCategoryTags(query.showJunk),
                                            query.directoryFilter)
               : library.queryIntBound(sql, {});
  });
}

std::vector<PresetListItem> PresetUntaggedFolder::presets(const PresetFolderQuery& query) {
  return listTagSet(
      *this, query, std::nullopt, lacksCategoryTags(query.showJunk),
      makeFilteredPresetListQuery(kUntaggedCondition, query.showJunk, query.directoryFilter));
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
  const std::optional<std::filesystem::path>& folder = query.directoryFilter;
  // The pass reads the whole name index: worth it for the library or a folder that holds a
  // large share of it; a small folder's statement reads only the folder's names.
  return countFromLibrary(*this, [&folder](AM_Presets::Database& database) {
    AM_Presets::Database::Impl& library = database.impl();
    return library.holdsShareOfLibrary(folder, std::nullopt, kLargeShare)
               ? library.countDuplicateNames(folder)
               : library.queryIntBound(makeDuplicateNamesCountQuery(folder), {});
  });
}

std::vector<PresetListItem> PresetDoubleNameFolder::presets(const PresetFolderQuery& query) {
  // The statement's repeated names come from a pass over the whole name index whatever the
  // folder: the one pass that also picks the folder's presets is never slower, and spares a
  // look-up per name and the mark join per preset.
  return listFromLibrary(*this, [&query](AM_Presets::Database& library) {
    return library.impl().listDuplicateNames(query.directoryFilter);
  });
}

void PresetDoubleNameFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  invalidateCount();
}
