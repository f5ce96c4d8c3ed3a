// The read side of a preset library: preset IDs of files, list entries, meta data, tags and
// marks, the browser's list queries, and the mapping between database folders and file-system
// folders through the library roots.
//
// Values always reach SQL as bound parameters; only column names of the fixed field table and
// statements built by the program are spliced into SQL texts.
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// The locations of a list's records: a list holds many presets per folder, so each folder's
// paths are converted once and shared by its records. Rows mostly come folder by folder, so the
// last folder is looked at first; the look-up takes the row's text as it is, and only the copy
// a record keeps touches the shared count.
class FolderLocations {
 public:
  using Location = std::shared_ptr<const PresetListItem::Location>;
  explicit FolderLocations(const Database::Impl& library) : mLibrary(library) {}
  const Location& of(std::string_view folder) {
    if (mLast && folder == mLastFolder) return *mLast;
    auto at = mFolders.find(folder);
    if (at == mFolders.end()) {
      fs::path source = widePath(folder);
      fs::path directory = mLibrary.toFileSystemPath(source);
      at = mFolders
               .emplace(std::string(folder),
                        std::make_shared<const PresetListItem::Location>(
                            PresetListItem::Location{std::move(source), std::move(directory)}))
               .first;
    }
    // Keys and values of the map keep their place while it grows.
    mLastFolder = at->first;
    mLast = &at->second;
    return *mLast;
  }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  const Database::Impl& mLibrary;
  std::unordered_map<std::string, Location, TextHash, std::equal_to<>> mFolders;
  std::string_view mLastFolder;
  const Location* mLast = nullptr;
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

// The lowest mark (a tag below kFirstMetaTagID) of each preset that has one. Marks are few: read
// once from the tag index rather than joined to every listed preset.
class LowestMarks {
 public:
  explicit LowestMarks(const AM_Sqlite::Database& connection) {
    AM_Sqlite::Statement query(connection, kMarkRowsSql.c_str());
    while (query.next()) mMarks.emplace_back(query.getInt64(0), query.getInt64(1));
    std::sort(mMarks.begin(), mMarks.end());
  }
  // Appends the preset's marks in ascending order.
  void appendMarksOf(std::int64_t presetID, std::vector<std::int64_t>& tags) const {
    for (auto at = firstOf(presetID); at != mMarks.end() && at->first == presetID; ++at)
      tags.push_back(at->second);
  }
  int of(std::int64_t presetID) const {
    const auto at = firstOf(presetID);
    return at != mMarks.end() && at->first == presetID ? int(at->second) : -1;
  }

