#pragma once
// The two lists of searches every preset library keeps in its main database: the search
// history (the latest searches, newest first, at most ten) and the saved searches (named,
// sorted by name). Each list mirrors one table: every change is written at once and the list
// in memory follows the table. Predefined searches of the product ("_PredefinedSearches.json")
// are compiled into the tags database and added to a library's saved searches once.
//
//   auto history = std::make_shared<AM_Presets::SearchHistory>(library);
//   history->createTable();
//   history->add("deep #Bass", {}, {}, std::nullopt, std::nullopt);
//
// The lists notify the library's listeners (databaseSearchesChanged, databaseSearchUpdated)
// and raise its change counter as they change.
//
// Thread: [editor]; the lists hold no locks. Items are shared with the browser's folders, which
// may keep an item after it has left its list.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_PresetDatabase.h"
#include "AM_SearchInput.h"
#include "AM_Sqlite.h"

namespace AM_Presets {

class EditorServices;

class SearchList {
 public:
  explicit SearchList(Database* library) : mLibrary(library) {}
  virtual ~SearchList() = default;
  SearchList(const SearchList&) = delete;
  SearchList& operator=(const SearchList&) = delete;

  // A new item made from the input (ID the next free one, created now), inserted; nothing when
  // the row was not written. The third argument is not used.
  virtual std::shared_ptr<SearchItem> add(std::string_view input,
                                          const std::vector<std::int64_t>& tagIDs,
                                          const std::vector<std::int64_t>& groupIDs,
                                          const std::optional<std::string>& unused,
                                          const std::optional<std::string>& name);
  // Writes the row; then the list takes the item (in front), keeps its limits, sorts, notifies and
  // raises the change counter. False (logged) when the row was not written. Binding and preparation
  // errors throw (AM_Sqlite::sqlite_exception).
  virtual bool insert(std::shared_ptr<SearchItem> item);
  virtual bool updateFromInput(SearchItem& item, std::string_view input,
                               const std::vector<std::int64_t>& tagIDs,
                               const std::vector<std::int64_t>& groupIDs);
  // Writes the item's row; sorts, raises the counter and tells databaseSearchUpdated whatever
  // the step gave. True when the row was written.
  virtual bool update(SearchItem& item);
  virtual std::string displayName() const = 0;
  virtual std::vector<std::string> menuEntries() const { return {}; }
  // "Clear" empties the list; any other text does nothing. True for "Clear".
  virtual bool performMenuEntry(std::string_view entry);
  virtual bool removeDuplicatesOf(std::int64_t ID) {
    (void)ID;
    return false;
  }
  virtual void sort() = 0;
  virtual const char* tableName() const = 0;
  virtual const char* orderBy() const = 0;
  virtual void trim() {}
  virtual void removeEmptyExcept(std::int64_t ID) { (void)ID; }

  // Deletes the row and the item (errors go to the standard error stream; the item stays).
  void remove(std::int64_t ID);
  // A name that is no valid file name is refused with a message box; otherwise the row and the
  // item take it and the list is sorted.
  void rename(EditorServices& editor, SearchItem* item, const std::string& newName);
  // Deletes every row (an SQLite error throws before anything changes), then every item.
  void clear();
  // Reads the table into the list; a row that cannot be read (a tag list that is no list of
  // numbers) is left out with a line on the standard error stream, and an SQLite error keeps
  // the items read before it. When the newest search equals older ones, those are removed.
  // notify: the listeners hear that the searches changed.
  void load(bool notify = true);
  void createTable();
  // The smallest ID that neither an item nor a row of the table uses (another process may have
  // added rows this list has not read yet).
  std::int64_t nextFreeID() const;

  const std::vector<std::shared_ptr<SearchItem>>& items() const { return mItems; }
  Database* library() const { return mLibrary; }

 protected:
  const AM_Sqlite::Database& connection() const;
  // Removes each item the test holds for, the last first; true when any went.
  template <class Test>
  bool removeWhere(Test&& test);

  std::vector<std::shared_ptr<SearchItem>> mItems;
  Database* mLibrary;
  std::int64_t mLastInserted = -1;
};

class SearchHistory final : public SearchList {
 public:
  using SearchList::SearchList;
  std::string displayName() const override { return "Search History"; }
  std::vector<std::string> menuEntries() const override { return {"Clear"}; }
  bool removeDuplicatesOf(std::int64_t ID) override;
  void sort() override;
  const char* tableName() const override { return "main.searchHistory"; }
  const char* orderBy() const override { return "created DESC"; }
  // While the list holds more than the limit, the oldest item (the last in list order among
  // equal times) other than the one inserted last is removed.
  void trim() override;
  // Every other item with an empty query is removed.
  void removeEmptyExcept(std::int64_t ID) override;

  std::int32_t limit() const { return mLimit; }

 private:
  std::int32_t mLimit = 10;
};

class SavedSearches final : public SearchList {
 public:
  using SearchList::SearchList;
  std::string displayName() const override { return "Saved Searches"; }
  void sort() override;
  const char* tableName() const override { return "main.savedSearches"; }
  const char* orderBy() const override { return "name COLLATE NOCASE"; }
};

// The history and the saved searches of a library as its set-up opens them: a missing table is
// made; the saved searches take the predefined searches not installed yet.
class LibrarySearchLists final : public SearchLists {
 public:
  explicit LibrarySearchLists(Database* library);
  void open() override;
  void reload() override;
  void reloadQuietly() override;
  std::shared_ptr<SearchList> history() const override { return mHistory; }
  std::shared_ptr<SearchList> savedSearches() const override { return mSaved; }

 private:
  std::shared_ptr<SearchHistory> mHistory;
  std::shared_ptr<SavedSearches> mSaved;
};

// Adds the predefined searches of the attached tags database that this library has not had yet
// to the saved searches, and records their IDs (also when an add failed, so a search the user
// deleted stays deleted). False when there was nothing to install or the tags database has no
// predefined searches.
bool installPredefinedSearches(SearchList& savedSearches, const AM_Sqlite::Database& connection);

// Fills the table predefinedSearches of a tags database being built from the JSON file. A
// missing file leaves no table (logged). An unreadable file, invalid JSON, an entry that is no
// object or lacks a text "id", "name" or "search", and SQLite errors throw.
void createPredefinedSearches(const AM_Sqlite::Database& tagsDatabase,
                              const std::filesystem::path& file);

// The predefined-searches file of a library: beside the NKS map, in a folder named like the
// map without its extension.
std::filesystem::path predefinedSearchesFile(const std::filesystem::path& nksMapFile);

}  // namespace AM_Presets
