// The SQL of a search: tokens of the search text, their conditions, the tag conditions and the
// two statements. Values are parameters, never text of the statement.
#include "AM_SearchQuery.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

#include "AM_LibraryPaths.h"
#include "AM_PresetVocabulary.h"
#include "AM_Tags.h"

namespace AM_Presets {

namespace {

// Search keywords, in this order; letter case counts.
constexpr std::string_view kKeywords[] = {"NOT", "AND", "OR", "(", ")"};

bool isKeyword(std::string_view token) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), token) != std::end(kKeywords);
}

std::string parameter(std::vector<std::string>& values, std::string value) {
  values.push_back(std::move(value));
  return "?" + std::to_string(values.size());
}

// The value of a token: a quoted phrase without its quotes (an unterminated one without its
// opening quote), else the token itself.
std::string_view tokenValue(std::string_view token) {
  if (token.empty() || token.front() != '"') return token;
  if (token.size() >= 2 && token.back() == '"') return token.substr(1, token.size() - 2);
  return token.substr(1);
}

std::string normalized(const std::string& text, int options) {
  if (text.empty()) return {};
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   utf8proc_ssize_t(text.size()), &result, utf8proc_option_t(options));
  std::string form;
  if (length >= 0 && result)
    form.assign(reinterpret_cast<const char*>(result), std::size_t(length));
  std::free(result);
  return form;
}

// The mark range ends at F (the highest favourite mark plus one); a library without the group
// "Favourites" keeps the fixed range of marks below the first meta tag.
std::int64_t favouritesEnd(const AM_Tags::Description& taxonomy) {
  const AM_Tags::TagGroup* group =
      taxonomy.findGroup(AM_PresetVocabulary::kFavourites, AM_Tags::compareExact);
  if (group && group->highestTagID >= group->lowestTagID) return group->highestTagID + 1;
  return 10000;
}

std::int64_t featuresStart(const AM_Tags::Description& taxonomy) {
  const AM_Tags::TagGroup* group =
      taxonomy.findGroup(AM_PresetVocabulary::kFeatures, AM_Tags::compareExact);
  return group && group->highestTagID >= group->lowestTagID ? group->lowestTagID : 0;
}

enum class TagMatch { any, all };

// The condition that a preset carries any (or all) of the tags; nothing for no tags.
void appendTagCondition(const std::vector<std::int64_t>& ids, TagMatch match, bool& needAnd,
                        std::string& text) {
  if (ids.empty()) return;
  if (needAnd) text += " AND";
  text +=
      match == TagMatch::all
          ? " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN ("
          : " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (";
  text += joinIDs(ids, ",");
  if (match == TagMatch::all)
    text += ") GROUP BY tm.presetID HAVING COUNT(tm.presetID)=" + std::to_string(ids.size()) + ")";
  else
    text += "))";
  needAnd = true;
}

// IDs in the order of their first addition, each once (a whole group adds its whole range).
struct IDList {
  std::vector<std::int64_t> ids;
  std::unordered_set<std::int64_t> seen;
  void add(std::int64_t id) {
    if (seen.insert(id).second) ids.push_back(id);
  }
};

enum class Statement { count, list };

