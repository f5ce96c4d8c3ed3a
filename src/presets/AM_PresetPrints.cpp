// What identifies a preset apart from its place: its name, its format and its content (the
// file's size and a 64-bit hash of its bytes, its print). Every row's print is kept in
// main.presetPrints(presetID, size, hash), written whenever a file is read into a row. A
// rebuilding scan uses the prints to recognise the presets of a folder that was renamed or moved
// while the library did not see it happen (the program was closed, events were lost): such a
// preset keeps its ID, and a favourite or junk mark that no preset of the old folder, name and
// format takes is given to the preset of the same name, format and print. A preset changed in a
// folder whose unchanged presets were found moved is found by its name there.
//
// Marks of presets that left the library without the user deleting them (a folder moved out and
// back later, files gone while the library was closed) are not given up: they wait in
// main.keptMarks, by name, format and print, until the same preset comes back, which then takes
// its mark and its old ID again. The table holds at most kKeptMarksLimit rows, the newest.
//
// Everything here is linear in the rows: one read of the old rows into hash maps, one indexed
// lookup per mark that did not find its place.
#include <fmt/format.h>

#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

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
    insert.run();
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
                                          std::vector<PresetScanEntry>& entries,
                                          std::vector<KeptClaim>& claims) {
  struct OldRow {
    std::int64_t id;
    std::string path;
    bool taken = false;
  };
  std::vector<OldRow> old;
  std::unordered_map<std::string, std::size_t> byPlace;
  // Rows gone from their place, by name, format and print; taken from the back (lowest ID
  // first, as they were read in ID order).
  std::unordered_map<std::string, std::vector<std::size_t>> byContent;
  std::vector<std::string> contentKeys;
  std::unordered_set<std::int64_t> oldIDs;
  std::int64_t highest = -1;
  {
    AM_Sqlite::Statement rows(connection,
                              "SELECT p.presetID, p.path, p.name, p.format, f.size, f.hash FROM "
                              "main.presets p LEFT JOIN main.presetPrints f ON f.presetID = "
                              "p.presetID ORDER BY p.presetID DESC;");
    while (rows.next()) {
      const std::int64_t id = rows.getInt64(0);
      highest = std::max(highest, id);
      oldIDs.insert(id);
      byPlace.emplace(placeKey(rows.getString(1), rows.getString(2), rows.getInt64(3)), old.size());
      contentKeys.push_back(rows.isNull(4) ? std::string()
                                           : contentKey(rows.getString(2), rows.getInt64(3),
                                                        rows.getInt64(4), rows.getInt64(5)));
      old.push_back({id, rows.getString(1)});
    }
  }
  const auto placeOf = [](const PresetScanEntry& entry) {
    return placeKey(narrowPath(entry.databaseFolder), narrowPath(entry.filePath.stem()),
                    entry.format);
  };
  const auto takeByPlace = [&](PresetScanEntry& entry, const std::string& place) {
    const auto found = byPlace.find(place);
    if (found == byPlace.end() || old[found->second].taken) return false;
    old[found->second].taken = true;
    entry.presetID = old[found->second].id;
    return true;
  };
  for (PresetScanEntry& entry : entries) {
    entry.presetID = -1;
    if (entry.format != kFormatNone) takeByPlace(entry, placeOf(entry));
  }
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!old[i].taken && !contentKeys[i].empty()) byContent[contentKeys[i]].push_back(i);
  std::size_t moved = 0;
  // The folders the moved presets went to, by their old folder; a folder whose presets went to
  // two places (split up) is left out.
  std::unordered_map<std::string, std::string> movedFolders;
  std::unordered_set<std::string> splitFolders;
  for (PresetScanEntry& entry : entries) {
    if (entry.format == kFormatNone || entry.presetID >= 0 || entry.size < 0) continue;
    const auto found = byContent.find(
        contentKey(narrowPath(entry.filePath.stem()), entry.format, entry.size, entry.hash));
    if (found == byContent.end() || found->second.empty()) continue;
    OldRow& row = old[found->second.back()];
    row.taken = true;
    entry.presetID = row.id;
    found->second.pop_back();
    ++moved;
    const std::string folder = narrowPath(entry.databaseFolder);
    if (const auto [known, added] = movedFolders.emplace(row.path, folder);
        !added && known->second != folder)
      splitFolders.insert(row.path);
  }
  // A preset changed in a folder its unchanged siblings were found to have moved from is the
  // same preset: found by its name in that folder, whatever its content.
  std::unordered_map<std::string, std::string> originOf;
  std::unordered_set<std::string> mergedFolders;
  for (const auto& [from, to] : movedFolders)
    if (!splitFolders.count(from) && !originOf.emplace(to, from).second) mergedFolders.insert(to);
  if (!originOf.empty()) {
    for (PresetScanEntry& entry : entries) {
      if (entry.format == kFormatNone || entry.presetID >= 0) continue;
      const std::string folder = narrowPath(entry.databaseFolder);
      const auto origin = originOf.find(folder);
      if (origin == originOf.end() || mergedFolders.count(folder)) continue;
      if (takeByPlace(entry,
                      placeKey(origin->second, narrowPath(entry.filePath.stem()), entry.format)))
        ++moved;
    }
  }
  for (const PresetScanEntry& entry : entries)
    if (entry.presetID >= 0) oldIDs.insert(entry.presetID);
  // Presets that left the library with their marks kept aside and are back.
  claims = claimKeptIDsOn(connection, entries, oldIDs);
  std::int64_t next = std::max(highest, highestKeptPresetIDOn(connection)) + 1;
  for (const PresetScanEntry& entry : entries) next = std::max(next, entry.presetID + 1);
  for (PresetScanEntry& entry : entries)
    if (entry.format != kFormatNone && entry.presetID < 0) entry.presetID = next++;
  settleClaims(claims, entries);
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
    insert.run();
  }
}

