// Preset files into rows: collecting the files a walk finds, reading their meta comments, and
// writing all rows of a scan in one transaction; and the same for a single file outside a scan
// (a preset saved, changed or dropped in).
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetUtilities.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

const char kScanInsertSql[] =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, bank) "
    "VALUES(?, ?, ?, ?, ?,  ?, ?, ?, ?);";

double secondsBetween(std::uint64_t start, std::uint64_t end) { return double(end - start) * 1e-9; }

// What identifies a row for the add mode: folder, name (letter case of ASCII ignored, as the
// lookup of a file's row does) and format.
std::string rowKey(std::string_view folder, std::string_view name, std::int64_t format) {
  std::string key(folder);
  key.push_back('\0');
  key += asciiLower(name);
  key.push_back('\0');
  key += std::to_string(format);
  return key;
}

// "<seconds since the scan start>:<step> in: <seconds of the step>" with the profile flag.
void logStep(bool profile, const char* step, std::uint64_t start) {
  if (profile)
    AM_STD::debugPrintf("%.2f:%s in: %.6f", secondsSinceScanStart(), step,
                        secondsBetween(start, monotonicNanoseconds()));
}

}  // namespace

void ScanMeasure::add(double seconds, bool first) {
  if (first) {
    minimum = maximum = total = seconds;
    return;
  }
  minimum = std::min(minimum, seconds);
  maximum = std::max(maximum, seconds);
  total += seconds;
}

// ---- Collecting

std::optional<fs::path> Database::Impl::collectedDatabaseFolder(const fs::path& file,
                                                                const fs::path& rootDatabasePath,
                                                                const fs::path& rootFolder) {
  std::error_code error;
  if (!fs::exists(file, error) || fs::file_size(file, error) == 0 || error) {
    AM_STD::debugPrintf("scanPresetFile: skipping preset file %s with byte size 0.",
                        narrowPath(file));
    return std::nullopt;
  }
  if (file.filename() == "default.qvp") return std::nullopt;
  const fs::path parent = file.parent_path();
  const std::optional<std::vector<std::string>> below = fileSystemPathBelow(rootFolder, parent);
  return appendToDatabasePath(rootDatabasePath,
                              below ? *below : std::vector<std::string>{narrowPath(parent)});
}

void Database::Impl::collectPresetFile(const fs::path& file, const fs::path& rootDatabasePath,
                                       const fs::path& rootFolder) {
  try {
    const std::optional<fs::path> databaseFolder =
        collectedDatabaseFolder(file, rootDatabasePath, rootFolder);
    if (!databaseFolder) return;
    const int format = formatOfFile(file);
    if (format == kFormatNone) {
      AM_STD::debugPrintf("skipping scanning file %s", narrowPath(file));
      return;
    }
    PresetScanEntry entry;
    entry.format = format;
    entry.filePath = file;
    entry.databaseFolder = *databaseFolder;
    entry.last = lastWriteSeconds(file);
    mScanEntries.push_back(std::move(entry));
  } catch (const std::exception& e) {
    AM_STD::debugPrintf(
        "%s", fmt::format("ERROR: during preset scan of '{}' - {}", narrowPath(file), e.what()));
  }
}

void Database::Impl::keepNewFilesOnly(std::vector<PresetScanEntry>& entries) {
  // One read of the rows instead of a lookup per file: the lookup ignores the letter case of
  // names, which no index serves, so per file it would read the whole table.
  std::unordered_set<std::string> present;
  AM_Sqlite::Statement rows(scanConnection(), "SELECT path, name, format FROM main.presets;");
  while (rows.next())
    present.insert(rowKey(rows.getString(0), rows.getString(1), rows.getInt64(2)));
  for (PresetScanEntry& entry : entries)
    if (entry.format != kFormatNone &&
        present.count(rowKey(narrowPath(entry.databaseFolder), narrowPath(entry.filePath.stem()),
                             entry.format)))
      entry.format = kFormatNone;
}

// ---- Reading the meta comments

