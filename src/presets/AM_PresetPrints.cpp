// What identifies a preset apart from its place: its name, its format and its content (the
// file's size and a 64-bit hash of its bytes, its print). Every row's print is kept in
// main.presetPrints(presetID, size, hash), written whenever a file is read into a row. A
// rebuilding scan uses the prints to recognise the presets of a folder that was renamed or moved
// while the library did not see it happen (the program was closed, events were lost): such a
// preset keeps its ID, and a favourite or junk mark that no preset of the old folder, name and
// format takes is given to the preset of the same name, format and print before it is given up.
//
// Everything here is linear in the rows: one read of the old rows into hash maps, one indexed
// lookup per mark that did not find its place.
#include <fmt/format.h>

#include <cstring>
#include <unordered_map>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetScan.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

std::uint64_t mixWord(std::uint64_t word) {
  word ^= word >> 33;
  word *= 0xff51afd7ed558ccdull;
  word ^= word >> 33;
  word *= 0xc4ceb9fe1a85ec53ull;
  word ^= word >> 33;
  return word;
}

std::uint64_t rotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::string placeKey(std::string_view path, std::string_view name, std::int64_t format) {
  std::string key(path);
  key.push_back('\0');
  key += name;
  key.push_back('\0');
  key += std::to_string(format);
  return key;
}

std::string contentKey(std::string_view name, std::int64_t format, std::int64_t size,
                       std::int64_t hash) {
  std::string key(name);
  key.push_back('\0');
  key += std::to_string(format) + ":" + std::to_string(size) + ":" + std::to_string(hash);
  return key;
}

}  // namespace

std::int64_t contentHash(std::string_view bytes) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ (std::uint64_t(bytes.size()) * 0x100000001b3ull);
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    hash = rotateLeft(hash ^ mixWord(word), 27) * 0x9e3779b97f4a7c15ull + 0x52dce729ull;
  }
  std::uint64_t tail = 0;
  // An empty file's view may have no data pointer at all.
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  hash = rotateLeft(hash ^ mixWord(tail ^ 0x27d4eb2f165667c5ull), 31) * 0x9e3779b97f4a7c15ull;
  return std::int64_t(mixWord(hash));
}

void Database::Impl::ensurePrintTable(const AM_Sqlite::Database& connection) {
  AM_Sqlite::exec(connection,
                  "CREATE TABLE IF NOT EXISTS main.presetPrints(presetID INTEGER PRIMARY KEY NOT "
                  "NULL,size INT NOT NULL,hash INT NOT NULL);CREATE INDEX IF NOT EXISTS idh ON "
                  "presetPrints(hash);");
}

void Database::Impl::dumpPrintsOn(const AM_Sqlite::Database& connection) {
  // Beside main.favDump, whose four columns every release of the library reads and writes: the
  // print and ID of each marked preset, by its place.
  ensurePrintTable(connection);
  AM_Sqlite::exec(connection,
                  "CREATE TABLE IF NOT EXISTS main.favDumpPrints(path TEXT NOT NULL,name TEXT NOT "
                  "NULL,format INT NOT NULL,size INT NOT NULL,hash INT NOT NULL,presetID INT NOT "
                  "NULL);CREATE UNIQUE INDEX IF NOT EXISTS idfp ON favDumpPrints(path, name, "
                  "format);"
                  "INSERT OR REPLACE INTO main.favDumpPrints SELECT p.path, p.name, p.format, "
                  "f.size, f.hash, p.presetID FROM main.presets p JOIN main.presetPrints f ON "
                  "f.presetID = p.presetID WHERE EXISTS (SELECT 1 FROM main.tagMap m WHERE "
                  "m.presetID = p.presetID AND m.tagID <= 9999);");
  prunePrintsOfDumpOn(connection);
}

void Database::Impl::prunePrintsOfDumpOn(const AM_Sqlite::Database& connection) {
  if (!AM_Sqlite::tableExists(connection, "main.favDumpPrints")) return;
  // The list of the subquery is built once (an ephemeral index), not read per row.
  AM_Sqlite::exec(connection,
                  "DELETE FROM main.favDumpPrints WHERE (path, name, format) NOT IN (SELECT path, "
                  "name, format FROM main.favDump);");
}

void Database::Impl::storePrintOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                                  std::string_view bytes) {
  try {
    ensurePrintTable(connection);
    AM_Sqlite::Statement insert(
        connection,
        "INSERT OR REPLACE INTO main.presetPrints(presetID, size, hash) VALUES(?,?,?);");
    insert.bindInt64(1, presetID);
    insert.bindInt64(2, std::int64_t(bytes.size()));
    insert.bindInt64(3, contentHash(bytes));
    if (const int step = insert.step(); step != SQLITE_DONE) AM_Sqlite::throwError(step);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // Without its print the row is found by its place only, until the next scan.
    AM_STD::debugPrintf("the print of preset %lld could not be stored: sqlite error:%s\n",
                        static_cast<long long>(presetID), e.what());
  }
}

void Database::Impl::storeFilePrintOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                                      const fs::path& file) {
  const AM_FileView view = AM_FileView::open(file);
  if (view) storePrintOn(connection, presetID, std::string_view(view.data(), view.size()));
}