std::size_t Database::Impl::restoreMarksByContentOn(const AM_Sqlite::Database& connection,
                                                    const std::vector<UnplacedMark>& marks,
                                                    std::vector<UnplacedMark>* lost) {
  if (marks.empty() || !AM_Sqlite::tableExists(connection, "main.presetPrints")) return 0;
  AM_Sqlite::Statement find(connection,
                            "SELECT f.presetID, EXISTS (SELECT 1 FROM main.tagMap m WHERE "
                            "m.presetID = f.presetID AND m.tagID < 10000) FROM main.presetPrints "
                            "f JOIN main.presets p ON p.presetID = f.presetID WHERE f.hash=? AND "
                            "f.size=? AND p.name=? AND p.format=? ORDER BY f.presetID;");
  // The rebuild gives a preset the ID of the marked one only when it is the same preset (found
  // by its place, its print, or its name in the folder its siblings moved from).
  AM_Sqlite::Statement sameID(connection,
                              "SELECT 1 FROM main.presets p WHERE p.presetID=? AND p.name=? AND "
                              "p.format=? AND NOT EXISTS (SELECT 1 FROM main.tagMap m WHERE "
                              "m.presetID = p.presetID AND m.tagID < 10000);");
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
    if (!chosen) {
      sameID.bindInt64(1, mark.presetID);
      sameID.bindText(2, mark.name);
      sameID.bindInt64(3, mark.format);
      if (sameID.next()) chosen = mark.presetID;
      sameID.reset();
    }
    if (!chosen) {
      if (lost) lost->push_back(mark);
      continue;
    }
    insert.bindInt64(1, *chosen);
    insert.bindInt64(2, mark.tagID);
    insert.run();
    ++restored;
  }
  return restored;
}

// ---- Marks kept aside