BoundSql buildSql(const SearchQuery& query, Statement kind, const AM_Tags::Description& taxonomy,
                  std::optional<std::int64_t> folderTag,
                  const std::optional<std::filesystem::path>& folderFilter, bool showJunk,
                  PathAccess access) {
  const bool scan = access == PathAccess::scan;
  BoundSql sql;
  std::string& text = sql.text;
  bool needAnd = false;
  text = kind == Statement::count
             ? "SELECT COUNT(p.presetID) FROM main.presets p WHERE"
             : "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT "
               "JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE";
  if (folderFilter) {
    text += " " + boundFolderFilter(*folderFilter, scan ? "+path" : "path", sql.values);
    needAnd = true;
  }
  query.tagSql(taxonomy, folderTag, needAnd, text);
  const auto appendExclusions = [&] {
    if (needAnd) text += " AND";
    text += kind == Statement::count
                ? " p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE "
                : " p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE ";
    if (query.tagsExcluded.empty()) {
      text += "tm.tagID=0";
    } else {
      text += "tm.tagID IN (";
      if (!showJunk) text += "0,";
      text += joinIDs(query.tagsExcluded, ",");
      text += ")";
    }
    text += kind == Statement::count ? ")" : " GROUP BY tm.presetID)";
    needAnd = true;
  };
  // SQLite tests a row's conditions in their order. Excluded tags may remove many rows before
  // the text tests; the junk rule alone removes few, and its look-up per row is then cheaper
  // after the text tests, which reject most rows (a fifth of a search's time on a large folder).
  const bool junkRuleOnly = query.tagsExcluded.empty() && !showJunk;
  if (!query.tagsExcluded.empty()) appendExclusions();
  if (!query.searchString.empty()) {
    const std::vector<std::string> tokens = tokenizeSearchText(query.searchString);
    if (!tokens.empty()) {
      if (needAnd) text += " AND";
      // The condition on the row itself rather than in a sub-select of all presets: SQLite then
      // runs the LIKE tests only on the rows the tag conditions leave, which halves a search.
      if (searchTextRefusal(tokens))
        text += " 0";  // refused: finds nothing
      else if (const auto condition = searchTextCondition(tokens, sql.values))
        text += " (" + *condition + " )";
      else
        text += " 0";  // operators that form no valid condition find nothing
      needAnd = true;
    }
  }
  if (junkRuleOnly) appendExclusions();
  if (!query.searchPath.empty()) {
    if (needAnd) text += " AND";
    text += " " +
            boundFolderFilter(widePath(query.searchPath), scan ? "+p.path" : "p.path", sql.values);
    needAnd = true;
  }
  if (!needAnd) text += " 1";  // no condition: every preset
  text += kind == Statement::count ? ";" : " ORDER BY p.name COLLATE NOCASE;";
  return sql;
}

}  // namespace

bool SearchQuery::empty() const {
  return searchString.empty() && searchPath.empty() && tagsIncluded.empty() &&
         tagsExcluded.empty() && allInGroup.empty();
}

std::optional<std::string> SearchQuery::refusal() const {
  if (searchString.empty()) return std::nullopt;
  return searchTextRefusal(tokenizeSearchText(searchString));
}

std::optional<std::string> searchTextRefusal(const std::vector<std::string>& tokens) {
  if (tokens.size() > kMaxSearchTokens)
    return "The search has " + std::to_string(tokens.size()) + " words and operators; at most " +
           std::to_string(kMaxSearchTokens) + " can be searched.";
  // Each open parenthesis nests what follows a level deeper, and so does each NOT until its
  // operand ends.
  std::vector<std::size_t> pendingNots{0};  // per open parenthesis
  std::size_t nesting = 0;
  std::size_t deepest = 0;
  for (const std::string& token : tokens) {
    if (token == "NOT") {
      ++pendingNots.back();
      ++nesting;
    } else if (token == "(") {
      pendingNots.push_back(0);
      ++nesting;
    } else if (token == ")") {
      if (pendingNots.size() > 1) {
        nesting -= pendingNots.back() + 1;
        pendingNots.pop_back();
      }
      nesting -= pendingNots.back();
      pendingNots.back() = 0;
    } else if (token != "AND" && token != "OR") {
      nesting -= pendingNots.back();
      pendingNots.back() = 0;
    }
    deepest = std::max(deepest, nesting);
  }
  if (deepest > kMaxSearchNesting)
    return "The search nests parentheses and NOT " + std::to_string(deepest) +
           " levels deep; at most " + std::to_string(kMaxSearchNesting) + " can be searched.";
  return std::nullopt;
}

std::optional<int> searchFieldCode(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    int code;
  } kFields[] = {{"*", 1},    {"any", 1},  {"all", 1},         {"name", 2}, {"author", 3},
                 {"bank", 4}, {"desc", 5}, {"description", 5}, {"use", 6},  {"usage", 6}};
  for (const auto& field : kFields)
    if (AM_Tags::compareIgnoringCase(field.name, name) == 0) return field.code;
  return std::nullopt;
}

// ---- Tokens

std::vector<std::string> tokenizeSearchText(std::string_view text) {
  std::vector<std::string> tokens;
  std::string word;
  bool open = false;
  bool quoted = false;
  bool prefix = false;
  long depth = 0;
  const auto flush = [&] {
    if (open) tokens.push_back(word);
    word.clear();
    open = false;
  };
  for (const char c : text) {
    if (quoted) {
      word += c;
      if (c == '"') {
        tokens.push_back(word);
        word.clear();
        open = false;
        quoted = false;
      } else {
        open = true;
        prefix = false;
      }
      continue;
    }
    switch (c) {
      case ' ':
        if (open) {
          flush();
        } else if (prefix) {
          tokens.pop_back();
          prefix = false;
        }
        break;
      case '"':
        flush();
        word = "\"";
        open = true;
        quoted = true;
        break;
      case '(':
      case ')':
        if (!open && prefix) return {};
        flush();
        tokens.emplace_back(1, c);
        depth += c == '(' ? 1 : -1;
        break;
      case ':':
      case '=':
        word += c;
        if (prefix) return {};
        tokens.push_back(word);
        word.clear();
        open = false;
        prefix = true;
        break;
      default:
        word += c;
        open = true;
        prefix = false;
    }
  }
  if (open && !word.empty()) tokens.push_back(word);
  if (prefix && !tokens.empty()) tokens.pop_back();
  if (depth != 0) return {};
  return tokens;
}

