// The read side of a preset library: preset IDs of files, list entries, meta data, tags and
// marks, the browser's list queries, and the mapping between database folders and file-system
// folders through the library roots.
//
// Values always reach SQL as bound parameters; only column names of the fixed field table and
// statements built by the program are spliced into SQL texts.
#include <algorithm>
#include <unordered_map>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetVocabulary.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

void logQueryError(const std::exception& e) { AM_STD::debugPrintf("sqlite error:%s\n", e.what()); }

// Releases a statement holder when the scope is left, also by an exception.
struct HolderUse {
  StatementHolder& holder;
  explicit HolderUse(StatementHolder& used) : holder(used) { holder.reset(); }
  ~HolderUse() { holder.release(); }
  AM_Sqlite::Statement& operator*() { return *holder.statement; }
};

void bindTexts(AM_Sqlite::Statement& statement, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) statement.bindText(int(i) + 1, values[i]);
}

// The range of favourite and junk marks: the IDs of the first and the last tag of the group
// "Favourites".
std::optional<std::pair<std::int64_t, std::int64_t>> markRange(
    const AM_Tags::Description& taxonomy) {
  const AM_Tags::TagGroup* favourites =
      taxonomy.findGroup(AM_PresetVocabulary::kFavourites, AM_Tags::compareExact);
  if (!favourites || favourites->tags.empty()) return std::nullopt;
  return std::make_pair(favourites->tags.front().tagID, favourites->tags.back().tagID);
}

}  // namespace

// ---- Preset IDs

std::vector<std::int64_t> Database::Impl::findPresetIDs(const std::string& name,
                                                        const fs::path& file) {
  std::vector<std::int64_t> ids;
  try {
    AM_Sqlite::Statement query(mConnection,
                               "SELECT presetID FROM main.presets WHERE name=? AND format=?;");
    query.bindText(1, name);
    query.bindInt64(2, formatOfFile(file));
    while (query.next()) ids.push_back(query.getInt64(0));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
  }
  return ids;
}

std::optional<std::int64_t> Database::Impl::findPresetID(const std::string& name,
                                                         const std::string& extension,
                                                         const fs::path& databaseFolder) {
  return findPresetIDOn(mConnection, name, extension, databaseFolder);
}

std::optional<std::int64_t> Database::Impl::findPresetIDOn(const AM_Sqlite::Database& connection,
                                                           const std::string& name,
                                                           const std::string& extension,
                                                           const fs::path& databaseFolder) {
  try {
    AM_Sqlite::Statement query(
        connection,
        "SELECT presetID FROM main.presets WHERE name=? COLLATE NOCASE AND format=? AND path=?;");
    query.bindText(1, name);
    query.bindInt64(2, formatOfFile(widePath(extension)));
    query.bindText(3, narrowPath(databaseFolder));
    if (query.next()) return query.isNull(0) ? -1 : query.getInt64(0);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
  }
  return std::nullopt;
}

std::optional<std::int64_t> Database::Impl::presetIDForFile(const fs::path& file) {
  return presetIDForFileOn(mConnection, file);
}

std::optional<std::int64_t> Database::Impl::presetIDForFileOn(const AM_Sqlite::Database& connection,
                                                              const fs::path& file) {
  const fs::path folder = toDatabasePath(file.parent_path());
  if (folder.empty()) return std::nullopt;
  return findPresetIDOn(connection, narrowPath(file.stem()), narrowPath(file.extension()), folder);
}

// ---- Rows and columns

fs::path Database::Impl::presetPath(std::int64_t presetID) {
  try {
    AM_Sqlite::Statement query(mConnection, "SELECT path FROM main.presets WHERE presetID=?;");
    query.bindInt64(1, presetID);
    if (query.next()) return widePath(query.getString(0));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
  }
  return {};
}

std::string Database::Impl::getBank(int fieldCode, std::int64_t presetID) {
  const std::string sql = std::string("select ") + fieldColumnName(fieldCode) +
                          " FROM main.presets WHERE presetID = ?;";
  try {
    AM_Sqlite::Statement query(mConnection, sql.c_str());
    query.bindInt64(1, presetID);
    if (query.next()) return query.getString(0);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("ERROR: Database::Impl::getBank() query '%s' sqlite error:%s\n", sql,
                        e.what());
  }
  return {};
}

std::unique_ptr<PresetListItem::Data> Database::Impl::presetEntry(std::int64_t presetID) {
  HolderUse use(mListEntry);
  (*use).bindInt64(mListEntry.cursor++, presetID);
  if (!(*use).next()) return nullptr;
  auto data = std::make_unique<PresetListItem::Data>();
  mListEntry.cursor = 0;
  data->id = mListEntry.nextInt64();
  data->name = mListEntry.nextText();
  fs::path source = widePath(mListEntry.nextText());
  data->extension = extensionOfFormat(int(mListEntry.nextInt64()));
  data->mark = (*use).isNull(mListEntry.cursor) ? -1 : int(mListEntry.nextInt64());
  fs::path directory = toFileSystemPath(source);
  data->setPaths(std::move(source), std::move(directory));
  return data;
}