void Database::Impl::keepMarksAsideWhereOn(const AM_Sqlite::Database& connection,
                                           const std::string& condition,
                                           const std::function<void(AM_Sqlite::Statement&)>& bind) {
  if (!AM_Sqlite::tableExists(connection, "main.presetPrints")) return;
  ensureKeptMarksTable(connection);
  const std::string statements[] = {
      // A preset kept aside once more replaces what was kept of it before.
      "DELETE FROM main.keptMarks WHERE presetID IN (SELECT p.presetID FROM main.presets p "
      "WHERE " +
          condition + ");",
      "INSERT INTO main.keptMarks(name, format, size, hash, presetID, tagID) SELECT p.name, "
      "p.format, f.size, f.hash, p.presetID, m.tagID FROM main.presets p JOIN main.presetPrints f "
      "ON f.presetID = p.presetID JOIN main.tagMap m ON m.presetID = p.presetID WHERE m.tagID < " +
          std::to_string(kFirstMetaTagID) + " AND " + condition + ";",
  };
  for (const std::string& sql : statements) {
    AM_Sqlite::Statement statement(connection, sql.c_str());
    bind(statement);
    statement.run();
  }
  limitKeptMarksOn(connection);
}

void Database::Impl::ensureKeptMarksTable(const AM_Sqlite::Database& connection) {
  AM_Sqlite::exec(connection,
                  "CREATE TABLE IF NOT EXISTS main.keptMarks(name TEXT NOT NULL,format INT NOT "
                  "NULL,size INT NOT NULL,hash INT NOT NULL,presetID INT NOT NULL,tagID INT NOT "
                  "NULL);CREATE INDEX IF NOT EXISTS idkh ON keptMarks(hash);CREATE INDEX IF NOT "
                  "EXISTS idkp ON keptMarks(presetID);");
}

void Database::Impl::limitKeptMarksOn(const AM_Sqlite::Database& connection) {
  // Row IDs grow with each insert, so the span of the first and the last bounds the number of
  // rows: the ordered delete runs only when there may be too many.
  if (AM_Sqlite::queryInt64(connection,
                            "SELECT coalesce(max(rowid) - min(rowid), 0) FROM main.keptMarks;") <
      kKeptMarksLimit)
    return;
  AM_Sqlite::exec(connection, ("DELETE FROM main.keptMarks WHERE rowid < (SELECT rowid FROM "
                               "main.keptMarks ORDER BY rowid DESC LIMIT 1 OFFSET " +
                               std::to_string(kKeptMarksLimit - 1) + ");")
                                  .c_str());
}

void Database::Impl::keepMarkAsideOn(const AM_Sqlite::Database& connection, std::int64_t presetID) {
  keepMarksAsideWhereOn(connection, "p.presetID = ?1",
                        [presetID](AM_Sqlite::Statement& s) { s.bindInt64(1, presetID); });
}

void Database::Impl::keepFolderMarksAsideOn(const AM_Sqlite::Database& connection,
                                            const fs::path& databaseFolder) {
  keepMarksAsideWhereOn(
      connection, folderPathClause("p.path", 1),
      [&databaseFolder](AM_Sqlite::Statement& s) { bindFolderPath(s, 1, databaseFolder); });
}

void Database::Impl::keepUnplacedMarksAsideOn(const AM_Sqlite::Database& connection,
                                              const std::vector<UnplacedMark>& marks) {
  if (marks.empty()) return;
  ensureKeptMarksTable(connection);
  AM_Sqlite::Statement insert(connection,
                              "INSERT INTO main.keptMarks(name, format, size, hash, presetID, "
                              "tagID) VALUES(?,?,?,?,?,?);");
  for (const UnplacedMark& mark : marks) {
    insert.bindText(1, mark.name);
    insert.bindInt64(2, mark.format);
    insert.bindInt64(3, mark.size);
    insert.bindInt64(4, mark.hash);
    insert.bindInt64(5, mark.presetID);
    insert.bindInt64(6, mark.tagID);
    insert.run();
  }
  limitKeptMarksOn(connection);
}

std::vector<std::int64_t> Database::Impl::keptPresetIDsOn(const AM_Sqlite::Database& connection,
                                                          std::string_view name,
                                                          std::int64_t format, std::int64_t size,
                                                          std::int64_t hash) {
  std::vector<std::int64_t> ids;
  if (!AM_Sqlite::tableExists(connection, "main.keptMarks")) return ids;
  AM_Sqlite::Statement find(connection,
                            "SELECT presetID FROM main.keptMarks WHERE hash=? AND size=? AND "
                            "name=? AND format=? GROUP BY presetID ORDER BY min(rowid);");
  find.bindInt64(1, hash);
  find.bindInt64(2, size);
  find.bindText(3, name);
  find.bindInt64(4, format);
  while (find.next()) ids.push_back(find.getInt64(0));
  return ids;
}