std::optional<std::string> searchTextCondition(const std::vector<std::string>& tokens,
                                               std::vector<std::string>& values) {
  // The condition is valid when operands and operators alternate: expectOperand is set where a
  // term, NOT or "(" must follow. A term or "(" where an operator is expected is joined with
  // AND, as adjacent terms are.
  const std::size_t valuesBefore = values.size();
  const auto invalid = [&values, valuesBefore] {
    values.resize(valuesBefore);
    return std::nullopt;
  };
  std::string text;
  bool expectOperand = true;
  long depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (isKeyword(token)) {
      if (token == "NOT" || token == "(") {
        if (!expectOperand) text += " AND ";
        if (token == "(") ++depth;
      } else if (token == ")") {
        if (expectOperand || depth == 0) return invalid();
        --depth;
      } else if (expectOperand) {
        return invalid();  // AND or OR without a left operand
      }
      text += " " + token + " ";
      expectOperand = token != ")";
      continue;
    }
    const char last = token.back();
    if ((last == ':' || last == '=') && i + 1 >= tokens.size()) break;  // a prefix with no value
    if (!expectOperand) text += " AND ";
    expectOperand = false;
    if (last == ':' || last == '=') {
      const std::string_view name(token.data(), token.size() - 1);
      const std::string& next = tokens[++i];
      const auto code = searchFieldCode(name);
      const std::string value = code ? next : token + next;
      text += last == ':' ? containsTermClause(code.value_or(kSearchAnyField), value, values)
                          : patternTermClause(code.value_or(kSearchAnyField), value, values);
    } else {
      text += containsTermClause(kSearchAnyField, token, values);
    }
  }
  if (text.empty()) return "1";  // only a prefix without a value: no condition
  if (expectOperand || depth != 0) return invalid();
  return text;
}

// ---- Term clauses

std::string escapeLikeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string containsTermClause(int fieldCode, std::string_view token,
                               std::vector<std::string>& values) {
  return normalizedLikeClause(fieldCode, "%" + escapeLikeText(tokenValue(token)) + "%", values);
}

std::string patternTermClause(int fieldCode, std::string_view token,
                              std::vector<std::string>& values) {
  std::string pattern = escapeLikeText(tokenValue(token));
  std::replace(pattern.begin(), pattern.end(), '*', '%');
  std::replace(pattern.begin(), pattern.end(), '?', '_');
  return normalizedLikeClause(fieldCode, pattern, values);
}