void Database::Impl::parseScanEntries(std::vector<PresetScanEntry>& entries, bool profile) {
  mDroppedTags.clear();
  TagLookup lookup(scanConnection());
  bool first = true;
  // The files found are those this step reads; each one read, whatever its outcome, is done.
  const std::size_t found =
      std::size_t(std::count_if(entries.begin(), entries.end(),
                                [](const PresetScanEntry& e) { return e.format != kFormatNone; }));
  std::size_t done = 0;
  publishScanProgress(found == 0 ? 1.0f : 0.0f);
  for (PresetScanEntry& entry : entries) {
    if (entry.format == kFormatNone) continue;
    const std::uint64_t start = monotonicNanoseconds();
    try {
      const AM_FileView view = AM_FileView::open(entry.filePath);
      if (!view) throw std::runtime_error("the file cannot be read");
      entry.size = std::int64_t(view.size());
      entry.hash = contentHash(std::string_view(view.data(), std::size_t(view.size())));
      const std::uint64_t parseStart = monotonicNanoseconds();
      PresetParseDelegate delegate(lookup, *mTaxonomy, entry, &mDroppedTags);
      AM_Parser::parseMetaComment(std::string_view(view.data(), std::size_t(view.size())),
                                  delegate);
      const std::uint64_t end = monotonicNanoseconds();
      const double scan = secondsBetween(start, end);
      const double load = secondsBetween(start, parseStart);
      const double parse = secondsBetween(parseStart, end);
      if (profile)
        AM_STD::debugPrintf("%.2f:%s in %.4f sec. l:%.6f p:%.6f", secondsSinceScanStart(),
                            "scan qvp preset '" + narrowPath(entry.filePath) + "'", scan, load,
                            parse);
      mScanStatistics.scan.add(scan, first);
      mScanStatistics.load.add(load, first);
      mScanStatistics.parse.add(parse, first);
      ++mScanStatistics.parsedFiles;
      first = false;
    } catch (const std::exception& e) {
      // The entry keeps what was read before the error and is written like the others.
      AM_STD::debugPrintf("%s", fmt::format("ERROR: file not found during scan '{}' - {}",
                                            narrowPath(entry.filePath), e.what()));
    }
    ++done;
    publishScanProgress(float(double(done) / double(found)));
    if (mAbortRequest) {
      AM_STD::debugPrintf("terminate during scan presets detected.");
      return;
    }
  }
  for (const auto& [text, count] : mDroppedTags)
    AM_STD::debugPrintf("Dropping tag '%s' %d times.\n", text, count);
}

// ---- Writing the rows

