#pragma once
// What the preset library knows of one preset beyond its file: author, usage, description and
// bank (byte strings; UTF-8 in the database), and its tag IDs grouped by tag group. The
// database's metadata query and the meta-comment reader fill it; the meta-comment writer turns
// it into a comment.
//
// Thread: a plain record with one owner.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PresetMetaData {
  std::string author;
  std::string usage;
  std::string description;
  std::string bank;
  // Tag-group ID (a sub-group's own ID for tags of a sub-group) to the preset's tag IDs in that
  // group, in order. The favourite marks (group 0) are never in it.
  std::map<std::int64_t, std::vector<std::int64_t>> tags;
};
