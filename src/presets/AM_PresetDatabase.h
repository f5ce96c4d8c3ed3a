#pragma once
// A preset library: one SQLite database file that mirrors the preset files below the library's
// roots, shared by every preset list of the process that shows it. AM_Presets::Database is the
// shared handle; the library itself is its Impl (AM_PresetDatabaseImpl.h).
//
//   auto library = std::make_shared<AM_Presets::Database>(folder / "Trommelux_Presets.presetsdb");
//   library->addRoot("\\Local", localFolder);
//   library->impl().setUp(tagsFile, nksMapFile, profile, scanOnStartup, slowScan);
//   library->addListener(&list, editorTimer);   // the list hears the status from now on
//
// Thread: [editor] for every operation here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class AM_TimerHost;

namespace AM_Presets {

class DatabaseUpdatesDelegate;
class SearchList;

// The library's two search lists (the history and the saved searches), made by the search code
// and handed to the library before its set-up.
class SearchLists {
 public:
  virtual ~SearchLists() = default;
  // [editor] First set-up: each list loads its table, making the table when it is missing.
  virtual void open() = 0;
  // [editor] A later set-up of the same library: both lists read their tables again.
  virtual void reload() = 0;
  // [editor] The same without telling the listeners (another process changed the tables; the
  // library tells them once).
  virtual void reloadQuietly() { reload(); }
  // The two lists (shared with the browser's search folders).
  virtual std::shared_ptr<SearchList> history() const { return nullptr; }
  virtual std::shared_ptr<SearchList> savedSearches() const { return nullptr; }
};

class Database {
 public:
  class Impl;

  // Opens the database file (creating it when missing) and sets the connection up. Throws the
  // SQLite error (AM_Sqlite::sqlite_exception) when the file cannot be opened or set up.
  explicit Database(const std::filesystem::path& databasePath);
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Impl& impl() { return *mImpl; }
  const Impl& impl() const { return *mImpl; }

  // Registers a library root unless one with an equal database path is registered already.
  void addRoot(const std::filesystem::path& databasePath,
               const std::filesystem::path& fileSystemPath);

  // Steps the SQL once on the library's connection: column 0 of the row (NULL 0), 0 without a
  // row. A statement that cannot be prepared throws.
  int queryInt(const char* sql);

  // Appends the list to the listeners, tells it the published status at once, and puts the
  // library into the list's editor timer (its timer step then runs on every tick).
  void addListener(DatabaseUpdatesDelegate* list, AM_TimerHost& editorTimer);
  // Detaches the list (the first registration of it); the library leaves that editor's timer
  // when no other list of the editor still listens. When the last list goes, a running scan is
  // stopped and waited for.
  void removeListener(DatabaseUpdatesDelegate* list);

  // Removes the tags from every preset (default: the favourite marks, junk kept).
  void removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs = std::nullopt);

 private:
  std::unique_ptr<Impl> mImpl;
};

}  // namespace AM_Presets