 private:
  std::vector<std::pair<std::int64_t, std::int64_t>>::const_iterator firstOf(
      std::int64_t presetID) const {
    return std::lower_bound(mMarks.begin(), mMarks.end(),
                            std::pair(presetID, std::numeric_limits<std::int64_t>::min()));
  }
  static inline const std::string kMarkRowsSql =
      "SELECT presetID, tagID FROM main.tagMap WHERE tagID < " + std::to_string(kFirstMetaTagID) +
      ";";
  std::vector<std::pair<std::int64_t, std::int64_t>> mMarks;
};

// Walks the presets within the folder (the whole library without one) in presetID order, each
// with its tags in ascending order, judged by them before its texts are read: onPreset(id,
// tags, row, hold), the row's columns 1 to 3 being name, path and format. Both cursors already lie
// in presetID order (the tag index idpt, the table by its row ID) and are merged here; SQLite's
// merge of the two as one statement cost a third more. The folder test reads each row rather
// than the path index, whose order would have to be sorted again. With onlyTag (one of the
// tags above the marks) each preset is given its marks and that tag only: its rows come from
// the index idtp, also in presetID order, and the few marks from a list read first, so the
// rows of every other tag are never stepped over.
template <class OnPreset>
void forEachPresetWithTags(const AM_Sqlite::Database& connection,
                           std::optional<std::int64_t> onlyTag,
                           const std::optional<fs::path>& folder, OnPreset&& onPreset) {
  if (onlyTag && *onlyTag < kFirstMetaTagID) onlyTag.reset();  // a mark is among the marks
  std::optional<LowestMarks> marks;
  if (onlyTag) marks.emplace(connection);
  AM_Sqlite::Statement tagRows(
      connection, onlyTag
                      ? "SELECT presetID, tagID FROM main.tagMap WHERE tagID=? ORDER BY presetID;"
                      : "SELECT presetID, tagID FROM main.tagMap ORDER BY presetID, tagID;");
  if (onlyTag) tagRows.bindInt64(1, *onlyTag);
  std::string sql = "SELECT presetID, name, path, format FROM main.presets NOT INDEXED";
  std::vector<std::string> values;
  if (folder) sql += " WHERE " + boundFolderFilter(*folder, "path", values);
  AM_Sqlite::Statement presets(connection, (sql + " ORDER BY presetID;").c_str());
  bindTexts(presets, values);
  std::vector<std::int64_t> tags;
  const AM_Sqlite::ConnectionHold hold(connection);
  // Each value is read once per row: every column call takes the connection's mutex again.
  // (SQL NULL reads as 0, as getInt64 gives it.)
  std::int64_t tagOf = 0, tag = 0;
  bool moreTags = true;
  const auto nextTag = [&] {
    moreTags = tagRows.next();
    if (!moreTags) return;
    tagOf = sqlite3_column_int64(tagRows.get(), 0);
    tag = sqlite3_column_int64(tagRows.get(), 1);
  };
  nextTag();
  while (presets.next()) {
    const std::int64_t id = sqlite3_column_int64(presets.get(), 0);
    while (moreTags && tagOf < id) nextTag();
    tags.clear();
    if (marks) marks->appendMarksOf(id, tags);  // all below the tag
    while (moreTags && tagOf == id) {
      tags.push_back(tag);
      nextTag();
    }
    onPreset(id, std::as_const(tags), std::as_const(presets), hold);
  }
}

// The presets of one name during a pass over the name index: how many the library holds and,
// of those within the folder, what a list shows.
struct NameGroup {
  struct Member {
    std::int64_t id = 0;
    int format = 0;
    std::string path;
  };
  std::string name;
  int type = SQLITE_NULL;  // the name's storage class: a text and a blob never group together
  std::int64_t total = 0;
  std::size_t inFolder = 0;  // members[0, inFolder) hold this group's; the rest keep their space
  std::vector<Member> members;
};

// Calls onGroup for every name of the library with its presets, grouped as GROUP BY name groups
// them (storage class and bytes). ORDER BY name reads the name index idx, which holds format and
// path beside the name, in order: one pass without row look-ups or a sort. withPaths: members
// get their format and path (a count needs neither).
template <class OnGroup>
void forEachNameGroup(const AM_Sqlite::Database& connection, const std::optional<fs::path>& folder,
                      bool withPaths, OnGroup&& onGroup) {
  std::vector<std::string> values;
  const std::string within = folder ? boundFolderFilter(*folder, "path", values) : "1";
  const char* const columns =
      withPaths ? "SELECT presetID, name, format, path, " : "SELECT presetID, name, NULL, NULL, ";
  AM_Sqlite::Statement query(connection,
                             (columns + within + " FROM main.presets ORDER BY name;").c_str());
  bindTexts(query, values);
  NameGroup group;
  const AM_Sqlite::ConnectionHold hold(connection);
  sqlite3_stmt* row = query.get();
  while (query.next()) {
    // The type first: reading the text would convert the value. NULL reads as "".
    sqlite3_value* nameValue = query.heldValue(hold, 1);
    const int type = sqlite3_value_type(nameValue);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(nameValue));
    const std::string_view name(text ? text : "", std::size_t(sqlite3_value_bytes(nameValue)));
    if (group.total == 0 || type != group.type || name != group.name) {
      if (group.total > 0) onGroup(std::as_const(group));
      group.name.assign(name);
      group.type = type;
      group.total = 0;
      group.inFolder = 0;
    }
    ++group.total;
    if (sqlite3_column_int(row, 4) == 0) continue;
    if (group.inFolder == group.members.size()) group.members.emplace_back();
    NameGroup::Member& member = group.members[group.inFolder++];
    member.id = sqlite3_column_int64(row, 0);
    if (!withPaths) continue;
    member.format = sqlite3_column_int(row, 2);
    member.path.assign(query.heldText(hold, 3));
  }
  if (group.total > 0) onGroup(std::as_const(group));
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
  FolderLocations locations(*this);
  {
    const AM_Sqlite::ConnectionHold hold(mConnection);
    while (query.next()) {
      auto data = std::make_unique<PresetListItem::Data>();
      data->id = query.heldInt64(hold, 0);
      data->name = query.heldText(hold, 1);
      data->location = locations.of(query.heldText(hold, 2));
      data->extension = extensionOfFormat(int(query.heldInt64(hold, 3)));
      sqlite3_value* mark = query.heldValue(hold, 4);
      data->mark = sqlite3_value_type(mark) == SQLITE_NULL ? -1 : int(sqlite3_value_int64(mark));
      list.push_back(std::move(data));
    }
  }
  if (order)
    std::sort(list.begin(), list.end(),
              [&order](const auto& first, const auto& second) { return order(*first, *second); });
  return list;
}

