// Reading the search field into a query, the tag rules of included tags, and the query shown
// back as the field's text.
#include "AM_SearchInput.h"

#include <algorithm>

#include "AM_PresetUtilities.h"
#include "AM_Tags.h"

namespace AM_Presets {

namespace {

// A name that several groups share names the tag of the last of them when that tag's ID is at
// least this; below it, the name is read as a group form.
constexpr std::int64_t kLastOfSeveralFrom = 12000;

// True for the bytes 0 to 32. Without the cast, UTF-8 bytes above 127 could be negative and would
// be trimmed away as blanks.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) < 33; }

std::string trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlankOrControl(text[begin])) ++begin;
  while (end > begin && isBlankOrControl(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Takes out one occurrence at most and leaves the order of the others; an absent ID changes
// nothing.
void removeFirst(std::vector<std::int64_t>& ids, std::int64_t id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found != ids.end()) ids.erase(found);
}

// Both bounds belong to the range.
void removeRange(std::vector<std::int64_t>& ids, std::int64_t lowest, std::int64_t highest) {
  std::erase_if(ids, [&](std::int64_t id) { return id >= lowest && id <= highest; });
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keeps empty pieces, so the result has at least one element even for an empty text;
// parseSearchInput relies on this when it takes parts.front().
std::vector<std::string> splitAt(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) {
      pieces.emplace_back(text.substr(begin));
      return pieces;
    }
    pieces.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

using TagSpecHandler = bool (*)(const std::vector<std::string>&, SearchQuery&,
                                const AM_Tags::Description&);

TagSpecHandler handlerOf(std::string_view keyword) {
  static constexpr struct {
    std::string_view keyword;
    TagSpecHandler handler;
  } kHandlers[] = {{"tag", addTagSpec}};
  for (const auto& entry : kHandlers)
    if (entry.keyword == keyword) return entry.handler;
  // An unknown keyword is read as a tag too. This is what makes the short form work: for "#warm"
  // the keyword is "warm" itself, and addTagSpec looks up that same text.
  return addTagSpec;
}

}  // namespace

void SearchItem::setQuery(std::string_view input, const std::vector<std::int64_t>& tagIDs,
                          const std::vector<std::int64_t>& groupIDs,
                          const AM_Tags::Description& taxonomy) {
  userInput = std::string(input);
  query.tagsExcluded.clear();
  query.searchPath.clear();
  // The given tags and groups must be in place before parsing, because includeTag checks the typed
  // tags against them and may remove some.
  query.tagsIncluded = tagIDs;
  query.allInGroup = groupIDs;
  if (input.empty())
    query.searchString.clear();
  else
    parseSearchInput(input, query, taxonomy);
}

SplitSearchInput splitSearchInput(std::string_view input) {
  std::vector<std::string> segments(1);
  bool quoted = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    const bool last = i + 1 == input.size();
    // A '#' opens a tag filter only outside quotes, at the start or after a blank, and with
    // something behind it. "bass #tag=warm" gives the search text "bass" and the filter
    // "tag=warm", while the '#' in "c#4" stays text.
    if (c == '#' && !quoted && !last && (i == 0 || isBlankOrControl(input[i - 1]))) {
      segments.emplace_back();
      continue;
    }
    // The quotes stay in the segment. One that is never closed turns every later '#' into plain
    // text.
    if (c == '"') quoted = !quoted;
    segments.back() += c;
  }
  SplitSearchInput split;
  split.searchText = trimmed(segments.front());
  for (std::size_t i = 1; i < segments.size(); ++i)
    if (std::string filter = trimmed(segments[i]); !filter.empty())
      split.tagSpecs.push_back(std::move(filter));
  return split;
}

void parseSearchInput(std::string_view input, SearchQuery& query,
                      const AM_Tags::Description& taxonomy) {
  SplitSearchInput split = splitSearchInput(input);
  query.searchString = std::move(split.searchText);
  for (const std::string& filter : split.tagSpecs) {
    const std::vector<std::string> parts = splitAt(filter, '=');
    // A filter with too many parts is skipped and the rest are still read; the result of
    // applyTagSpec is likewise ignored, so a filter that names nothing has no effect.
    if (parts.size() > 3) continue;
    applyTagSpec(asciiLower(parts.front()), parts, query, taxonomy);
  }
}

bool applyTagSpec(std::string_view keyword, const std::vector<std::string>& parts,
                  SearchQuery& query, const AM_Tags::Description& taxonomy) {
  return handlerOf(keyword)(parts, query, taxonomy);
}

// Reads the last part, so "tag=warm" and "warm" mean the same. The text is tried as a tag name
// first and then as a group form such as "Name:any", "Name:all" or "Name:*". False means the query
// was left as it was.
bool addTagSpec(const std::vector<std::string>& parts, SearchQuery& query,
                const AM_Tags::Description& taxonomy) {
  if (parts.empty() || parts.size() > 2) return false;
  const std::string& text = parts.back();
  const std::vector<std::int64_t> ids = taxonomy.findTagIDs(text);
  if (ids.size() == 1) return query.includeTag(ids.front(), taxonomy);
  // With the IDs 300 and 12010 the tag 12010 is taken; with 300 and 400 the text goes on to the
  // group form.
  if (ids.size() > 1 && ids.back() >= kLastOfSeveralFrom)
    return query.includeTag(ids.back(), taxonomy);
  const std::vector<std::string> pieces = splitAt(text, ':');
  if (pieces.size() != 2) return false;
  const std::string& which = pieces[1];
  if (AM_Tags::compareIgnoringCase(which, "any") != 0 &&
      AM_Tags::compareIgnoringCase(which, "all") != 0 && !which.starts_with('*'))
    return false;
  const AM_Tags::TagGroup* group = taxonomy.findGroup(pieces[0], AM_Tags::compareIgnoringCase);
  if (!group) return false;
  query.allInGroup.push_back(group->groupID);
  // The entry for the whole group replaces its single tags in both lists. includeTag does the
  // reverse when a single tag of the group is added later.
  removeRange(query.tagsIncluded, group->lowestTagID, group->highestTagID);
  removeRange(query.tagsExcluded, group->lowestTagID, group->highestTagID);
  return true;
}

// Adds a tag and first removes what cannot stand beside it. A tag already in either list is
// refused, so an excluded tag does not become an included one here.
bool SearchQuery::includeTag(std::int64_t tagID, const AM_Tags::Description& taxonomy) {
  if (contains(tagsIncluded, tagID) || contains(tagsExcluded, tagID)) return false;
  const AM_Tags::TagGroup* group = taxonomy.groupHoldingTag(tagID);
  if (!group) return false;  // only inconsistent data names a tag of no group
  if (group->mode == 1) {
    // Tags of such a group form pairs that differ in the lowest bit: 20 and 21 are partners, and
    // adding one drops the other.
    const std::int64_t other = tagID ^ 1;
    if (contains(tagsIncluded, other))
      removeFirst(tagsIncluded, other);
    else
      removeFirst(tagsExcluded, other);
  } else if (group->parentID) {
    // In a group with a parent, the lowest tag and the remaining ones rule each other out: adding
    // the lowest clears the group's range, adding another drops just the lowest.
    if (tagID == group->lowestTagID) {
      removeRange(tagsIncluded, group->lowestTagID, group->highestTagID);
      removeRange(tagsExcluded, group->lowestTagID, group->highestTagID);
    } else {
      removeFirst(tagsIncluded, group->lowestTagID);
      removeFirst(tagsExcluded, group->lowestTagID);
    }
  }
  removeFirst(allInGroup, group->groupID);
  tagsIncluded.push_back(tagID);
  return true;
}

std::string SearchQuery::displayString(const AM_Tags::Description& taxonomy, int style) const {
  std::string text;
  bool quoted = false;
  bool assigned = false;  // an '=' occurred in the current word
  for (const char c : searchString) {
    // A '*' is shown only inside quotes or after an '=' in the same word: "ba*ss x=*a" becomes
    // "bass x=*a".
    if (c == '*' && !quoted && !assigned) continue;
    text += c;
    if (c == '"') quoted = !quoted;
    if (c == ' ') assigned = false;
    if (c == '=') assigned = true;
  }
  const auto separated = [&text](std::string_view mark) {
    // The mark's leading blank is left out at the start of the text; elsewhere it is needed, since
    // splitSearchInput accepts a '#' only after a blank.
    text += text.empty() ? mark.substr(1) : mark;
  };
  if (!searchPath.empty()) {
    separated(" @");
    text += searchPath;
  }
  // Other styles end with the search text and path; groups and tags are added for style 1 alone.
  if (style != 1) return text;
  for (const std::int64_t groupID : allInGroup)
    if (const AM_Tags::TagGroup* group = taxonomy.findGroupID(groupID)) {
      separated(" #");
      // The ":*" ending is a group form that addTagSpec reads back. An ID without a group in the
      // taxonomy is passed over.
      text += group->name + ":*";
    }
  for (const std::int64_t tagID : tagsIncluded) {
    separated(" #");
    text += taxonomy.tagName(tagID, 1);
  }
  return text;
}

}  // namespace AM_Presets
