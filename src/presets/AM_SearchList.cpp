// The search history and the saved searches: each list and its table.
#include "AM_SearchList.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_EditorServices.h"
#include "AM_FilesystemSupport.h"
#include "AM_PresetDatabaseImpl.h"

namespace AM_Presets {

namespace {

// Empty text is stored as NULL, so an unnamed history item has no name in its row rather than an
// empty string.
void bindTextOrNull(AM_Sqlite::Statement& statement, int index, const std::string& text) {
  if (text.empty())
    statement.bindNull(index);
  else
    statement.bindText(index, text);
}

// IDs are stored as one comma-separated text, the form parseIDs takes apart again in load: {3, 17}
// becomes "3,17". An empty list becomes NULL.
void bindIDsOrNull(AM_Sqlite::Statement& statement, int index,
                   const std::vector<std::int64_t>& ids) {
  if (ids.empty())
    statement.bindNull(index);
  else
    statement.bindText(index, joinIDs(ids, ","));
}

// Parameters 1 to 9 of the insert and the update.
void bindItem(AM_Sqlite::Statement& statement, const SearchItem& item) {
  // The numbers must match both statements: the insert's column list fills its plain question
  // marks in this order, and the update names the same numbers as ?1 to ?9. A new column has to be
  // added to all three places, and to load.
  statement.bindInt64(1, item.ID);
  statement.bindInt64(2, item.created);
  bindTextOrNull(statement, 3, item.name);
  bindTextOrNull(statement, 4, item.query.searchString);
  bindTextOrNull(statement, 5, item.query.searchPath);
  bindIDsOrNull(statement, 6, item.query.tagsIncluded);
  bindIDsOrNull(statement, 7, item.query.tagsExcluded);
  bindIDsOrNull(statement, 8, item.query.allInGroup);
  // Unlike the other texts, the input is bound as text even when it is empty.
  statement.bindText(9, item.userInput);
}

}  // namespace

const AM_Sqlite::Database& SearchList::connection() const { return mLibrary->impl().connection(); }

template <class Test>
bool SearchList::removeWhere(Test&& test) {
  // The IDs are gathered first because remove erases from mItems, which would invalidate the
  // iterators of a running loop.
  std::vector<std::int64_t> doomed;
  for (auto item = mItems.rbegin(); item != mItems.rend(); ++item)
    if (test(**item)) doomed.push_back((*item)->ID);
  for (const std::int64_t ID : doomed) remove(ID);
  return !doomed.empty();
}

std::shared_ptr<SearchItem> SearchList::add(std::string_view input,
                                            const std::vector<std::int64_t>& tagIDs,
                                            const std::vector<std::int64_t>& groupIDs,
                                            const std::optional<std::string>& unused,
                                            const std::optional<std::string>& name) {
  (void)unused;
  auto item = std::make_shared<SearchItem>();
  // nextFreeID also looks at the table's rows, so the new ID doesn't collide with a row that is
  // missing from the list, which the primary key would refuse.
  item->ID = nextFreeID();
  item->created = std::int64_t(std::time(nullptr));
  item->setQuery(input, tagIDs, groupIDs, mLibrary->impl().taxonomy());
  if (name) item->name = *name;
  if (!insert(item)) return nullptr;
  return item;
}

// The row is written before the list is touched, so a failed insert leaves the items as they were.
// After that the order matters: the item joins the list, its ID is noted, the list is cut to its
// limit and rid of empty searches, and only then sorted and announced. Listeners therefore hear of
// the finished list once.
bool SearchList::insert(std::shared_ptr<SearchItem> item) {
  const std::string sql = std::string("INSERT INTO ") + tableName() +
                          "(ID, created, name, searchString, searchPath, tagsIncluded, "
                          "tagsExcluded, allInGroup, userInput) VALUES(?,?,?,?,?,?,?,?,?);";
  AM_Sqlite::Statement statement(connection(), sql.c_str());
  bindItem(statement, *item);
  if (statement.step() != SQLITE_DONE) {
    AM_STD::debugPrintf("Failed to add search item with ID:%d", int(item->ID));
    return false;
  }
  // Copied here because the item is moved into the list below and can't be read through this
  // pointer afterwards.
  const std::int64_t ID = item->ID;
  // In front, so that among the searches of one second the newest comes first after sorting.
  mItems.insert(mItems.begin(), std::move(item));
  // Must be set before trim, which spares the item with this ID. Otherwise a new search with an
  // old time could be the one thrown out.
  mLastInserted = ID;
  trim();
  // In the history an empty search just inserted survives this call and goes when the next search
  // is inserted.
  removeEmptyExcept(ID);
  sort();
  mLibrary->impl().notifySearchesChanged();
  mLibrary->impl().bumpChangeCounter();
  return true;
}

bool SearchList::updateFromInput(SearchItem& item, std::string_view input,
                                 const std::vector<std::int64_t>& tagIDs,
                                 const std::vector<std::int64_t>& groupIDs) {
  // The item in memory changes before its row is written, and holders of the shared item see the
  // new query at once.
  item.setQuery(input, tagIDs, groupIDs, mLibrary->impl().taxonomy());
  return update(item);
}

bool SearchList::update(SearchItem& item) {
  // Numbered parameters let bindItem serve this statement too, although the ID comes last in the
  // text and is parameter 1.
  const std::string sql = std::string("UPDATE ") + tableName() +
                          " SET  created = ?2, name = ?3, searchString = ?4, searchPath = ?5, "
                          "tagsIncluded = ?6, tagsExcluded = ?7, allInGroup = ?8, userInput = ?9 "
                          "WHERE ID = ?1;";
  AM_Sqlite::Statement statement(connection(), sql.c_str());
  bindItem(statement, item);
  const bool written = statement.step() == SQLITE_DONE;
  sort();
  mLibrary->impl().bumpChangeCounter();
  mLibrary->impl().notifySearchUpdated();
  return written;
}

bool SearchList::performMenuEntry(std::string_view entry) {
  // The comparison is exact, including letter case, and must match the text that
  // SearchHistory::menuEntries offers.
  if (entry != "Clear") return false;
  clear();
  return true;
}

// An ID that isn't in the list returns early without touching the table. No notification is sent
// from here; insert and removeDuplicatesOf send theirs once their removals are done.
void SearchList::remove(std::int64_t ID) {
  const auto found =
      std::find_if(mItems.begin(), mItems.end(), [ID](const auto& item) { return item->ID == ID; });
  if (found == mItems.end()) return;
  try {
    const std::string sql =
        std::string("DELETE FROM ") + tableName() + " WHERE ID=" + std::to_string(ID) + ";";
    AM_Sqlite::exec(connection(), sql.c_str());
    // Reached only when the DELETE didn't throw, so the item leaves memory only after its row has
    // been deleted.
    mItems.erase(found);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error:%s\n", e.what());
  }
}

void SearchList::rename(EditorServices& editor, SearchItem* item, const std::string& newName) {
  // The name is checked before the item, so a bad name brings up the message box even when item is
  // null.
  if (!AM_STD::isValidFileName(newName)) {
    editor.queueMessageBox("Renaming folder failed", "The name '" + newName + "' can't be used.");
    return;
  }
  const std::string name = AM_STD::sanitizeFileName(newName);
  if (!item) return;
  try {
    const std::string sql = std::string("UPDATE ") + tableName() + " SET name = ? WHERE ID = ?;";
    AM_Sqlite::Statement statement(connection(), sql.c_str());
    statement.bindText(1, name);
    statement.bindInt64(2, item->ID);
    // The item takes the sanitized name, the same text the row received, and only once the row is
    // written. The sort follows because a new name can change the item's place among the saved
    // searches.
    if (statement.step() == SQLITE_DONE) {
      item->name = name;
      sort();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error:%s\n", e.what());
  }
}

void SearchList::clear() {
  AM_Sqlite::exec(connection(), (std::string("DELETE FROM ") + tableName() + ";").c_str());
  mItems.clear();
  mLibrary->impl().notifySearchesChanged();
}

void SearchList::load(bool notify) {
  try {
    const std::string sql = std::string(
                                "SELECT ID, created, name, searchString, searchPath, "
                                "tagsIncluded, tagsExcluded, allInGroup, userInput FROM ") +
                            tableName() + " ORDER BY " + orderBy() + ";";
    // Prepared before the list is cleared: if preparation throws, for instance because the table
    // is missing, the present items stay.
    AM_Sqlite::Statement statement(connection(), sql.c_str());
    mItems.clear();
    std::shared_ptr<SearchItem> newest;
    while (statement.next()) {
      auto item = std::make_shared<SearchItem>();
      item->ID = statement.isNull(0) ? 0 : statement.getInt64(0);
      item->created = statement.isNull(1) ? 0 : statement.getInt64(1);
      item->name = statement.getString(2);
      item->query.searchString = statement.getString(3);
      item->query.searchPath = statement.getString(4);
      try {
        item->query.tagsIncluded = parseIDs(statement.getString(5));
        item->query.tagsExcluded = parseIDs(statement.getString(6));
        item->query.allInGroup = parseIDs(statement.getString(7));
      } catch (const std::invalid_argument& e) {
        // One bad row (written by hand, or by a damaged program) costs that search only.
        std::fprintf(stderr, "search %lld of %s left out: %s\n", static_cast<long long>(item->ID),
                     tableName(), e.what());
        continue;
      }
      item->userInput = statement.getString(8);
      // The newest is found by comparing times, since only the history is read in order of time;
      // saved searches arrive by name. With equal times the row read first is kept.
      if (!newest || item->created > newest->created) newest = item;
      mItems.push_back(std::move(item));
    }
    // When duplicates were removed, removeDuplicatesOf has already notified the listeners, so load
    // ends here. For saved searches it returns false and the notification below applies.
    if (newest && removeDuplicatesOf(newest->ID)) return;
    if (notify) mLibrary->impl().notifySearchesChanged();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sqlite error:%s\n", e.what());
  }
}

void SearchList::createTable() {
  try {
    // There is no IF NOT EXISTS: creating a table that exists is an error, which is logged below.
    // LibrarySearchLists::open therefore checks for the table first.
    const std::string sql = std::string("CREATE TABLE ") + tableName() +
                            "(ID INTEGER PRIMARY KEY NOT NULL,created INT NOT NULL,name "
                            "TEXT,searchString TEXT,searchPath TEXT,tagsIncluded "
                            "TEXT,tagsExcluded TEXT,allInGroup TEXT,userInput TEXT);";
    AM_Sqlite::exec(connection(), sql.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sqlite error:%s\n", e.what());
  }
}

std::int64_t SearchList::nextFreeID() const {
  std::vector<std::int64_t> used;
  used.reserve(mItems.size());
  for (const auto& item : mItems)
    if (item->ID >= 0) used.push_back(item->ID);
  // The table's IDs too: a row another process added, or one this list left out, keeps its ID.
  try {
    const std::string sql = std::string("SELECT ID FROM ") + tableName() + " WHERE ID >= 0;";
    AM_Sqlite::Statement rows(connection(), sql.c_str());
    while (rows.next()) used.push_back(rows.getInt64(0));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    std::fprintf(stderr, "sqlite error:%s\n", e.what());
  }
  // The search for a gap needs ascending order. Most IDs occur twice, once from the list and once
  // from the table, and the repeats are passed over. With 0, 0, 1, 1, 3, 3 next rises to 1 and
  // then 2, the loop stops at 3, and 2 is returned. With no IDs at all the result is 0.
  std::sort(used.begin(), used.end());
  std::int64_t next = 0;
  for (const std::int64_t ID : used) {
    if (ID > next) break;
    if (ID == next) ++next;
  }
  return next;
}

// ---- The history

bool SearchHistory::removeDuplicatesOf(std::int64_t ID) {
  std::shared_ptr<SearchItem> model;
  for (const auto& item : mItems)
    if (item->ID == ID) model = item;
  if (!model) return false;
  // Only the queries are compared, so searches that differ in name, time or typed input still
  // count as duplicates. The model is excluded by address, and empty queries never count as
  // duplicates.
  const bool removed = removeWhere([&model](const SearchItem& item) {
    return &item != model.get() && !item.query.empty() && item.query == model->query;
  });
  if (!removed) return false;
  mLibrary->impl().bumpChangeCounter();
  mLibrary->impl().notifySearchesChanged();
  return true;
}

void SearchHistory::sort() {
  // Stable: of the searches of one second the newer stays in front (inserted there).
  std::stable_sort(mItems.begin(), mItems.end(),
                   [](const auto& a, const auto& b) { return a->created > b->created; });
}

void SearchHistory::trim() {
  // The times are seconds: several searches of one second must still keep the history at its
  // limit, so the oldest goes whatever the clock says, never the search inserted last.
  while (mItems.size() > std::size_t(mLimit)) {
    auto oldest = mItems.end();
    // The "<=" lets a later item replace an earlier one of equal time, so the one furthest back is
    // chosen. With times 50, 40, 40 the third item goes, unless it was inserted last; then the
    // second goes.
    for (auto item = mItems.begin(); item != mItems.end(); ++item)
      if ((*item)->ID != mLastInserted &&
          (oldest == mItems.end() || (*item)->created <= (*oldest)->created))
        oldest = item;
    // No candidate is left when the last inserted item is the only one, and dereferencing end()
    // must be avoided.
    if (oldest == mItems.end()) return;
    const std::size_t before = mItems.size();
    remove((*oldest)->ID);
    // remove reports a failure only by leaving the list unchanged; without this check the loop
    // would try the same item forever.
    if (mItems.size() == before) return;  // the row could not be deleted (logged)
  }
}

void SearchHistory::removeEmptyExcept(std::int64_t ID) {
  removeWhere([ID](const SearchItem& item) { return item.ID != ID && item.query.empty(); });
}

// ---- Saved searches

void SavedSearches::sort() {
  // Being stable, the sort keeps items of equal name in their order, so a newly inserted one,
  // placed in front, stays ahead of its namesake.
  std::stable_sort(mItems.begin(), mItems.end(),
                   [](const auto& a, const auto& b) { return a->name < b->name; });
}

// ---- The lists of a library

LibrarySearchLists::LibrarySearchLists(Database* library)
    : mHistory(std::make_shared<SearchHistory>(library)),
      mSaved(std::make_shared<SavedSearches>(library)) {}

void LibrarySearchLists::open() {
  const AM_Sqlite::Database& connection = mHistory->library()->impl().connection();
  if (AM_Sqlite::tableExists(connection, mHistory->tableName()))
    mHistory->load();
  else
    mHistory->createTable();
  if (AM_Sqlite::tableExists(connection, mSaved->tableName())) {
    // Runs before load, so the rows it adds are read together with the existing ones.
    installPredefinedSearches(*mSaved, connection);
    mSaved->load();
  } else {
    // The table has to exist before the predefined searches can be written to it. A new table has
    // no earlier rows, so no load is needed.
    mSaved->createTable();
    installPredefinedSearches(*mSaved, connection);
  }
}

void LibrarySearchLists::reload() {
  mHistory->load();
  mSaved->load();
}

void LibrarySearchLists::reloadQuietly() {
  mHistory->load(false);
  mSaved->load(false);
}

}  // namespace AM_Presets