std::size_t Database::Impl::keepPresetIDs(const AM_Sqlite::Database& connection,
                                          std::vector<PresetScanEntry>& entries) {
  struct OldRow {
    std::int64_t id;
    bool taken = false;
  };
  std::vector<OldRow> old;
  std::unordered_map<std::string, std::size_t> byPlace;
  // Rows gone from their place, by name, format and print; taken from the back (lowest ID
  // first, as they were read in ID order).
  std::unordered_map<std::string, std::vector<std::size_t>> byContent;
  std::vector<std::string> contentKeys;
  std::int64_t highest = -1;
  {
    AM_Sqlite::Statement rows(connection,
                              "SELECT p.presetID, p.path, p.name, p.format, f.size, f.hash FROM "
                              "main.presets p LEFT JOIN main.presetPrints f ON f.presetID = "
                              "p.presetID ORDER BY p.presetID DESC;");
    while (rows.next()) {
      const std::int64_t id = rows.getInt64(0);
      highest = std::max(highest, id);
      byPlace.emplace(placeKey(rows.getString(1), rows.getString(2), rows.getInt64(3)), old.size());
      contentKeys.push_back(rows.isNull(4) ? std::string()
                                           : contentKey(rows.getString(2), rows.getInt64(3),
                                                        rows.getInt64(4), rows.getInt64(5)));
      old.push_back({id});
    }
  }
  for (PresetScanEntry& entry : entries) {
    entry.presetID = -1;
    if (entry.format == kFormatNone) continue;
    const auto found = byPlace.find(placeKey(narrowPath(entry.databaseFolder),
                                             narrowPath(entry.filePath.stem()), entry.format));
    if (found != byPlace.end() && !old[found->second].taken) {
      old[found->second].taken = true;
      entry.presetID = old[found->second].id;
    }
  }
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!old[i].taken && !contentKeys[i].empty()) byContent[contentKeys[i]].push_back(i);
  std::size_t moved = 0;
  for (PresetScanEntry& entry : entries) {
    if (entry.format == kFormatNone || entry.presetID >= 0 || entry.size < 0) continue;
    const auto found = byContent.find(
        contentKey(narrowPath(entry.filePath.stem()), entry.format, entry.size, entry.hash));
    if (found == byContent.end() || found->second.empty()) continue;
    entry.presetID = old[found->second.back()].id;
    found->second.pop_back();
    ++moved;
  }
  std::int64_t next = highest + 1;
  for (PresetScanEntry& entry : entries)
    if (entry.format != kFormatNone && entry.presetID < 0) entry.presetID = next++;
  return moved;
}

void Database::Impl::writePrintsOn(const AM_Sqlite::Database& connection,
                                   const std::vector<PresetScanEntry>& entries) {
  ensurePrintTable(connection);
  AM_Sqlite::Statement insert(
      connection, "INSERT OR REPLACE INTO main.presetPrints(presetID, size, hash) VALUES(?,?,?);");
  for (const PresetScanEntry& entry : entries) {
    if (entry.format == kFormatNone || entry.size < 0) continue;
    insert.bindInt64(1, entry.presetID);
    insert.bindInt64(2, entry.size);
    insert.bindInt64(3, entry.hash);
    const int step = insert.step();
    insert.reset();
    if (step != SQLITE_DONE) AM_Sqlite::throwError(step);
  }
}

std::size_t Database::Impl::restoreMarksByContentOn(const AM_Sqlite::Database& connection,
                                                    const std::vector<UnplacedMark>& marks) {
  if (marks.empty() || !AM_Sqlite::tableExists(connection, "main.presetPrints")) return 0;
  AM_Sqlite::Statement find(connection,
                            "SELECT f.presetID, EXISTS (SELECT 1 FROM main.tagMap m WHERE "
                            "m.presetID = f.presetID AND m.tagID < 10000) FROM main.presetPrints "
                            "f JOIN main.presets p ON p.presetID = f.presetID WHERE f.hash=? AND "
                            "f.size=? AND p.name=? AND p.format=? ORDER BY f.presetID;");
  AM_Sqlite::Statement insert(connection, "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
  std::size_t restored = 0;
  for (const UnplacedMark& mark : marks) {
    find.bindInt64(1, mark.hash);
    find.bindInt64(2, mark.size);
    find.bindText(3, mark.name);
    find.bindInt64(4, mark.format);
    // The preset that kept the ID of the marked one (it was recognised as moved), else the first
    // one without a mark of its own.
    std::optional<std::int64_t> chosen;
    while (find.next()) {
      if (find.getInt64(1) != 0) continue;
      const std::int64_t id = find.getInt64(0);
      if (!chosen) chosen = id;
      if (id == mark.presetID) {
        chosen = id;
        break;
      }
    }
    find.reset();
    if (!chosen) continue;
    insert.bindInt64(1, *chosen);
    insert.bindInt64(2, mark.tagID);
    const int step = insert.step();
    insert.reset();
    if (step != SQLITE_DONE) AM_Sqlite::throwError(step);
    ++restored;
  }
  return restored;
}

}  // namespace AM_Presets
