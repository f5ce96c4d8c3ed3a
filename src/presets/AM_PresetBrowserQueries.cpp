/*
 * Builds SELECT texts from a fixed head and a chain of tests. The public functions choose the
 * head, a list with marks or a plain count; taggedQuery or filteredQuery then adds the tag or
 * condition, the folder and the junk test. List and count share these helpers so that both select
 * the same presets.
 */
#include "AM_PresetBrowserQueries.h"

#include "AM_LibraryPaths.h"
#include "AM_PresetFolders.h"

namespace {

constexpr std::string_view kListColumns = "SELECT p.presetID, p.name, p.path, p.format, m.tagID ";
// Ends inside the ON clause, which the callers extend with the limit on tagID. In the WHERE clause
// that limit would drop the presets without a mark, whose m.tagID is NULL.
constexpr std::string_view kMarkJoin =
    "FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID ";
constexpr std::string_view kNotJunk =
    "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

// The head must already end in "WHERE ", since each test is appended directly behind it.
std::string taggedQuery(std::string head, std::int64_t tagID, bool includeJunk,
                        const std::optional<std::filesystem::path>& folder) {
  if (folder) head += makePathGlobFilter(*folder, "p.path") + " AND ";
  head +=
      "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=" + std::to_string(tagID) +
      ")";
  if (!includeJunk) head += " AND " + std::string(kNotJunk);
  return head + ";";
}

// WHERE is written only when at least one test follows; with junk included, no condition and no
// folder the head stays as it is. The condition goes in without parentheses, so one with an OR at
// its top level must bring its own.
std::string filteredQuery(std::string head, std::string_view condition, bool includeJunk,
                          const std::optional<std::filesystem::path>& folder) {
  if (!includeJunk || !condition.empty() || folder) {
    std::string where;
    const auto append = [&where](std::string_view part) {
      if (!where.empty()) where += " AND ";
      where += part;
    };
    if (!condition.empty()) append(condition);
    if (folder) append(makePathGlobFilter(*folder, "p.path"));
    if (!includeJunk) append(kNotJunk);
    head += " WHERE " + where;
  }
  return head + ";";
}

}  // namespace

std::string makePathGlobFilter(const std::filesystem::path& folder, std::string_view column) {
  const std::string text = AM_Presets::narrowPath(folder);
  const std::string quoted = escapeSqlQuotes(text);
  const std::string pattern = escapeGlobPattern(quoted);
  // The backslash before the star keeps siblings out: "\Local" gives GLOB '\Local\*' or equality
  // with '\Local'. A path that ends in a backslash needs no second one.
  if (!text.empty() && text.back() == '\\') return std::string(column) + " GLOB '" + pattern + "*'";
  // The equality test compares plain text: only the quotes are doubled there.
  return "(" + std::string(column) + " GLOB '" + pattern + "\\*' OR " + std::string(column) +
         " = '" + quoted + "')";
}

std::string makePresetListQuery(std::int64_t tagID, bool includeJunk,
                                const std::optional<std::filesystem::path>& folder) {
  return taggedQuery(
      std::string(kListColumns) + std::string(kMarkJoin) + "AND m.tagID < 10000 WHERE ", tagID,
      includeJunk, folder);
}

std::string makePresetCountQuery(std::int64_t tagID, bool includeJunk,
                                 const std::optional<std::filesystem::path>& folder) {
  return taggedQuery("SELECT COUNT(p.presetID) FROM main.presets p WHERE ", tagID, includeJunk,
                     folder);
}

std::string makeFilteredPresetListQuery(std::string_view condition, bool includeJunk,
                                        const std::optional<std::filesystem::path>& folder) {
  return filteredQuery(std::string(kListColumns) + std::string(kMarkJoin) + " AND m.tagID < 10000",
                       condition, includeJunk, folder);
}

std::string makeFilteredPresetCountQuery(std::string_view condition, bool includeJunk,
                                         const std::optional<std::filesystem::path>& folder) {
  // Counts the presets' own rows: joining their marks would make a row per mark to take apart
  // again, and a preset with both a junk and a favourite row is still one.
  return filteredQuery("SELECT COUNT(p.presetID) FROM main.presets p", condition, includeJunk,
                       folder);
}

// The inner SELECT counts names over the whole table and only the outer rows are held to the
// folder, so a preset whose namesake lies elsewhere is still listed.
std::string makeDuplicateNamesQuery(const std::optional<std::filesystem::path>& folder) {
  std::string sql =
      "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM presets p LEFT JOIN tagMap m "
      "ON m.presetID = p.presetID AND m.tagID < 10000 WHERE ";
  if (folder) sql += makePathGlobFilter(*folder, "p.path") + " AND ";
  // No ORDER BY: the folder puts the records in natural order, and a sort here doubled the
  // statement's time for tens of thousands of presets.
  return sql + "p.name IN (SELECT name FROM presets GROUP BY name HAVING COUNT(name) > 1)";
}
