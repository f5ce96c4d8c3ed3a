// Reading preset files into a library: the meta-comment delegate, the insertion of one file
// outside a scan (a preset saved, changed or dropped in), and the scan body that the scan
// thread runs.
#include "AM_PresetScan.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetUtilities.h"
#include "AM_TextUtils.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

constexpr double kSlowScanSeconds = 60.0;
constexpr std::uint64_t kSlowScanSliceNanoseconds = 100000000ull;

std::string tagText(std::string_view key, std::string_view category, std::string_view value) {
  std::string text(key);
  if (!category.empty()) text.append(":").append(category);
  return text.append(":").append(value);
}

}  // namespace

std::int64_t lastWriteSeconds(const fs::path& file) {
  const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
}

// ---- Tag lookups

TagLookup::TagLookup(AM_Sqlite::Database connection) : mConnection(std::move(connection)) {}

std::optional<std::int64_t> TagLookup::groupID(const AM_Tags::Description* taxonomy,
                                               std::string_view name,
                                               std::optional<std::int64_t> parentID) {
  try {
    AM_Sqlite::StatementPtr& query = parentID ? mSubGroup : mTopGroup;
    if (!query)
      query = AM_Sqlite::prepare(
          mConnection, parentID
                           ? "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID=?;"
                           : "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID IS NULL;");
    query->reset();
    query->bindText(1, name);
    if (parentID) query->bindInt64(2, *parentID);
    // Reset once read: a statement left running would hold the connection's transaction open.
    const bool found = query->step() == SQLITE_ROW;
    const std::int64_t id = found ? query->getInt64(0) : 0;
    query->reset();
    if (found) return id;
    if (taxonomy)
      if (const AM_Tags::TagGroup* group = taxonomy->findGroupByAlias(name)) return group->groupID;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  return std::nullopt;
}

std::optional<std::int64_t> TagLookup::tagID(std::string_view name, std::int64_t tagGroupID) {
  if (!mTag)
    mTag = AM_Sqlite::prepare(mConnection, "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;");
  mTag->reset();
  mTag->bindText(1, name);
  mTag->bindInt64(2, tagGroupID);
  std::optional<std::int64_t> id;
  if (mTag->step() == SQLITE_ROW) id = mTag->isNull(0) ? -1 : mTag->getInt64(0);
  mTag->reset();
  return id;
}

// ---- The meta-comment delegate

PresetParseDelegate::PresetParseDelegate(AM_Sqlite::Database connection,
                                         const AM_Tags::Description& taxonomy,
                                         PresetScanEntry& entry, DroppedTagTally* tally)
    : mLookup(std::move(connection)), mTaxonomy(taxonomy), mEntry(entry), mTally(tally) {}

void PresetParseDelegate::setFavouriteCount(int) {
  throw std::runtime_error("favourties can't be defined in presets");
}

void PresetParseDelegate::beginKey(std::string_view key) {
  mGroup.reset();
  mSubGroup.reset();
  if (key == "Author") {
    mTarget = Target::Author;
  } else if (key == "Usage") {
    mTarget = Target::Usage;
  } else if (key == "Description") {
    mTarget = Target::Description;
  } else if (key == "Bank") {
    mTarget = Target::Bank;
  } else {
    mTarget = Target::TagGroup;
    mGroup = mLookup.groupID(&mTaxonomy, key, std::nullopt);
    if (!mGroup)
      AM_STD::debugPrintf("error: tag-category %s not in definition file!\n", std::string(key));
  }
}

void PresetParseDelegate::setCategory(std::string_view key, std::string_view category,
                                      std::optional<std::string_view>) {
  const std::optional<std::int64_t> group = mLookup.groupID(&mTaxonomy, key, std::nullopt);
  if (!group)
    AM_STD::debugPrintf("error: tag list has not tag-category with name %s requested by %s\n",
                        std::string(key), std::string(category));
  else if (group != mGroup)
    throw std::runtime_error("error: tag list category set to different category");
  mSubGroup = mGroup ? mLookup.groupID(&mTaxonomy, category, mGroup) : std::nullopt;
}

void PresetParseDelegate::addValue(std::string_view key, std::string_view category,
                                   std::string_view value, std::optional<std::string_view>,
                                   int encoding) {
  std::string* field = nullptr;
  switch (mTarget) {
    case Target::Author:
      field = &mEntry.author;
      break;
    case Target::Usage:
      field = &mEntry.use;
      break;
    case Target::Description:
      field = &mEntry.desc;
      break;
    case Target::Bank:
      field = &mEntry.bank;
      break;
    case Target::TagGroup:
      addTag(key, category, value);
      return;
    case Target::None:
      throw std::runtime_error("no tag type set");
  }
  *field = AM_STD::unescapeToString(AM_STD::legacyTextToUtf8(value, encoding));
  if (mTarget == Target::Author && *field == "[no Author]") {
    field->clear();
    AM_STD::debugPrintf("[unknown] author name found.");
  } else if (mTarget == Target::Bank && *field == "[no Bank]") {
    field->clear();
    AM_STD::debugPrintf("[no bank] bank name found.");
  }
}

void PresetParseDelegate::addTag(std::string_view key, std::string_view category,
                                 std::string_view value) {
  const std::optional<std::int64_t> group = mSubGroup ? mSubGroup : mGroup;
  if (!group) return;
  std::optional<std::int64_t> tagID = mLookup.tagID(value, *group);
  if (!tagID)
    if (const AM_Tags::TagGroup* known = mTaxonomy.findGroupID(*group))
      if (const AM_Tags::Tag* tag = known->findTagByAlias(value, AM_Tags::compareExact))
        tagID = tag->tagID;
  if (!tagID) {
    if (mTally) ++(*mTally)[tagText(key, category, value)];
    return;
  }
  if (std::find(mEntry.tags.begin(), mEntry.tags.end(), *tagID) != mEntry.tags.end()) {
    // Told once per tag and file: a file repeating a tag endlessly must not fill the log.
    if (std::find(mReportedTwice.begin(), mReportedTwice.end(), *tagID) != mReportedTwice.end())
      return;
    mReportedTwice.push_back(*tagID);
    AM_STD::debugPrintf(
        "%s", fmt::format("Tag '{}' found twice in meta data of '{}/{}'. Will merge tags in "
                          "database.",
                          tagText(key, category, value), narrowPath(mEntry.databaseFolder),
                          narrowPath(mEntry.filePath.filename())));
    return;
  }
  mEntry.tags.push_back(*tagID);
}

// ---- One file outside a scan

std::optional<std::int64_t> Database::Impl::scanSingleFile(const fs::path& file,
                                                           const fs::path& rootDatabasePath,
                                                           const fs::path& rootFolder,
                                                           std::optional<std::int64_t> presetID) {
  try {
    std::error_code error;
    if (!fs::exists(file, error) || fs::file_size(file, error) == 0 || error) {
      AM_STD::debugPrintf("scanPresetFile: skipping preset file %s with byte size 0.",
                          narrowPath(file));
      return std::nullopt;
    }
    if (file.filename() == "default.qvp") return std::nullopt;
    const fs::path parent = file.parent_path();
    const std::optional<std::vector<std::string>> below = fileSystemPathBelow(rootFolder, parent);
    const fs::path databaseFolder = appendToDatabasePath(
        rootDatabasePath, below ? *below : std::vector<std::string>{narrowPath(parent)});
    const int format = formatOfFile(file);
    if (format == kFormatQvp) return addParsedPresetFile(file, databaseFolder, presetID);
    if (format != kFormatNone) return addPlainPresetFile(file, databaseFolder, format, presetID);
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
  PresetScanEntry entry;
  entry.format = kFormatQvp;
  entry.filePath = file;
  entry.databaseFolder = databaseFolder;
  entry.last = lastWriteSeconds(file);
  const AM_FileView view = AM_FileView::open(file);
  if (!view) throw std::runtime_error("the file cannot be read");
  PresetParseDelegate delegate(mConnection, *mTaxonomy, entry, nullptr);
  AM_Parser::parseMetaComment(std::string_view(view.data(), std::size_t(view.size())), delegate);
  const std::int64_t id =
      insertPresetRow(narrowPath(file.stem()), kFormatQvp, databaseFolder, entry.last, entry.author,
                      entry.desc, entry.use, entry.bank, presetID);
  if (id >= 0) tagsNoCheck(id, entry.tags);
  return id;
}

std::int64_t Database::Impl::addPlainPresetFile(const fs::path& file,
                                                const fs::path& databaseFolder, int format,
                                                std::optional<std::int64_t> presetID) {
  return insertPresetRow(narrowPath(file.stem()), format, databaseFolder, lastWriteSeconds(file),
                         {}, {}, {}, {}, presetID);
}

// ---- The scan body

bool Database::Impl::runScan(int, bool, bool slowScan, int) {
  std::lock_guard lock(mLibraryMutex);
  mScanRunning = true;
  const std::uint64_t start = monotonicNanoseconds();
  // Walking the roots and reading their files are not built yet: a scan finds no file and
  // leaves the rows as they are, and otherwise keeps every rule of a scan (status, flag,
  // change counter, stop requests).
  if (mAbortRequest) return markScanAborted();
  if (mStatus != kStatusReplacing) mStatus = kStatusReading;
  if (slowScan) {
    const double elapsed = double(monotonicNanoseconds() - start) * 1e-9;
    if (elapsed < kSlowScanSeconds) {
      const std::uint64_t deadline =
          monotonicNanoseconds() +
          std::uint64_t(kSlowScanSeconds - double(std::int64_t(elapsed))) * 1000000000ull;
      // Waited in slices, so that closing the library does not wait a minute for it.
      while (!mAbortRequest && monotonicNanoseconds() < deadline)
        sleepUntil(std::min(deadline, monotonicNanoseconds() + kSlowScanSliceNanoseconds));
    }
  }
  if (mAbortRequest) return markScanAborted();
  mStatus = kStatusReplacing;
  AM_STD::debugPrintf("preset scan completed in %.3f seconds.",
                      double(monotonicNanoseconds() - start) * 1e-9);
  // The editor thread shares the connection: these changes must not become part of one of its
  // statements' transactions (execAlone).
  AM_Sqlite::execAlone(mConnection,
                       "UPDATE main.globals SET tagCreate = (SELECT creation FROM "
                       "tagsDB.tagGlobals);",
                       kScanWriteBudgetNanoseconds);
  bumpChangeCounter(true);
  mStatus = kStatusReady;
  AM_Sqlite::execAlone(mConnection, "UPDATE main.globals SET scan=0;", kScanWriteBudgetNanoseconds);
  mScanRunning = false;
  return true;
}

}  // namespace AM_Presets