std::string normalizedLikeClause(int fieldCode, const std::string& pattern,
                                 std::vector<std::string>& values) {
  if (fieldCode < kSearchAnyField || fieldCode > kSearchUse) return {};
  std::string composed = normalized(pattern, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  std::string decomposed = normalized(pattern, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
  if (composed == decomposed) return likeClause(fieldCode, parameter(values, pattern));
  const std::string first = parameter(values, std::move(composed));
  return twoFormLikeClause(fieldCode, first, parameter(values, std::move(decomposed)));
}

namespace {

constexpr std::string_view kColumns[] = {"", "", "name", "author", "bank", "desc", "use"};

}  // namespace

std::string likeClause(int fieldCode, std::string_view p) {
  const std::string term(p);
  if (fieldCode == kSearchAnyField)
    return "(name LIKE " + term + " ESCAPE '\\' OR author LIKE " + term +
           " ESCAPE '\\' OR desc LIKE " + term + " ESCAPE '\\' OR use LIKE " + term +
           " ESCAPE '\\' OR bank LIKE " + term + " ESCAPE '\\')";
  if (fieldCode < kSearchName || fieldCode > kSearchUse) return {};
  return std::string(kColumns[fieldCode]) + " LIKE " + term + " ESCAPE '\\'";
}

std::string twoFormLikeClause(int fieldCode, std::string_view composed,
                              std::string_view decomposed) {
  const std::string c(composed), d(decomposed);
  if (fieldCode == kSearchAnyField)
    return "(name LIKE " + c + " ESCAPE '\\' OR name LIKE " + d + " ESCAPE '\\' OR author LIKE " +
           c + " ESCAPE '\\' OR author LIKE " + d + "  ESCAPE '\\' OR desc LIKE " + c +
           " ESCAPE '\\' OR desc LIKE " + d + " ESCAPE '\\' OR use LIKE " + c +
           " ESCAPE '\\' OR use LIKE " + d + " ESCAPE '\\' OR bank LIKE " + c +
           " ESCAPE '\\' OR bank LIKE " + d + " ESCAPE '\\')";
  if (fieldCode < kSearchName || fieldCode > kSearchUse) return {};
  const std::string column(kColumns[fieldCode]);
  return "(" + column + " LIKE " + c + " ESCAPE '\\' OR " + column + " LIKE " + d + " ESCAPE '\\')";
}

// ---- Tag conditions and statements

void SearchQuery::tagSql(const AM_Tags::Description& taxonomy,
                         std::optional<std::int64_t> folderTag, bool& needAnd,
                         std::string& text) const {
  if (tagsIncluded.empty() && allInGroup.empty() && !folderTag) return;
  const std::int64_t marksEnd = favouritesEnd(taxonomy);
  const std::int64_t featuresBegin = featuresStart(taxonomy);
  IDList marks, anyOf, allOf;
  for (const std::int64_t id : tagsIncluded) {
    if (id < marksEnd)
      marks.add(id);
    else if (id < featuresBegin)
      anyOf.add(id);
    else
      allOf.add(id);
  }
  for (const std::int64_t groupID : allInGroup) {
    const AM_Tags::TagGroup* group = taxonomy.findGroupID(groupID);
    if (!group) continue;
    for (std::int64_t id = group->lowestTagID; id <= group->highestTagID; ++id) anyOf.add(id);
  }
  // The folder's own tag must be carried besides the filters: a condition of its own, so that
  // it neither widens a list of alternatives nor is counted twice.
  if (folderTag) appendTagCondition({*folderTag}, TagMatch::all, needAnd, text);
  appendTagCondition(marks.ids, TagMatch::any, needAnd, text);
  appendTagCondition(anyOf.ids, TagMatch::any, needAnd, text);
  appendTagCondition(allOf.ids, TagMatch::all, needAnd, text);
}

BoundSql SearchQuery::countSql(const AM_Tags::Description& taxonomy,
                               std::optional<std::int64_t> folderTag,
                               const std::optional<std::filesystem::path>& folderFilter,
                               bool showJunk, PathAccess access) const {
  return buildSql(*this, Statement::count, taxonomy, folderTag, folderFilter, showJunk, access);
}

BoundSql SearchQuery::listSql(const AM_Tags::Description& taxonomy,
                              std::optional<std::int64_t> folderTag,
                              const std::optional<std::filesystem::path>& folderFilter,
                              bool showJunk, PathAccess access) const {
  return buildSql(*this, Statement::list, taxonomy, folderTag, folderFilter, showJunk, access);
}

// ---- Helpers

std::string joinIDs(const std::vector<std::int64_t>& ids, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) text += separator;
    text += std::to_string(ids[i]);
  }
  return text;
}

std::vector<std::int64_t> parseIDs(std::string_view text) {
  std::vector<std::int64_t> ids;
  if (text.empty()) return ids;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = std::min(text.find(',', begin), text.size());
    const std::string_view piece = text.substr(begin, end - begin);
    std::int64_t id = 0;
    const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    if (error != std::errc() || rest != piece.data() + piece.size() || piece.empty())
      throw std::invalid_argument("'" + std::string(piece) + "' is no tag ID");
    ids.push_back(id);
    if (end == text.size()) break;
    begin = end + 1;
  }
  return ids;
}

std::string boundFolderFilter(const std::filesystem::path& folder, std::string_view column,
                              std::vector<std::string>& values) {
  const std::string text = narrowPath(folder);
  const std::string name(column);
  if (!text.empty() && text.back() == '\\')
    return name + " GLOB " + parameter(values, escapeGlobPattern(text) + "*");
  const std::string pattern = parameter(values, escapeGlobPattern(text) + "\\*");
  return "(" + name + " GLOB " + pattern + " OR " + name + " = " + parameter(values, text) + ")";
}

}  // namespace AM_Presets