PresetList Database::Impl::listPresetsByTags(const TagSetTest& passes,
                                             std::optional<std::int64_t> onlyTag,
                                             const std::optional<fs::path>& folder) {
  PresetList list;
  FolderLocations locations(*this);
  forEachPresetWithTags(
      mConnection, onlyTag, folder,
      [&](std::int64_t id, const std::vector<std::int64_t>& tags, const AM_Sqlite::Statement& row,
          const AM_Sqlite::ConnectionHold& hold) {
        if (!passes(tags)) return;
        auto data = std::make_unique<PresetListItem::Data>();
        data->id = id;
        data->name = row.heldText(hold, 1);
        data->location = locations.of(row.heldText(hold, 2));
        data->extension = extensionOfFormat(int(row.heldInt64(hold, 3)));
        if (!tags.empty() && tags.front() < kFirstMetaTagID) data->mark = int(tags.front());
        list.push_back(std::move(data));
      });
  return list;
}

std::int32_t Database::Impl::countPresetsByTags(const TagSetTest& passes,
                                                const std::optional<fs::path>& folder) {
  std::int32_t count = 0;
  forEachPresetWithTags(
      mConnection, std::nullopt, folder,
      [&](std::int64_t, const std::vector<std::int64_t>& tags, const AM_Sqlite::Statement&,
          const AM_Sqlite::ConnectionHold&) { count += passes(tags) ? 1 : 0; });
  return count;
}

std::int32_t Database::Impl::countDuplicateNames(const std::optional<fs::path>& folder) {
  std::int64_t count = 0;
  forEachNameGroup(mConnection, folder, false, [&count](const NameGroup& group) {
    if (group.inFolder > 1) count += group.total;
  });
  return std::int32_t(count);
}

PresetList Database::Impl::listDuplicateNames(const std::optional<fs::path>& folder) {
  const LowestMarks marks(mConnection);
  PresetList list;
  FolderLocations locations(*this);
  forEachNameGroup(mConnection, folder, true, [&](const NameGroup& group) {
    if (group.total < 2) return;
    for (std::size_t i = 0; i < group.inFolder; ++i) {
      const NameGroup::Member& member = group.members[i];
      auto data = std::make_unique<PresetListItem::Data>();
      data->id = member.id;
      data->name = group.name;
      data->location = locations.of(member.path);
      data->extension = extensionOfFormat(member.format);
      data->mark = marks.of(member.id);
      list.push_back(std::move(data));
    }
  });
  return list;
}

bool Database::Impl::holdsShareOfLibrary(const std::optional<fs::path>& folder,
                                         std::optional<std::int64_t> tagID, int fraction) {
  // Index-only counts, each stopped once it passes the share.
  const std::int32_t share = queryIntBound("SELECT COUNT(*) FROM main.presets;", {}) / fraction;
  const auto reaches = [&](const std::string& rows, const std::vector<std::string>& values) {
    return queryIntBound("SELECT COUNT(*) FROM (" + rows + " LIMIT " + std::to_string(share) + ");",
                         values) >= share;
  };
  if (tagID && !reaches("SELECT 1 FROM main.tagMap WHERE tagID=" + std::to_string(*tagID), {}))
    return false;
  if (!folder) return true;
  std::vector<std::string> values;
  const std::string condition = boundFolderFilter(*folder, "path", values);
  return reaches("SELECT 1 FROM main.presets WHERE " + condition, values);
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
