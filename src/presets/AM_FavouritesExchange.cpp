// Favourites files (".qorv-fav"): exporting a library's marks and importing them into another.
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetFormat.h"
#include "AM_PresetVocabulary.h"

namespace fs = std::filesystem;
namespace vocabulary = AM_PresetVocabulary;

namespace AM_Presets {

namespace {

// Database paths use backslashes, the file slashes: "\User\Bass" is written as "/User/Bass".
// importFavourites turns them back with withBackslashes before it looks a preset up, so the two
// must stay inverse.
std::string withSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string withBackslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Throws for a missing key as well as for a value of another type; importFavourites catches both
// and turns them into the result's error.
std::string textOf(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(std::string(key));
  if (found == object.end() || !found->is_string())
    throw std::runtime_error(fmt::format("no text member \"{}\"", key));
  return found->get<std::string>();
}

// One entry of the file, checked, with the mark it goes to.
struct ImportEntry {
  int target;
  std::string folder;  // as the file writes it
  std::string name;
  std::string extension;
};

// The marks are the tags of the taxonomy's first group. Without groups the count is 0, so the
// loops over marks do not run.
int markCount(const AM_Tags::Description& taxonomy) {
  return taxonomy.groups().empty() ? 0 : int(taxonomy.groups().front().tags.size());
}

}  // namespace

// Collects the marks into one JSON document, then writes it through a ".part" file. Without a
// given mark, marks 1 and up are exported and mark 0 is left out. Failures are only logged; the
// caller gets no result.
void Database::Impl::exportFavourites(const fs::path& file, const std::string& manufacturer,
                                      const std::string& mainProduct, const std::string& subProduct,
                                      std::optional<int> mark) {
  nlohmann::json document = nlohmann::json::object();
  document[std::string(vocabulary::kFileTypeKey)] = vocabulary::kFavouritesFileType;
  document["manufacturer"] = manufacturer;
  document["main_product"] = mainProduct;
  document["sub_product"] = subProduct;
  std::vector<int> marks;
  if (mark)
    marks.push_back(*mark);
  else
    for (int m = 1; m < markCount(*mTaxonomy); ++m) marks.push_back(m);
  nlohmann::json& members = document[std::string(vocabulary::kTagCategoryFavKey)];
  members = nlohmann::json::object();
  try {
    AM_Sqlite::Statement query(
        mConnection,
        "SELECT p.name, p.path, p.format FROM main.presets p, main.tagMap m WHERE m.presetID = "
        "p.presetID AND m.tagID = ? ORDER BY p.name COLLATE NOCASE, p.path, p.format;");
    for (const int m : marks) {
      // A mark that no preset has still gets its empty list, so importFavourites reports it in
      // marksFound.
      nlohmann::json& entries = members[favouriteMarkName(m)];
      entries = nlohmann::json::array();
      query.bindInt64(1, m);
      while (query.next())
        entries.push_back({{std::string(vocabulary::kDbPathKey), withSlashes(query.getString(1))},
                           {std::string(vocabulary::kExtensionKey),
                            std::string(extensionOfFormat(int(query.getInt64(2))))},
                           {std::string(vocabulary::kNameKey), query.getString(0)}});
      query.reset();
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return;
  }
  // Names of files written by older programs may be no valid UTF-8: their bad bytes are
  // replaced rather than the export failing.
  const std::string text =
      document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // The text goes to a neighbour in the same folder, so that the rename can replace the old file
  // in one step. A write that fails midway leaves the old file as it was.
  fs::path partial = file;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Flushing here brings out write errors, such as a full disk, while the partial file can still
    // be dropped; the destructor would swallow them.
    if (!out || !out.flush()) {
      AM_STD::debugPrintf(
          "%s", fmt::format("ERROR: Could not open/create file at '{}'", narrowPath(file)));
      std::error_code ignored;
      out.close();
      fs::remove(partial, ignored);
      return;
    }
  }
  std::error_code error;
  fs::rename(partial, file, error);
  if (error) {
    AM_STD::debugPrintf("%s",
                        fmt::format("ERROR: Could not open/create file at '{}'", narrowPath(file)));
    fs::remove(partial, error);
  }
}

// Works in two phases: the whole file is read and checked into entries first, then one transaction
// applies them. A malformed entry thus fails the import before the library has changed. filterMark
// picks which mark of the file is read, targetMark where its entries go: with 3 and 5, presets
// listed under mark 3 get mark 5.
FavouritesImportResult Database::Impl::importFavourites(
    const fs::path& file, const std::string& manufacturer, const std::string& mainProduct,
    const std::string& subProduct, std::optional<int> filterMark, std::optional<int> targetMark,
    bool replace) {
  FavouritesImportResult result;
  std::vector<ImportEntry> entries;
  try {
    if (const std::optional<std::string> tooLarge = favouritesFileTooLarge(file))
      throw std::runtime_error(*tooLarge);
    const AM_FileView view = AM_FileView::open(file);
    if (!view) throw std::runtime_error("the file cannot be read");
    const nlohmann::json document = nlohmann::json::parse(view.data(), view.data() + view.size());
    if (!document.is_object()) throw std::runtime_error("the document is no object");
    const struct {
      const char* key;
      const std::string& expected;
      const char* message;
    } products[] = {{"manufacturer", manufacturer, "manufacturer is {}, but expected {}."},
                    {"main_product", mainProduct, "main product is {}, but expected {}."},
                    {"sub_product", subProduct, "sub product is {}, but expected {}."}};
    for (const auto& product : products) {
      const std::string value = textOf(document, product.key);
      if (value != product.expected) {
        result.error = fmt::format(fmt::runtime(product.message), value, product.expected);
        return result;
      }
    }
    std::vector<int> marks;
    // Without a filter mark 0 is read too, unlike in the export and in the clearing below, which
    // start at 1.
    if (filterMark)
      marks.push_back(*filterMark);
    else
      for (int m = 0; m < markCount(*mTaxonomy); ++m) marks.push_back(m);
    const auto members = document.find(std::string(vocabulary::kTagCategoryFavKey));
    if (members != document.end() && members->is_object()) {
      for (const int m : marks) {
        const auto member = members->find(favouriteMarkName(m));
        if (member == members->end()) continue;
        if (!member->is_array())
          throw std::runtime_error(fmt::format("\"{}\" is no list", member.key()));
        result.marksFound.push_back(m);
        for (const nlohmann::json& entry : *member) {
          if (!entry.is_object()) throw std::runtime_error("an entry is no object");
          entries.push_back({targetMark.value_or(m), textOf(entry, vocabulary::kDbPathKey),
                             textOf(entry, vocabulary::kNameKey),
                             textOf(entry, vocabulary::kExtensionKey)});
        }
      }
    }
  } catch (const std::exception& e) {
    // A fresh result, so that marksFound gathered before the failure is not handed back along with
    // the error.
    FavouritesImportResult failed;
    failed.error = favouritesReadError(file, e.what());
    return failed;
  }

  try {
    AM_Sqlite::TransactionGuard transaction(mConnection,
                                            AM_Sqlite::TransactionGuard::Begin::Immediate);
    // Clears inside the same transaction that adds the new marks, so both are committed together.
    // Without a target, mark 0 stays; a preset that has it and is listed in the file is switched
    // over by the UPDATE below.
    if (replace) {
      std::vector<std::int64_t> cleared;
      if (targetMark)
        cleared.push_back(*targetMark);
      else
        for (int m = 1; m < markCount(*mTaxonomy); ++m) cleared.push_back(m);
      AM_Sqlite::Statement remove(mConnection, "DELETE FROM main.tagMap WHERE tagID=?;");
      for (const std::int64_t id : cleared) {
        remove.bindInt64(1, id);
        remove.run();
      }
    }
    // Each statement prepared once for the whole file; the preset is found through the index
    // of folder, format and name.
    const AM_Tags::TagGroup* favourites =
        mTaxonomy->findGroup(vocabulary::kFavourites, AM_Tags::compareExact);
    // The name matches without regard to ASCII case, folder and format exactly; when several rows
    // match, the first one returned is taken.
    AM_Sqlite::Statement find(mConnection,
                              "SELECT presetID FROM main.presets WHERE name=? COLLATE NOCASE AND "
                              "format=? AND path=?;");
    AM_Sqlite::Statement markOf(mConnection,
                                "SELECT tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? "
                                "AND tagID <= ?;");
    AM_Sqlite::Statement change(mConnection,
                                "UPDATE main.tagMap SET tagID=? WHERE presetID=? AND tagID=?;");
    AM_Sqlite::Statement add(mConnection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
    for (const ImportEntry& entry : entries) {
      find.bindText(1, entry.name);
      find.bindInt64(2, formatOfFile(widePath(entry.extension)));
      find.bindText(3, withBackslashes(entry.folder));
      const std::optional<std::int64_t> presetID =
          find.next() ? std::optional<std::int64_t>(find.getInt64(0)) : std::nullopt;
      find.reset();
      if (!presetID) {
        AM_STD::debugPrintf(
            "%s", fmt::format("Error: file '{}/{}{}' not found. Can not apply {}.", entry.folder,
                              entry.name, entry.extension, favouriteMarkName(entry.target)));
        ++result.notFound;
        continue;
      }
      // Comes after the lookup, so an entry without a preset counts as notFound whatever its
      // target. An entry stopped here enters none of the counters.
      if (!favourites || entry.target < 0 || std::size_t(entry.target) >= favourites->tags.size()) {
        AM_STD::debugPrintf("ERROR: favourite mark %d does not exist.", entry.target);
        continue;
      }
      const std::int64_t target = favourites->tags[std::size_t(entry.target)].tagID;
      // Looks for a mark the preset already has, in the span from the group's first to its last
      // tagID; this relies on no other group having IDs in between. A found mark is changed
      // instead of a second one being added: an unmarked preset listed under 1 and then 2 ends
      // with 2 and counts twice in changed.
      markOf.bindInt64(1, *presetID);
      markOf.bindInt64(2, favourites->tags.front().tagID);
      markOf.bindInt64(3, favourites->tags.back().tagID);
      const bool marked = markOf.next();
      const std::int64_t mark = marked ? markOf.getInt64(0) : 0;
      markOf.reset();
      if (marked && mark == target) {
        ++result.unchanged;
        continue;
      }
      // The two statements take their first parameters in opposite order. For preset 42 going from
      // tag 2 to 5, change gets 5, 42, 2; without a mark, add gets 42, 5.
      AM_Sqlite::Statement& write = marked ? change : add;
      write.bindInt64(1, marked ? target : *presetID);
      write.bindInt64(2, marked ? *presetID : target);
      if (marked) write.bindInt64(3, mark);
      write.run();
      ++result.changed;
    }
    transaction.end();
  } catch (const std::exception& e) {
    FavouritesImportResult failed;
    failed.error = favouritesReadError(file, e.what());
    return failed;
  }
  // Reached only when the transaction has ended without an exception; the failure paths return
  // without touching the counter.
  bumpChangeCounter();
  return result;
}

// No value means all marks but 0, while an empty list removes nothing. Each tag is deleted in its
// own try, so one failure is logged and the rest are still attempted.
void Database::Impl::removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs) {
  std::vector<std::int64_t> ids;
  if (tagIDs)
    ids = *tagIDs;
  else
    for (int m = 1; m < markCount(*mTaxonomy); ++m) ids.push_back(m);
  for (const std::int64_t id : ids) {
    try {
      AM_Sqlite::Statement remove(mConnection, "DELETE FROM main.tagMap WHERE tagID=?;");
      remove.bindInt64(1, id);
      remove.run();
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
  }
  bumpChangeCounter();
}

}  // namespace AM_Presets
