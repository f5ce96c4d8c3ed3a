#pragma once
// A search of the preset browser: the text the user typed, an optional folder path and three
// lists of tag filters, turned into the two SQL statements the browser runs on the preset
// database (how many presets match, and which).
//
// The statements are assembled from fixed pieces. Nothing the user typed and no folder name is
// spliced into the SQL text: each such value is a numbered parameter ("?1", "?2", ...) whose
// text is handed out beside the statement and bound when it runs (BoundSql). Tag IDs are
// numbers of our own and are written into the text.
//
//   AM_Presets::SearchQuery query;
//   query.searchString = "name=Bass* warm";
//   AM_Presets::BoundSql count = query.countSql(taxonomy, std::nullopt, std::nullopt, false);
//   // count.text: "SELECT COUNT(p.presetID) FROM main.presets p WHERE ... name LIKE ?1 ..."
//   // count.values: {"Bass%", "%warm%"}
//
// The search text: words separated by blanks, "quoted phrases", the operators NOT, AND, OR and
// parentheses, and field prefixes ("name:" contains, "name=" whole value with * and ?). Every
// term is searched with LIKE (ASCII letter case ignored) in its composed and decomposed Unicode
// forms. A text whose operators cannot form a valid condition (an operator at the end, two
// operators in a row, an empty pair of parentheses) selects nothing.
//
// Thread: [any]; pure functions and plain values.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Tags {
class Description;
}

namespace AM_Presets {

// The longest and the most deeply nested search text that is searched: SQLite refuses a
// condition that is nested too deep (its parser holds about a hundred levels of parentheses
// and NOT) or grows too tall (a thousand levels), so such a text is refused with a message
// (SearchQuery::refusal) instead of failing as an SQL error.
inline constexpr std::size_t kMaxSearchTokens = 500;
inline constexpr std::size_t kMaxSearchNesting = 40;

// A statement text and the values of its numbered parameters (value i is "?<i + 1>").
struct BoundSql {
  std::string text;
  std::vector<std::string> values;
};

// How a statement reads the database folders it is confined to. index: through the path index,
// a range over the folder's entries and a row look-up per preset, which is fast for a small
// folder. scan: a pass over every row with the path test as one more condition (the path column
// is written "+path", which SQLite cannot match to an index); a folder holding a large share of
// the library is read about twice as fast so. Both forms find the same rows.
enum class PathAccess { index, scan };

// Field codes of the search text.
enum SearchField : int {
  kSearchAnyField = 1,
  kSearchName = 2,
  kSearchAuthor = 3,
  kSearchBank = 4,
  kSearchDesc = 5,
  kSearchUse = 6,
};

struct SearchQuery {
  std::string searchString;  // the free text
  std::string searchPath;    // a database folder; only stored searches may carry one
  std::vector<std::int64_t> tagsIncluded;
  std::vector<std::int64_t> tagsExcluded;
  std::vector<std::int64_t> allInGroup;  // a group here stands for any tag of the group

  bool operator==(const SearchQuery& other) const = default;
  bool empty() const;
  // Why the search text cannot be searched (too many words and operators, or nested too
  // deep), or nothing. A refused text finds nothing.
  std::optional<std::string> refusal() const;

  // Appends the tag conditions (the included tags, the whole groups and the folder tag) to the
  // text; " AND" goes first when needAnd is set, which is set when a condition was written.
  void tagSql(const AM_Tags::Description& taxonomy, std::optional<std::int64_t> folderTag,
              bool& needAnd, std::string& text) const;
  // The count and the list statement. folderFilter: the database folder the search runs in (the
  // folder and everything below it); showJunk: junk-marked presets are shown. The list's rows:
  // presetID, name, database path, format and a favourite or junk tagID (NULL when none), one
  // row per such tag, ordered by name. access: how the folder filter and the search's own
  // folder are read (PathAccess).
  BoundSql countSql(const AM_Tags::Description& taxonomy, std::optional<std::int64_t> folderTag,
                    const std::optional<std::filesystem::path>& folderFilter, bool showJunk,
                    PathAccess access = PathAccess::index) const;
  BoundSql listSql(const AM_Tags::Description& taxonomy, std::optional<std::int64_t> folderTag,
                   const std::optional<std::filesystem::path>& folderFilter, bool showJunk,
                   PathAccess access = PathAccess::index) const;

  // Adds a tag to the included tags by the rules of its group (AM_SearchInput.cpp): the other
  // tag of a pair, or a sub-group's own-name tag against its other tags, leaves the lists.
  // False when the tag was listed already or lies in no group.
  bool includeTag(std::int64_t tagID, const AM_Tags::Description& taxonomy);
  // The text the search field shows (AM_SearchInput.cpp). Style 1 adds the tag filters.
  std::string displayString(const AM_Tags::Description& taxonomy, int style) const;
};

// The tokens of a search text; empty when the text does not tokenize (unbalanced parentheses,
// a parenthesis or a second prefix directly after a field prefix).
std::vector<std::string> tokenizeSearchText(std::string_view text);
// Why the tokens cannot be searched (kMaxSearchTokens, kMaxSearchNesting), or nothing.
std::optional<std::string> searchTextRefusal(const std::vector<std::string>& tokens);
// The condition of the tokens with their parameters appended to values (numbered after the
// values already there); nothing when the operators do not form a valid condition.
std::optional<std::string> searchTextCondition(const std::vector<std::string>& tokens,
                                               std::vector<std::string>& values);

// Term clauses: the clause text, with the pattern's forms appended to values.
std::string containsTermClause(int fieldCode, std::string_view token,
                               std::vector<std::string>& values);
std::string patternTermClause(int fieldCode, std::string_view token,
                              std::vector<std::string>& values);
std::string normalizedLikeClause(int fieldCode, const std::string& pattern,
                                 std::vector<std::string>& values);
// The LIKE condition of the field with the parameters given as "?<n>" texts (one form, or the
// composed and the decomposed form).
std::string likeClause(int fieldCode, std::string_view parameter);
std::string twoFormLikeClause(int fieldCode, std::string_view composed,
                              std::string_view decomposed);
// '%', '_' and '\' get a '\' in front (the LIKE pattern's escape); other bytes stay.
std::string escapeLikeText(std::string_view text);
// The field code of a prefix name (letter case ignored), or nothing.
std::optional<int> searchFieldCode(std::string_view name);

// The decimal IDs joined with the separator; and back (pieces between ',' read as decimal
// 64-bit numbers; an empty text gives no IDs; a piece that is no number throws
// std::invalid_argument).
std::string joinIDs(const std::vector<std::int64_t>& ids, std::string_view separator);
std::vector<std::int64_t> parseIDs(std::string_view text);

// The condition that the column holds the database folder or a path below it, with the GLOB
// pattern and the folder as parameters appended to values.
std::string boundFolderFilter(const std::filesystem::path& folder, std::string_view column,
                              std::vector<std::string>& values);

}  // namespace AM_Presets