std::unique_ptr<PresetMetaData> Database::Impl::presetMetaData(std::int64_t presetID) {
  auto meta = std::make_unique<PresetMetaData>();
  {
    HolderUse use(mMetaFields);
    (*use).bindInt64(mMetaFields.cursor++, presetID);
    if ((*use).next()) {
      mMetaFields.cursor = 0;
      meta->author = mMetaFields.nextText();
      meta->description = mMetaFields.nextText();
      meta->usage = mMetaFields.nextText();
      meta->bank = mMetaFields.nextText();
    }
  }
  HolderUse use(mPresetTags);
  (*use).bindInt64(mPresetTags.cursor++, presetID);
  while ((*use).next()) {
    mPresetTags.cursor = 0;
    const std::int64_t tagID = mPresetTags.nextInt64();
    const AM_Tags::TagGroup* group = mTaxonomy->groupHoldingTag(tagID);
    if (!group || group->groupID == 0) continue;  // unknown, or a favourite mark
    meta->tags[group->groupID].push_back(tagID);
  }
  return meta;
}

bool Database::Impl::hasTag(std::int64_t presetID, std::int64_t tagID) {
  AM_Sqlite::Statement query(
      mConnection, "SELECT COUNT(presetID) FROM main.tagMap WHERE presetID=? AND tagID=?;");
  query.bindInt64(1, presetID);
  query.bindInt64(2, tagID);
  return query.next() && query.getInt64(0) > 0;
}

std::int64_t Database::Impl::countMetaTags(std::int64_t presetID) {
  try {
    AM_Sqlite::Statement query(
        mConnection, "SELECT COUNT(tagID) FROM main.tagMap WHERE presetID=? AND tagID >= 10000;");
    query.bindInt64(1, presetID);
    if (query.next()) return query.getInt64(0);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
  }
  return 0;
}

