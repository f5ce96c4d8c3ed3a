/*
 * Turns the tables of the attached tags database into an in-memory list of groups and tags, and
 * translates between tag IDs, names and display texts. Loading goes settings, then groups with
 * their tags, then the NKS mapping, because each later step reads what an earlier one stored. From
 * text to ID, the lookups scan the groups in load order and compare names, falling back to
 * alternative names in most places. From ID to text, the range of tag IDs recorded per group picks
 * the group first, and the tag is then searched inside it.
 */
#include "AM_Tags.h"

#include <algorithm>
#include <unordered_map>

#include "AM_DebugLog.h"
#include "AM_PresetUtilities.h"
#include "PresetMetaData.h"

namespace AM_Tags {

namespace {

// Changes only the bytes A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The result points into the caller's characters and must not outlive them; a text of nothing but
// white space gives an empty view.
std::string_view trimmedView(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The tag of the name, else of the alternative name.
const Tag* tagNamed(const TagGroup& group, std::string_view name, Compare compare) {
  // The names of the whole group are tried before any alternative name, so a tag late in the group
  // that bears the name wins over an earlier one that merely lists it as an alternative.
  const Tag* tag = group.findTag(name, compare);
  return tag ? tag : group.findTagByAlias(name, compare);
}

// Runs the query and hands each row to the function.
template <class Row>
void forEachRow(const AM_Sqlite::Database& connection, const char* sql, Row&& row) {
  // The statement is local, so it is finalized even when the row function throws. A failing step
  // throws from next(), so a read error cannot pass for the end of the rows.
  AM_Sqlite::Statement query(connection, sql);
  while (query.next()) row(query);
}

}  // namespace

int compareExact(std::string_view a, std::string_view b) { return a.compare(b); }

// Orders like a dictionary: the first differing byte decides, and if there is none the shorter
// text comes first. "bass" against "Bassline" agrees in 4 bytes and gives -1; "Bass" against "bar"
// differs at the third, 's' after 'r', and gives 1.
int compareIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = lowerAscii(a[i]);
    const char y = lowerAscii(b[i]);
    // Compared as unsigned, so that bytes from 0x80 upwards sort after ASCII even where char is
    // signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---- TagGroup ---------------------------------------------------------------------------

const Tag* TagGroup::findTag(std::string_view name, Compare compare) const {
  for (const Tag& tag : tags)
    if (compare(tag.name, name) == 0) return &tag;
  return nullptr;
}

const Tag* TagGroup::findTagByAlias(std::string_view name, Compare compare) const {
  for (const Tag& tag : tags)
    for (const std::string& alternative : tag.alternatives)
      if (compare(alternative, name) == 0) return &tag;
  return nullptr;
}

const Tag* TagGroup::findTagID(std::int64_t tagID) const {
  // A group without tags keeps its initial range, lowest at the type's maximum and highest at its
  // minimum, so every ID is turned away here.
  if (tagID < lowestTagID || tagID > highestTagID) return nullptr;
  for (const Tag& tag : tags)
    if (tag.tagID == tagID) return &tag;
  return nullptr;
}

// Replaces an alternative name by the tag's proper name; when nothing matches, the caller's text
// stays as it was.
bool TagGroup::resolveTag(std::string& name) const {
  const Tag* tag = tagNamed(*this, name, compareExact);
  if (!tag) return false;
  name = tag->name;
  return true;
}

// ---- Description: loading -----------------------------------------------------------------

Description::~Description() = default;

void Description::loadFromDatabase(const AM_Sqlite::Database& connection) {
  // Must come before the groups, whose display names depend on the kind read here.
  loadGlobals(connection);
  loadGroupsAndTags(connection);
  // With fewer than two groups the mapping of an earlier load, if there was one, stays in place.
  if (mGroups.size() < 2) return;
  // The new mapping replaces the old one before it is filled, so a failure part-way leaves the
  // rules read so far in use.
  mMapping = std::make_unique<NKS_DefaultMapping>();
  try {
    fillMapping(connection, *mMapping);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("ERROR: creating NKS map: %s", e.what());
  }
}

void Description::loadGlobals(const AM_Sqlite::Database& connection) {
  forEachRow(connection, "SELECT displaysGroups, NKSKind FROM tagsDB.tagGlobals;",
             [&](AM_Sqlite::Statement& row) {
               mDisplaysGroups = row.getInt64(0) != 0;
               mNksKind = row.getInt64(1) != 0 ? 1 : 0;
             });
  // Runs as a statement of its own, so if it fails, the two settings above have already been
  // stored when the exception leaves. Any non-zero version counts as 1.
  forEachRow(connection, "SELECT NKSVersion FROM tagsDB.tagGlobals;",
             [&](AM_Sqlite::Statement& row) { mNksVersion = row.getInt64(0) != 0 ? 1 : 0; });
}

void Description::loadGroupsAndTags(const AM_Sqlite::Database& connection) {
  // Filled apart from mGroups and moved in at the end, so an SQLite error while reading leaves the
  // previous groups intact.
  std::vector<TagGroup> groups;
  // Holds positions instead of pointers, because the vector may move its groups each time it
  // grows.
  std::unordered_map<std::int64_t, std::size_t> indexOfGroup;
  forEachRow(connection, "SELECT tagGroupID, name, mode, parentID, alt FROM tagsDB.tagGroups;",
             [&](AM_Sqlite::Statement& row) {
               TagGroup& group = groups.emplace_back();
               group.groupID = row.getInt64(0);
               group.name = row.getString(1);
               group.displayName =
                   mNksKind == 1 && group.name == "Features" ? "Application" : group.name;
               group.mode = std::int32_t(row.getInt64(2));
               // A NULL parent leaves the optional empty, which marks a top-level group; reading
               // it as an integer would give 0, a possible group ID.
               if (!row.isNull(3)) group.parentID = row.getInt64(3);
               group.alternatives = splitByRegex(row.getString(4), "[/]");
               // emplace keeps the first entry, so if two rows share a group ID, the tags go to
               // the earlier group.
               indexOfGroup.emplace(group.groupID, groups.size() - 1);
             });
  forEachRow(connection, "SELECT tagID, name, tagGroupID, alt FROM tagsDB.tags;",
             [&](AM_Sqlite::Statement& row) {
               const auto found = indexOfGroup.find(row.getInt64(2));
               // A tag whose group was not loaded is skipped.
               if (found == indexOfGroup.end()) return;
               TagGroup& group = groups[found->second];
               Tag& tag = group.tags.emplace_back();
               tag.tagID = row.getInt64(0);
               tag.name = row.getString(1);
               tag.alternatives = splitByRegex(row.getString(3), "[/]");
               // Widens the group's range to include this tag: after IDs 20000 and 20003 it is
               // 20000 to 20003. findTagID and groupHoldingTag rely on it, so code that adds tags
               // must keep it up to date.
               group.lowestTagID = std::min(group.lowestTagID, tag.tagID);
               group.highestTagID = std::max(group.highestTagID, tag.tagID);
             });
  mGroups = std::move(groups);
}

// Needs the groups already in place, since the mapping is handed this object and its "Features"
// and "Character" groups, either of which is null when absent.
void Description::fillMapping(const AM_Sqlite::Database& connection, NKS_Mapping& mapping) const {
  using AM_Sqlite::Statement;
  forEachRow(connection, "SELECT type,subtype FROM tagsDB.NKSPreDefinedTypes;",
             [&](Statement& row) { mapping.addDefaultType(row.getString(0), row.getString(1)); });
  forEachRow(connection, "SELECT mode FROM tagsDB.NKSPreDefinedModes;",
             [&](Statement& row) { mapping.addDefaultMode(row.getString(0)); });
  forEachRow(connection, "SELECT maptype,category,subcategory,type,subtype FROM tagsDB.NKSTypes;",
             [&](Statement& row) {
               mapping.addCategoryType(int(row.getInt64(0)), row.getString(1), row.getString(2),
                                       row.getString(3), row.getString(4), *this);
             });
  const TagGroup* features = findGroup("Features", compareExact);
  forEachRow(connection, "SELECT feature,mode FROM NKSFeatureApplicationModes;",
             [&](Statement& row) {
               mapping.addFeatureMode(row.getString(0), row.getString(1), features);
             });
  const TagGroup* character = findGroup("Character", compareExact);
  forEachRow(connection, "SELECT character,mode FROM tagsDB.NKSCharacterModes;",
             [&](Statement& row) {
               mapping.addCharacterMode(row.getString(0), row.getString(1), character);
             });
  // Querying a missing table would throw and be logged as a failed mapping; the check lets a
  // database without this table load quietly.
  if (AM_Sqlite::tableExists(connection, "tagsDB.NKSCategoryModes"))
    forEachRow(connection, "SELECT category,subcategory,mode FROM tagsDB.NKSCategoryModes;",
               [&](Statement& row) {
                 mapping.addCategoryMode(row.getString(0), row.getString(1), row.getString(2),
                                         *this);
               });
}

// ---- Description: lookups -----------------------------------------------------------------

const TagGroup* Description::findGroup(std::string_view name, Compare compare) const {
  for (const TagGroup& group : mGroups)
    if (compare(group.name, name) == 0) return &group;
  return nullptr;
}

const TagGroup* Description::findGroupByAlias(std::string_view text) const {
  for (const TagGroup& group : mGroups)
    for (const std::string& alternative : group.alternatives)
      if (alternative == text) return &group;
  return nullptr;
}

const TagGroup* Description::findGroupID(std::int64_t groupID) const {
  for (const TagGroup& group : mGroups)
    if (group.groupID == groupID) return &group;
  return nullptr;
}

std::vector<const TagGroup*> Description::subGroupsOf(const TagGroup& group) const {
  std::vector<const TagGroup*> subGroups;
  // An empty parentID never equals a number, so top-level groups are not taken for children, not
  // even of group 0.
  for (const TagGroup& candidate : mGroups)
    if (candidate.parentID == group.groupID) subGroups.push_back(&candidate);
  return subGroups;
}

std::size_t Description::subGroupCount(const TagGroup& group) const {
  return group.tags.empty() ? subGroupsOf(group).size() : group.tags.size();
}

// Tests ranges, not membership: with tags 20000 and 20005, ID 20003 still finds the group, and
// only findTagID then tells that the tag is missing. Two passes let a sub-group win over a
// top-level group that stands earlier.
const TagGroup* Description::groupHoldingTag(std::int64_t tagID) const {
  const auto holds = [tagID](const TagGroup& g) {
    return tagID >= g.lowestTagID && tagID <= g.highestTagID;
  };
  for (const TagGroup& group : mGroups)
    if (group.parentID && holds(group)) return &group;
  for (const TagGroup& group : mGroups)
    if (!group.parentID && holds(group)) return &group;
  return nullptr;
}

std::string Description::tagName(std::int64_t tagID, int style) const {
  const TagGroup* group = groupHoldingTag(tagID);
  const Tag* tag = group ? group->findTagID(tagID) : nullptr;
  if (!tag) return {};
  // In a sub-group "Bass" the tag "Sub" gives "Bass:Sub" and the tag "Bass" just "Bass". Tags of
  // top-level groups fall through to their plain name.
  if (style == 1 && group->parentID)
    return tag->name == group->name ? group->name : group->name + ":" + tag->name;
  if (style == 2 && !tag->alternatives.empty()) return tag->alternatives.front();
  return tag->name;
}

std::string Description::tagListText(const std::vector<std::int64_t>& tagIDs) const {
  std::string text;
  for (std::size_t i = 0; i < tagIDs.size(); ++i) {
    if (i > 0) text += ", ";
    text += tagName(tagIDs[i], 1);
  }
  return text;
}

// Reads the form that tagListText writes. In a group with sub-groups, "Bass:Sub, Bass" yields the
// ID of "Sub" in "Bass" and that of the first tag of "Bass".
std::vector<std::int64_t> Description::parseTagList(std::string_view text,
                                                    const TagGroup& group) const {
  const bool hasSubGroups = !subGroupsOf(group).empty();
  // Searches all groups, not just the sub-groups of the one given.
  const auto groupNamed = [this](std::string_view name) {
    const TagGroup* found = findGroup(name, compareExact);
    return found ? found : findGroupByAlias(name);
  };
  std::vector<std::int64_t> ids;
  for (const std::string& piece : splitByRegex(text, "[,]")) {
    const Tag* tag = nullptr;
    if (!hasSubGroups) {
      tag = tagNamed(group, piece, compareExact);
    } else if (const std::size_t colon = piece.find(':'); colon != std::string::npos) {
      // Splits at the first colon, so any later colon belongs to the tag name; spaces around
      // either part are dropped.
      const std::string_view whole(piece);
      if (const TagGroup* named = groupNamed(trimmedView(whole.substr(0, colon))))
        tag = tagNamed(*named, trimmedView(whole.substr(colon + 1)), compareExact);
    } else if (const TagGroup* named = groupNamed(piece); named && !named->tags.empty()) {
      tag = &named->tags.front();
    }
    if (tag) ids.push_back(tag->tagID);
  }
  // unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<std::int64_t> Description::findTagIDs(std::string_view search) const {
  std::vector<std::string> pieces = splitByRegex(search, "[:]");
  std::vector<std::int64_t> ids;
  if (pieces.size() == 1) {
    for (const TagGroup& group : mGroups)
      if (const Tag* tag = tagNamed(group, pieces[0], compareIgnoringCase))
        ids.push_back(tag->tagID);
    return ids;
  }
  if (pieces.size() == 3) {
    if (compareIgnoringCase(pieces[0], "Category") != 0 &&
        compareIgnoringCase(pieces[0], "Cat") != 0)
      return ids;
    // Without its prefix, "Cat:Bass:Sub" is handled below like "Bass:Sub".
    pieces.erase(pieces.begin());
  }
  if (pieces.size() != 2) return ids;
  // Here the group is matched by name alone; alternative names count only for the tag.
  if (const TagGroup* group = findGroup(pieces[0], compareIgnoringCase))
    if (const Tag* tag = tagNamed(*group, pieces[1], compareIgnoringCase))
      ids.push_back(tag->tagID);
  return ids;
}

std::vector<TagEntry> Description::tagsOfGroup(std::int64_t groupID,
                                               const PresetMetaData& meta) const {
  std::vector<TagEntry> entries;
  const TagGroup* group = findGroupID(groupID);
  if (!group) return entries;
  const std::vector<const TagGroup*> subGroups = subGroupsOf(*group);
  if (subGroups.empty()) {
    // The preset's lists are keyed by group ID; a group with sub-groups is read through their IDs,
    // and a list under its own ID is not consulted.
    const auto listed = meta.tags.find(groupID);
    if (listed == meta.tags.end()) return entries;
    for (const std::int64_t id : listed->second)
      if (const Tag* tag = group->findTagID(id))
        entries.push_back({id, tag->name, tag->alternatives});
    return entries;
  }
  for (const TagGroup* subGroup : subGroups) {
    const auto listed = meta.tags.find(subGroup->groupID);
    if (listed == meta.tags.end()) continue;
    for (const std::int64_t id : listed->second) {
      const Tag* tag = subGroup->findTagID(id);
      // An unknown ID leaves a default entry with tagID -1 here, whereas the branch without
      // sub-groups drops it. Unlike tagName, this spells out the own-name tag in full, as
      // "Bass:Bass".
      entries.push_back(tag ? TagEntry{id, subGroup->name + ":" + tag->name, {}} : TagEntry{});
    }
  }
  return entries;
}

// On a match, by name or else by alternative name, the caller's text becomes the group's proper
// name; otherwise it is left alone and the result is null.
const NKS_TagGroupNames* Description::resolveGroup(std::string& name) const {
  const TagGroup* group = findGroup(name, compareExact);
  if (!group) group = findGroupByAlias(name);
  if (group) name = group->name;
  return group;
}

}  // namespace AM_Tags