bool Database::Impl::insertScanEntries(std::vector<PresetScanEntry>& entries, bool profile,
                                       int mode) {
  const AM_Sqlite::Database& connection = scanConnection();
  // A library in memory shares its one connection with the editor: held for this transaction,
  // so that none of the editor's statements joins it.
  const AM_Sqlite::ExclusiveUse use(connection, kScanWriteBudgetNanoseconds);
  AM_Sqlite::TransactionGuard transaction(connection,
                                          AM_Sqlite::TransactionGuard::Begin::Immediate);
  // Every failure rolls the whole transaction back: the rows, their tags and the marks stay as
  // they were before the scan, and the dump of the marks is kept for the next rebuild.
  const auto fail = [&transaction](const char* format, const std::exception& e) {
    AM_STD::debugPrintf(format, e.what());
    transaction.rollback();
    return false;
  };

  // Presets back in the library whose marks were kept aside.
  std::vector<KeptClaim> claims;
  if (mode == 0) {
    // The marks are copied in this transaction, right before the rows they belong to are
    // deleted: a copy made earlier could miss a mark set since, or be incomplete, and nothing
    // can change the marks between this copy and the restore below.
    try {
      ensurePrintTable(connection);
      dumpFavouritesOn(connection, profile);
    } catch (const AM_Sqlite::sqlite_exception& e) {
      return fail(
          "the favourite marks could not be dumped; the preset rows are kept as they "
          "were. sqlite error:%s\n",
          e);
    }
    try {
      // The rows keep their IDs (the lists, the searches and other processes hold them), those
      // of moved presets too.
      if (const std::size_t moved = keepPresetIDs(connection, entries, claims))
        AM_STD::debugPrintf("%zu presets were found under other folders; they keep their IDs.",
                            moved);
      AM_Sqlite::exec(connection,
                      "DELETE FROM presets; DELETE FROM tagMap; DELETE FROM main.presetPrints;");
    } catch (const AM_Sqlite::sqlite_exception& e) {
      return fail("could not clear tables, error: %s\n", e);
    }
  }

  std::uint64_t stepStart = monotonicNanoseconds();
  try {
    if (mode == 1) {
      for (PresetScanEntry& entry : entries) entry.presetID = -1;
      claims = claimKeptIDsOn(connection, entries, {});
      // Above the IDs kept aside too: they are given back when their presets return.
      std::int64_t id =
          std::max(AM_Sqlite::queryInt64(connection, "SELECT MAX(presetID) FROM main.presets;"),
                   highestKeptPresetIDOn(connection)) +
          1;
      mNextPresetID = id;
      for (PresetScanEntry& entry : entries)
        if (entry.format != kFormatNone && entry.presetID < 0) entry.presetID = id++;
      settleClaims(claims, entries);
    }
    AM_Sqlite::Statement insert(connection, kScanInsertSql);
    for (const PresetScanEntry& entry : entries) {
      if (entry.format == kFormatNone) continue;
      insert.bindInt64(1, entry.presetID);
      insert.bindText(2, narrowPath(entry.filePath.stem()));
      insert.bindInt64(3, entry.format);
      insert.bindText(4, narrowPath(entry.databaseFolder));
      insert.bindInt64(5, entry.last);
      insert.bindText(6, entry.author);
      insert.bindText(7, entry.desc);
      insert.bindText(8, entry.use);
      insert.bindText(9, entry.bank);
      insert.run();
    }
    writePrintsOn(connection, entries);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    return fail("Database::Impl::insertPresets(preset) - sqlite error:%s\n", e);
  }
  logStep(profile, "preset inserted", stepStart);

  stepStart = monotonicNanoseconds();
  try {
    if (AM_Sqlite::exists(connection, "idt", "index"))
      AM_Sqlite::exec(connection, "ANALYZE idt;");
    else
      AM_STD::debugPrintf(
          "Performane Warning: index 'idt' does not exist. Operations might be slow.");
  } catch (const AM_Sqlite::sqlite_exception& e) {
    return fail("could not analyse index, error: %s\n", e);
  }
  logStep(profile, "index analysed", stepStart);

  stepStart = monotonicNanoseconds();
  try {
    AM_Sqlite::Statement insert(connection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
    for (const PresetScanEntry& entry : entries) {
      if (entry.format == kFormatNone) continue;
      for (const std::int64_t tagID : entry.tags) {
        insert.bindInt64(1, entry.presetID);
        insert.bindInt64(2, tagID);
        insert.run();
      }
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    return fail("Database::Impl::insertPresets(tags) - sqlite error:%s\n", e);
  }
  logStep(profile, "tags inserted", stepStart);

  if (mode == 0) {
    if (!restoreFavouritesOn(connection, profile)) {
      // Committing now would let the next set-up dump the incomplete marks over the only copy.
      AM_STD::debugPrintf(
          "the favourite marks could not be restored; the preset rows are kept "
          "as they were.");
      transaction.rollback();
      return false;
    }
    clearFavouritesDumpOn(connection, profile, mUnreadFolders);
  }
  try {
    if (const std::size_t given = giveBackKeptMarksOn(connection, claims))
      AM_STD::debugPrintf("%zu favourite and junk marks came back with their presets.", given);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    return fail("the kept favourite marks could not be given back, error: %s\n", e);
  }

  stepStart = monotonicNanoseconds();
  transaction.end();
  logStep(profile, "transaction", stepStart);
  return true;
}

// ---- One file outside a scan

std::optional<std::int64_t> Database::Impl::scanSingleFile(const fs::path& file,
                                                           const fs::path& rootDatabasePath,
                                                           const fs::path& rootFolder,
                                                           std::optional<std::int64_t> presetID) {
  return scanSingleFileWith(editorWriter(), file, rootDatabasePath, rootFolder, presetID);
}

std::optional<std::int64_t> Database::Impl::scanSingleFileWith(
    const Writer& writer, const fs::path& file, const fs::path& rootDatabasePath,
    const fs::path& rootFolder, std::optional<std::int64_t> presetID) {
  try {
    const std::optional<fs::path> databaseFolder =
        collectedDatabaseFolder(file, rootDatabasePath, rootFolder);
    if (!databaseFolder) return std::nullopt;
    const int format = formatOfFile(file);
    if (format == kFormatQvp)
      return addParsedPresetFileWith(writer, file, *databaseFolder, presetID);
    if (format != kFormatNone)
      return addPlainPresetFileWith(writer, file, *databaseFolder, format, presetID);
    AM_STD::debugPrintf("skipping scanning file %s", narrowPath(file));
  } catch (const std::exception& e) {
    AM_STD::debugPrintf(
        "%s", fmt::format("ERROR: scan single preset file '{}' - {}", narrowPath(file), e.what()));
  }
  return std::nullopt;
}

std::int64_t Database::Impl::addParsedPresetFile(const fs::path& file,
                                                 const fs::path& databaseFolder,
                                                 std::optional<std::int64_t> presetID) {
  return addParsedPresetFileWith(editorWriter(), file, databaseFolder, presetID);
}

std::int64_t Database::Impl::addParsedPresetFileWith(const Writer& writer, const fs::path& file,
                                                     const fs::path& databaseFolder,
                                                     std::optional<std::int64_t> presetID) {
  PresetScanEntry entry;
  entry.format = kFormatQvp;
  entry.filePath = file;
  entry.databaseFolder = databaseFolder;
  entry.last = lastWriteSeconds(file);
  const AM_FileView view = AM_FileView::open(file);
  if (!view) throw std::runtime_error("the file cannot be read");
  TagLookup lookup(writer.connection);
  PresetParseDelegate delegate(lookup, *mTaxonomy, entry, nullptr);
  const std::string_view bytes(view.data(), std::size_t(view.size()));
  AM_Parser::parseMetaComment(bytes, delegate);
  std::optional<KeptClaim> claim;
  if (!presetID) claim = claimKeptMark(writer, file, kFormatQvp, bytes, presetID);
  const std::int64_t id =
      insertRowWith(writer, narrowPath(file.stem()), kFormatQvp, databaseFolder, entry.last,
                    entry.author, entry.desc, entry.use, entry.bank, presetID);
  if (id >= 0) {
    tagsNoCheckOn(writer.connection, id, entry.tags);
    storePrintOn(writer.connection, id, bytes);
    giveBackKeptMark(writer, claim, id);
  }
  return id;
}

std::optional<Database::Impl::KeptClaim> Database::Impl::claimKeptMark(
    const Writer& writer, const fs::path& file, int format, std::string_view bytes,
    std::optional<std::int64_t>& presetID) {
  try {
    KeptClaim claim{narrowPath(file.stem()), format, std::int64_t(bytes.size()),
                    contentHash(bytes)};
    const std::vector<std::int64_t> kept =
        keptPresetIDsOn(writer.connection, claim.name, format, claim.size, claim.hash);
    if (kept.empty()) return std::nullopt;
    claim.keptID = kept.front();
    if (!presetIDInUseOn(writer.connection, claim.keptID)) presetID = claim.keptID;
    return claim;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // The preset comes in without its old mark, which stays kept for a later return.
    AM_STD::debugPrintf("the kept marks could not be looked up: sqlite error:%s\n", e.what());
    return std::nullopt;
  }
}

void Database::Impl::giveBackKeptMark(const Writer& writer, std::optional<KeptClaim>& claim,
                                      std::int64_t presetID) {
  if (!claim) return;
  claim->presetID = presetID;
  try {
    giveBackKeptMarksOn(writer.connection, {*claim});
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("the kept mark of preset %lld could not be given back: sqlite error:%s\n",
                        static_cast<long long>(presetID), e.what());
  }
}

std::int64_t Database::Impl::addPlainPresetFile(const fs::path& file,
                                                const fs::path& databaseFolder, int format,
                                                std::optional<std::int64_t> presetID) {
  return addPlainPresetFileWith(editorWriter(), file, databaseFolder, format, presetID);
}

std::int64_t Database::Impl::addPlainPresetFileWith(const Writer& writer, const fs::path& file,
                                                    const fs::path& databaseFolder, int format,
                                                    std::optional<std::int64_t> presetID) {
  const AM_FileView view = AM_FileView::open(file);
  const std::string_view bytes =
      view ? std::string_view(view.data(), std::size_t(view.size())) : std::string_view();
  std::optional<KeptClaim> claim;
  if (view && !presetID) claim = claimKeptMark(writer, file, format, bytes, presetID);
  const std::int64_t id = insertRowWith(writer, narrowPath(file.stem()), format, databaseFolder,
                                        lastWriteSeconds(file), {}, {}, {}, {}, presetID);
  if (id >= 0 && view) {
    storePrintOn(writer.connection, id, bytes);
    giveBackKeptMark(writer, claim, id);
  }
  return id;
}

}  // namespace AM_Presets