std::optional<std::int32_t> Database::Impl::tagsInRange(std::int64_t presetID) {
  const auto range = markRange(*mTaxonomy);
  if (!range) return std::nullopt;
  try {
    AM_Sqlite::Statement query(
        mConnection,
        "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
    query.bindInt64(1, presetID);
    query.bindInt64(2, range->first);
    query.bindInt64(3, range->second);
    if (query.next()) return std::int32_t(query.getInt64(0));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
  }
  return std::nullopt;
}

// ---- Preset lists and generic queries

PresetList Database::Impl::queryPresetList(const std::string& sql, const PresetOrder& order) {
  return queryPresetListBound(sql, {}, order);
}

PresetList Database::Impl::queryPresetListBound(const std::string& sql,
                                                const std::vector<std::string>& values,
                                                const PresetOrder& order) {
  AM_Sqlite::Statement query(mConnection, sql.c_str());
  bindTexts(query, values);
  PresetList list;
  // A list holds many presets per folder: each folder's paths are converted once and shared by
  // its records. The rows mostly come folder by folder, so the last folder is looked at first.
  std::unordered_map<std::string, std::shared_ptr<const PresetListItem::Location>> folders;
  std::string lastFolder;
  std::shared_ptr<const PresetListItem::Location> lastLocation;
  while (query.next()) {
    auto data = std::make_unique<PresetListItem::Data>();
    data->id = query.getInt64(0);
    data->name = query.getString(1);
    const std::string_view folder = query.getText(2);
    if (!lastLocation || folder != lastFolder) {
      lastFolder.assign(folder);
      auto [at, added] = folders.try_emplace(lastFolder);
      if (added) {
        fs::path source = widePath(lastFolder);
        fs::path directory = toFileSystemPath(source);
        at->second = std::make_shared<const PresetListItem::Location>(
            PresetListItem::Location{std::move(source), std::move(directory)});
      }
      lastLocation = at->second;
    }
    data->location = lastLocation;
    data->extension = extensionOfFormat(int(query.getInt64(3)));
    data->mark = query.isNull(4) ? -1 : int(query.getInt64(4));
    list.push_back(std::move(data));
  }
  if (order)
    std::sort(list.begin(), list.end(),
              [&order](const auto& first, const auto& second) { return order(*first, *second); });
  return list;
}

std::int32_t Database::Impl::queryIntBound(const std::string& sql,
                                           const std::vector<std::string>& values) {
  AM_Sqlite::Statement query(mConnection, sql.c_str());
  bindTexts(query, values);
  return query.next() ? std::int32_t(query.getInt64(0)) : 0;
}

std::int32_t Database::Impl::countSearch(const SearchQuery& query,
                                         std::optional<std::int64_t> folderTag,
                                         const std::optional<fs::path>& folderFilter,
                                         bool showJunk) {
  if (refusedSearch(query)) return 0;
  try {
    const BoundSql sql = query.countSql(*mTaxonomy, folderTag, folderFilter, showJunk,
                                        searchPathAccess(query, folderFilter));
    return queryIntBound(sql.text, sql.values);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
    return 0;
  }
}

PresetList Database::Impl::listSearch(const SearchQuery& query,
                                      std::optional<std::int64_t> folderTag,
                                      const std::optional<fs::path>& folderFilter, bool showJunk) {
  return countAndListSearch(query, folderTag, folderFilter, showJunk).list;
}

PathAccess Database::Impl::searchPathAccess(const SearchQuery& query,
                                            const std::optional<fs::path>& folderFilter) {
  std::vector<fs::path> folders;
  if (folderFilter) folders.push_back(*folderFilter);
  if (!query.searchPath.empty()) folders.push_back(widePath(query.searchPath));
  if (folders.empty()) return PathAccess::index;
  // Measured on 50,000 presets: the index form costs about 1.4 us per preset of the folder, the
  // scan about 8 ms plus the tests of the folder's rows; they meet near a fifth of the library.
  // A small folder among the two keeps the index form.
  const std::int32_t share = queryIntBound("SELECT COUNT(*) FROM main.presets;", {}) / 5;
  for (const fs::path& folder : folders) {
    std::vector<std::string> values;
    const std::string condition = boundFolderFilter(folder, "path", values);
    const std::int32_t inFolder =
        queryIntBound("SELECT COUNT(*) FROM (SELECT 1 FROM main.presets WHERE " + condition +
                          " LIMIT " + std::to_string(share + 1) + ");",
                      values);
    if (inFolder <= share) return PathAccess::index;
  }
  return PathAccess::scan;
}

std::optional<std::string> Database::Impl::refusedSearch(const SearchQuery& query) {
  std::optional<std::string> refusal = query.refusal();
  if (refusal) AM_STD::debugPrintf("search refused: %s", *refusal);
  return refusal;
}

Database::Impl::SearchResult Database::Impl::countAndListSearch(
    const SearchQuery& query, std::optional<std::int64_t> folderTag,
    const std::optional<fs::path>& folderFilter, bool showJunk) {
  SearchResult result;
  if ((result.error = refusedSearch(query))) return result;
  try {
    const BoundSql sql = query.listSql(*mTaxonomy, folderTag, folderFilter, showJunk,
                                       searchPathAccess(query, folderFilter));
    result.list = queryPresetListBound(sql.text, sql.values, nullptr);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
    result.error = std::string("The search failed: ") + e.what();
    return result;
  }
  // A preset with more than one mark has a row for each; rows of one preset need not be
  // adjacent when names repeat.
  std::vector<std::int64_t> ids;
  ids.reserve(result.list.size());
  for (const auto& entry : result.list) ids.push_back(entry->id);
  std::sort(ids.begin(), ids.end());
  result.count = std::int32_t(std::unique(ids.begin(), ids.end()) - ids.begin());
  return result;
}

std::vector<std::string> Database::Impl::queryStrings(const std::string& sql) {
  std::vector<std::string> strings;
  try {
    AM_Sqlite::Statement query(mConnection, sql.c_str());
    while (query.next()) strings.push_back(query.getString(0));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logQueryError(e);
  }
  return strings;
}

// ---- Folder paths

fs::path Database::Impl::toDatabasePath(const fs::path& fileSystemFolder) const {
  for (const LibraryRoot& root : mRoots)
    if (const auto rest = fileSystemPathBelow(root.fileSystemPath, fileSystemFolder))
      return appendToDatabasePath(root.databasePath, *rest);
  return {};
}

fs::path Database::Impl::toFileSystemPath(const fs::path& databaseFolder) const {
  for (const LibraryRoot& root : mRoots)
    if (const auto rest = databasePathBelow(root.databasePath, databaseFolder))
      return appendToFileSystemPath(root.fileSystemPath, *rest);
  return {};
}

fs::path Database::Impl::fileSystemRootOf(const fs::path& databasePath) const {
  for (const LibraryRoot& root : mRoots)
    if (databasePathBelow(root.databasePath, databasePath)) return root.fileSystemPath;
  return databasePath;
}

fs::path Database::Impl::databaseRootOf(const fs::path& databasePath) const {
  for (const LibraryRoot& root : mRoots)
    if (databasePathBelow(root.databasePath, databasePath)) return root.databasePath;
  return databasePath;
}

}  // namespace AM_Presets

// ---- Lookups in the tags tables

std::optional<std::int64_t> findTagGroupID(const AM_Sqlite::Database& connection,
                                           const AM_Tags::Description* taxonomy,
                                           std::string_view name,
                                           std::optional<std::int64_t> parentID) {
  return AM_Presets::TagLookup(connection).groupID(taxonomy, name, parentID);
}

std::optional<std::int64_t> findTagID(const AM_Sqlite::Database& connection, std::string_view name,
                                      std::int64_t tagGroupID) {
  return AM_Presets::TagLookup(connection).tagID(name, tagGroupID);
}

void countAndLog(const char* indent, const char* label, const char* sql,
                 const AM_Sqlite::Database& connection) {
  try {
    AM_STD::debugPrintf("%s%s:%d", indent, label, int(AM_Sqlite::queryInt64(connection, sql)));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("counting %s failed with error:%s.", label, e.what());
  }
}
