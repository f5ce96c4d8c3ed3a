// Predefined searches: the product's JSON file compiled into the tags database, and each of its
// searches added once to a library's saved searches.
//
//   { "predefinedSearches": [ { "id": "bass-1", "name": "Deep Basses", "search": "deep #Bass" } ] }
//
// "predefinedSearches" may also be an object; its member values are then taken in key order.
#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_SearchList.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

struct PredefinedSearch {
  std::string id;
  std::string name;
  std::string search;
};

std::string textMember(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string())
    throw std::runtime_error(std::string("a predefined search has no text \"") + key + "\"");
  return found->get<std::string>();
}

}  // namespace

fs::path predefinedSearchesFile(const fs::path& nksMapFile) {
  return nksMapFile.parent_path() / nksMapFile.stem() / "_PredefinedSearches.json";
}

namespace {

// A library whose tags database could not be attached (its tag list is broken) has none.
bool hasPredefinedSearches(const AM_Sqlite::Database& connection) {
  AM_Sqlite::Statement attached(connection,
                                "SELECT count(*) FROM pragma_database_list WHERE name='tagsDB';");
  return attached.next() && attached.getInt64(0) > 0 &&
         AM_Sqlite::tableExists(connection, "tagsDB.predefinedSearches");
}

}  // namespace

bool installPredefinedSearches(SearchList& savedSearches, const AM_Sqlite::Database& connection) {
  if (!hasPredefinedSearches(connection)) return false;
  std::vector<PredefinedSearch> searches;
  try {
    if (!AM_Sqlite::tableExists(connection, "main.installedSearches"))
      AM_Sqlite::exec(connection, "CREATE TABLE main.installedSearches(id TEXT NOT NULL);");
    AM_Sqlite::Statement query(connection,
                               "SELECT id, name, search FROM tagsDB.predefinedSearches WHERE id "
                               "NOT IN (SELECT id FROM main.installedSearches);");
    while (query.next())
      searches.push_back({query.getString(0), query.getString(1), query.getString(2)});
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  if (searches.empty()) return false;
  // One commit for the whole set: each search on its own made two commits, each one a wait on
  // the disk while the editor opens.
  // Should the transaction not begin, each search is written alone.
  std::optional<AM_Sqlite::TransactionGuard> transaction;
  try {
    transaction.emplace(connection);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  AM_Sqlite::Statement record(connection, "INSERT INTO main.installedSearches(id) VALUES(?);");
  for (const PredefinedSearch& search : searches) {
    AM_STD::debugPrintf("Creating Saved Search: '%s'-'%s'-'%s'", search.id.c_str(),
                        search.name.c_str(), search.search.c_str());
    try {
      savedSearches.add(search.search, {}, {}, std::nullopt, search.name);
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
    // Recorded also when the add failed: a search is offered to a library once.
    try {
      record.bindText(1, search.id);
      record.step();
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
    record.reset();
  }
  try {
    if (transaction) transaction->end();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  return true;
}

void createPredefinedSearches(const AM_Sqlite::Database& tagsDatabase, const fs::path& file) {
  AM_Sqlite::exec(tagsDatabase, "DROP TABLE IF EXISTS predefinedSearches;");
  std::error_code error;
  if (!fs::exists(file, error)) {
    AM_STD::debugPrintf("No file @ '%s' - Predefined Searches are not created.",
                        narrowPath(file).c_str());
    return;
  }
  AM_STD::debugPrintf("Creating Predefined Searches from file '%s':", narrowPath(file).c_str());
  AM_Sqlite::exec(tagsDatabase,
                  "CREATE TABLE predefinedSearches(id TEXT NOT NULL, name TEXT NOT NULL, search "
                  "TEXT NOT NULL);");
  const AM_FileView view = AM_FileView::open(file);
  if (!view) throw std::runtime_error("cannot read " + narrowPath(file));
  const nlohmann::json document = nlohmann::json::parse(view.data(), view.data() + view.size());
  if (!document.is_object()) throw std::runtime_error("the document is no object");
  const auto entries = document.find("predefinedSearches");
  if (entries == document.end()) return;
  if (!entries->is_array() && !entries->is_object())
    throw std::runtime_error("\"predefinedSearches\" is no list");
  AM_Sqlite::Statement insert(tagsDatabase,
                              "INSERT INTO predefinedSearches(id, name, search) VALUES(?,?,?);");
  int number = 0;
  for (const nlohmann::json& entry : *entries) {
    if (!entry.is_object()) throw std::runtime_error("a predefined search is no object");
    const std::string id = textMember(entry, "id");
    const std::string name = textMember(entry, "name");
    const std::string search = textMember(entry, "search");
    AM_STD::debugPrintf("  %d-id:'%s' name:'%s' search:'%s'", ++number, id.c_str(), name.c_str(),
                        search.c_str());
    insert.bindText(1, id);
    insert.bindText(2, name);
    insert.bindText(3, search);
    insert.run();
  }
}

}  // namespace AM_Presets
