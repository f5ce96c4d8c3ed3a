// The meta-comment delegate that fills a scan entry from a preset's meta comment, with the
// tag lookups it runs on the tags tables.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetScan.h"
#include "AM_Tags.h"
#include "AM_TextUtils.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

// Key "Character" and value "Warm" give "Character:Warm"; with category "Tone" between them the
// text is "Character:Tone:Warm".
std::string tagText(std::string_view key, std::string_view category, std::string_view value) {
  std::string text(key);
  if (!category.empty()) text.append(":").append(category);
  return text.append(":").append(value);
}

}  // namespace

// The epoch of file_clock depends on the implementation, so the time is converted to the system
// clock before it is counted in seconds. Fractions are dropped, and a file whose time cannot be
// read makes last_write_time throw.
std::int64_t lastWriteSeconds(const fs::path& file) {
  const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
}

// ---- Tag lookups

TagLookup::TagLookup(AM_Sqlite::Database connection) : mConnection(std::move(connection)) {}

// Asks the cache, then the tagGroups table, then the taxonomy's aliases, so a group in the
// database wins over an alias. An unknown name is remembered too and costs no second query; an
// SQLite error is logged and not remembered, so the next call tries again.
std::optional<std::int64_t> TagLookup::groupID(const AM_Tags::Description* taxonomy,
                                               std::string_view name,
                                               std::optional<std::int64_t> parentID) {
  // Top-level groups are filed under parent -1, which keeps them apart from subgroups of the same
  // name as long as no real group has that ID.
  Key key(parentID.value_or(-1), std::string(name));
  if (const auto known = mGroups.find(key); known != mGroups.end()) return known->second;
  // Moves the key away, so it may run only once per call, which holds because its uses are all
  // return statements. A full cache takes no more entries, but further names are still looked up.
  const auto remember = [&](std::optional<std::int64_t> id) {
    if (mGroups.size() < kRemembered) mGroups.emplace(std::move(key), id);
    return id;
  };
  try {
    // Two statements are needed because in SQL "parentID=?" matches no row when NULL is bound;
    // top-level groups need IS NULL.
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
    const bool found = query->next();
    const std::int64_t id = found ? query->getInt64(0) : 0;
    query->reset();
    if (found) return remember(id);
    if (taxonomy)
      if (const AM_Tags::TagGroup* group = taxonomy->findGroupByAlias(name))
        return remember(group->groupID);
    return remember(std::nullopt);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  return std::nullopt;
}

// Has no catch, unlike groupID, so an SQLite error reaches the caller. Misses are remembered as
// well as hits.
std::optional<std::int64_t> TagLookup::tagID(std::string_view name, std::int64_t tagGroupID) {
  Key key(tagGroupID, std::string(name));
  if (const auto known = mTags.find(key); known != mTags.end()) return known->second;
  if (!mTag)
    mTag = AM_Sqlite::prepare(mConnection, "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;");
  mTag->reset();
  mTag->bindText(1, name);
  mTag->bindInt64(2, tagGroupID);
  std::optional<std::int64_t> id;
  // A row with a null tagID gives -1, which counts as found; nullopt means that there was no row,
  // and it sends addTag on to the aliases.
  if (mTag->next()) id = mTag->isNull(0) ? -1 : mTag->getInt64(0);
  mTag->reset();
  if (mTags.size() < kRemembered) mTags.emplace(std::move(key), id);
  return id;
}

// ---- The meta-comment delegate

PresetParseDelegate::PresetParseDelegate(TagLookup& lookup, const AM_Tags::Description& taxonomy,
                                         PresetScanEntry& entry, DroppedTagTally* tally)
    : mLookup(lookup), mTaxonomy(taxonomy), mEntry(entry), mTally(tally) {}

void PresetParseDelegate::setFavouriteCount(int) {
  throw std::runtime_error("favourties can't be defined in presets");
}

// The member pointers let addValue fill any of these fields by one path. The third column is the
// placeholder text to be stored as empty, null for keys that have none.
const PresetParseDelegate::TextKey PresetParseDelegate::kTextKeys[4] = {
    {"Author", &PresetScanEntry::author, "[no Author]", "[unknown] author name found."},
    {"Usage", &PresetScanEntry::use, nullptr, nullptr},
    {"Description", &PresetScanEntry::desc, nullptr, nullptr},
    {"Bank", &PresetScanEntry::bank, "[no Bank]", "[no bank] bank name found."},
};

// Sets the state that setCategory and addValue work on, so it must come first for each key. Both
// groups are cleared so that a category of the key before cannot catch this key's tags. With an
// unknown key the group stays empty and addTag drops its values.
void PresetParseDelegate::beginKey(std::string_view key) {
  mGroup.reset();
  mSubGroup.reset();
  const auto text = std::find_if(std::begin(kTextKeys), std::end(kTextKeys),
                                 [&](const TextKey& known) { return known.key == key; });
  if (text != std::end(kTextKeys)) {
    mTarget = Target::Text;
    mTextKey = text;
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
  // An unknown category leaves the subgroup empty, and addTag then files the values under the
  // key's main group.
  mSubGroup = mGroup ? mLookup.groupID(&mTaxonomy, category, mGroup) : std::nullopt;
}

void PresetParseDelegate::addValue(std::string_view key, std::string_view category,
                                   std::string_view value, std::optional<std::string_view>,
                                   int encoding) {
  switch (mTarget) {
    // beginKey sets one of the other two targets, so this case means that a value came before any
    // key.
    case Target::None:
      throw std::runtime_error("no tag type set");
    case Target::TagGroup:
      addTag(key, category, value);
      return;
    case Target::Text:
      break;
  }
  std::string& field = mEntry.*(mTextKey->field);
  // Assigns and does not append, so when a text key has several values the last one stays.
  field = AM_STD::unescapeToString(AM_STD::legacyTextToUtf8(value, encoding));
  // An author of "[no Author]" is stored as empty, since PresetMetaParentFolder adds a folder of
  // that name for empty values; kept as text, it would count as an author of its own.
  if (mTextKey->noneValue && field == mTextKey->noneValue) {
    field.clear();
    AM_STD::debugPrintf("%s", mTextKey->noneLog);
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
    // Unknown tags are left out of the entry and only counted by their full text, if the caller
    // passed a tally.
    if (mTally) ++(*mTally)[tagText(key, category, value)];
    return;
  }
  // IDs are compared and not texts, so a tag given once by name and once by alias is also caught,
  // and the entry holds each ID once.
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

}  // namespace AM_Presets