bool Database::Impl::presetIDInUseOn(const AM_Sqlite::Database& connection, std::int64_t presetID) {
  AM_Sqlite::Statement find(connection, "SELECT 1 FROM main.presets WHERE presetID=?;");
  find.bindInt64(1, presetID);
  return find.next();
}

std::int64_t Database::Impl::highestKeptPresetIDOn(const AM_Sqlite::Database& connection) {
  if (!AM_Sqlite::tableExists(connection, "main.keptMarks")) return -1;
  return AM_Sqlite::queryInt64(connection,
                               "SELECT coalesce(max(presetID), -1) FROM main.keptMarks;");
}

std::size_t Database::Impl::giveBackKeptMarksOn(const AM_Sqlite::Database& connection,
                                                const std::vector<KeptClaim>& claims) {
  if (claims.empty() || !AM_Sqlite::tableExists(connection, "main.keptMarks")) return 0;
  AM_Sqlite::Statement give(connection,
                            "INSERT INTO main.tagMap(presetID, tagID) SELECT ?1, k.tagID FROM "
                            "main.keptMarks k WHERE k.presetID=?2 AND k.hash=?3 AND k.size=?4 "
                            "AND k.name=?5 AND k.format=?6 AND NOT EXISTS (SELECT 1 FROM "
                            "main.tagMap m WHERE m.presetID=?1 AND m.tagID=k.tagID);");
  AM_Sqlite::Statement forget(connection,
                              "DELETE FROM main.keptMarks WHERE presetID=?2 AND hash=?3 AND "
                              "size=?4 AND name=?5 AND format=?6;");
  std::size_t given = 0;
  for (const KeptClaim& claim : claims) {
    for (AM_Sqlite::Statement* statement : {&give, &forget}) {
      if (statement == &give) statement->bindInt64(1, claim.presetID);
      statement->bindInt64(2, claim.keptID);
      statement->bindInt64(3, claim.hash);
      statement->bindInt64(4, claim.size);
      statement->bindText(5, claim.name);
      statement->bindInt64(6, claim.format);
      statement->run();
      if (statement == &give) given += std::size_t(sqlite3_changes(connection.get()));
    }
  }
  return given;
}

std::vector<Database::Impl::KeptClaim> Database::Impl::claimKeptIDsOn(
    const AM_Sqlite::Database& connection, std::vector<PresetScanEntry>& entries,
    const std::unordered_set<std::int64_t>& taken) {
  std::vector<KeptClaim> claims;
  // Most scans meet no kept mark: one look instead of one per file.
  if (!AM_Sqlite::tableExists(connection, "main.keptMarks") ||
      AM_Sqlite::queryInt64(connection, "SELECT EXISTS (SELECT 1 FROM main.keptMarks);") == 0)
    return claims;
  std::unordered_set<std::int64_t> claimed;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PresetScanEntry& entry = entries[i];
    if (entry.format == kFormatNone || entry.presetID >= 0 || entry.size < 0) continue;
    const std::string name = narrowPath(entry.filePath.stem());
    for (const std::int64_t kept :
         keptPresetIDsOn(connection, name, entry.format, entry.size, entry.hash)) {
      if (!claimed.insert(kept).second) continue;
      // An ID that another row took meanwhile stays with it; the mark still comes back.
      if (!taken.count(kept) && !presetIDInUseOn(connection, kept)) entry.presetID = kept;
      claims.push_back({name, entry.format, entry.size, entry.hash, kept, -1, i});
      break;
    }
  }
  return claims;
}

void Database::Impl::settleClaims(std::vector<KeptClaim>& claims,
                                  const std::vector<PresetScanEntry>& entries) {
  for (KeptClaim& claim : claims) claim.presetID = entries[claim.entry].presetID;
}

}  // namespace AM_Presets
