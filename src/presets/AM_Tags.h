#pragma once
// The tag taxonomy of a preset library in memory: named tag groups (some with sub-groups),
// their tags and alternative names, the favourite marks (group 0), and the NKS mapping. It is
// loaded from the tags database, which the library attaches as "tagsDB" (AM_TagsDatabase.h
// builds it from the product's tag-list file); the preset database stores only the tag IDs.
//
// Tag IDs: group k owns the IDs from k * 10000 upwards; the favourite marks are 0 ("Junk") to
// 97. A sub-group shown as a group has a tag of its own name at the first ID of its range.
//
//   AM_Tags::Description tags;
//   tags.loadFromDatabase(connection);      // connection with "tagsDB" attached
//   std::string text = tags.tagName(id, 1); // "Bass:Sub"
//
// Thread: loading runs on the thread that sets up the library; afterwards the taxonomy is
// read-only and is read from the editor thread and the scan thread at once. Lookups return
// pointers into it that are valid until the next load.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_Sqlite.h"
#include "NKS_Mapping.h"

struct PresetMetaData;

namespace AM_Tags {

// Name comparison of the lookups: 0 when equal.
using Compare = int (*)(std::string_view, std::string_view);
int compareExact(std::string_view a, std::string_view b);
int compareIgnoringCase(std::string_view a, std::string_view b);  // ASCII letters

struct Tag {
  std::int64_t tagID = 0;
  std::string name;
  std::vector<std::string> alternatives;
};

struct TagGroup final : NKS_TagGroupNames {
  std::int64_t groupID = 0;
  std::string name;
  // The name shown: the name, except that "Features" shows as "Application" for an effect.
  std::string displayName;
  std::int32_t mode = 0;  // 1 "Character", 2 a "Favourites" group made without tag list
  std::optional<std::int64_t> parentID;  // set for sub-groups
  std::int64_t lowestTagID = std::numeric_limits<std::int64_t>::max();
  std::int64_t highestTagID = std::numeric_limits<std::int64_t>::min();
  std::vector<std::string> alternatives;
  std::vector<Tag> tags;  // in database order

  // The first tag whose name (findTag) or one of whose alternative names (findTagByAlias)
  // compares equal; null when none does.
  const Tag* findTag(std::string_view name, Compare compare) const;
  const Tag* findTagByAlias(std::string_view name, Compare compare) const;
  // The tag of that ID, or null.
  const Tag* findTagID(std::int64_t tagID) const;

  bool resolveTag(std::string& name) const override;
};

// One entry of a preset's tags for the meta comment.
struct TagEntry {
  std::int64_t tagID = -1;  // -1: an ID the sub-group does not hold
  std::string text;
  std::vector<std::string> alternatives;
};

class Description : public NKS_TagNames {
 public:
  Description() = default;
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;
  virtual ~Description();

  // Replaces the groups and tags by those of the attached tags database ("tagsDB") and, when it
  // holds at least two groups, the NKS mapping by a new one filled from its NKS tables. The
  // settings stay as they were when tagGlobals has no row. SQLite errors throw
  // (AM_Sqlite::sqlite_exception); an error while filling the NKS mapping is logged ("ERROR:
  // creating NKS map: ...") and keeps the rows added so far.
  void loadFromDatabase(const AM_Sqlite::Database& connection);

  const std::vector<TagGroup>& groups() const { return mGroups; }
  const NKS_Mapping* mapping() const { return mMapping.get(); }
  int nksKind() const { return mNksKind; }        // 0 instrument, 1 effect
  int nksVersion() const { return mNksVersion; }  // 0 NKS 1.0, 1 NKS 1.5
  bool displaysGroups() const { return mDisplaysGroups; }

  // The first group whose name compares equal; null when none does.
  const TagGroup* findGroup(std::string_view name, Compare compare) const;
  // The first group one of whose alternative names equals the text exactly; null when none does.
  const TagGroup* findGroupByAlias(std::string_view text) const;
  const TagGroup* findGroupID(std::int64_t groupID) const;
  // The groups whose parent is the group, in order.
  std::vector<const TagGroup*> subGroupsOf(const TagGroup& group) const;
  // The number of the group's tags, or, when it has none, of its sub-groups.
  std::size_t subGroupCount(const TagGroup& group) const;

  // The display text of a tag; empty when no group holds the ID. Style 1: a tag of a sub-group
  // as "sub-group:tag" (the sub-group's own-name tag as the sub-group's name); style 2: the
  // tag's first alternative name when it has one; otherwise the tag's name.
  std::string tagName(std::int64_t tagID, int style) const;
  // The style-1 names joined with ", ".
  std::string tagListText(const std::vector<std::int64_t>& tagIDs) const;
  // The tag IDs named in a comma-separated text, sorted, without duplicates. For a group with
  // sub-groups each piece is "group:tag" or a bare group name (its first tag); otherwise a tag
  // of the group. Names by exact name first, then by alternative name; unknown pieces dropped.
  std::vector<std::int64_t> parseTagList(std::string_view text, const TagGroup& group) const;
  // The tag IDs a search term names, letter case ignored: "tag" (one per group that has it),
  // "group:tag", or "Category:group:tag" ("Cat:" too).
  std::vector<std::int64_t> findTagIDs(std::string_view search) const;
  // The preset's entries for one top-level group, for the meta comment: per sub-group (in
  // taxonomy order) "sub-group:tag" for each listed ID, or, for a group without sub-groups, the
  // listed tags with their alternative names.
  std::vector<TagEntry> tagsOfGroup(std::int64_t groupID, const PresetMetaData& meta) const;

  const NKS_TagGroupNames* resolveGroup(std::string& name) const override;

  // The group a tag ID belongs to: the first sub-group (in taxonomy order) whose ID range holds
  // it, else the first top-level group whose range holds it; null when none does.
  const TagGroup* groupHoldingTag(std::int64_t tagID) const;

 private:
  void loadGlobals(const AM_Sqlite::Database& connection);
  void loadGroupsAndTags(const AM_Sqlite::Database& connection);
  void fillMapping(const AM_Sqlite::Database& connection, NKS_Mapping& mapping) const;

  std::vector<TagGroup> mGroups;
  std::unique_ptr<NKS_Mapping> mMapping;
  int mNksKind = 1;
  int mNksVersion = 0;
  bool mDisplaysGroups = true;
};

}  // namespace AM_Tags
