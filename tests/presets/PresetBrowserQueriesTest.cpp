// The statements the browser's folders list and count with: their texts, and what the SQLite
// shell answers for them on a library holding the folder names that break naive patterns.
#include <gtest/gtest.h>

#include <string>

#include "AM_PresetBrowserQueries.h"
#include "LibraryTestSupport.h"

namespace preset_browser_queries_test_cpp {
namespace {

using AM_Presets::widePath;

TEST(BrowserQueryTexts, StatementsReadAsTheFoldersExpect) {
  const std::string notJunk =
      "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";
  const struct {
    std::string sql;
    std::string expected;
  } cases[] = {
      {makePathGlobFilter(widePath("\\"), "p.path"), "p.path GLOB '\\*'"},
      {makePathGlobFilter(widePath("\\User\\O'Brien [live]"), "p.path"),
       "(p.path GLOB '\\User\\O''Brien [[]live[]]\\*' OR p.path = '\\User\\O''Brien [live]')"},
      {makePathGlobFilter(widePath("\\Local\\A*?"), "path"),
       "(path GLOB '\\Local\\A[*][?]\\*' OR path = '\\Local\\A*?')"},
      {makePresetListQuery(10005, false, std::nullopt),
       "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
       "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE p.presetID IN (SELECT "
       "m.presetID FROM main.tagMap m WHERE m.tagID=10005) AND " +
           notJunk + ";"},
      {makePresetCountQuery(-3, true, widePath("\\")),
       "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.path GLOB '\\*' AND p.presetID IN "
       "(SELECT m.presetID FROM main.tagMap m WHERE m.tagID=-3);"},
      {makeFilteredPresetListQuery("", true, std::nullopt),
       "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
       "main.tagMap m ON m.presetID = p.presetID  AND m.tagID < 10000;"},
      {makeFilteredPresetCountQuery("p.bank = ?1", false, widePath("\\Local")),
       "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.bank = ?1 AND (p.path GLOB "
       "'\\Local\\*' OR p.path = '\\Local') AND " +
           notJunk + ";"},
      {makeDuplicateNamesQuery(widePath("\\Local")),
       "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM presets p LEFT JOIN tagMap m "
       "ON m.presetID = p.presetID AND m.tagID < 10000 WHERE (p.path GLOB '\\Local\\*' OR p.path "
       "= '\\Local') AND p.name IN (SELECT name FROM presets GROUP BY name HAVING COUNT(name) > "
       "1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.sql, c.expected);
}

// A library whose folder names are quotes, brackets and wildcards, with a preset that holds
// both a junk and a favourite row, and the same name in two folders and in another case.
class BrowserQueries : public trx_test::LibraryTest {
 protected:
  void SetUp() override {
    setUpLibrary();
    const struct {
      const char* name;
      const char* folder;
    } rows[] = {
        {"Pad", "\\User\\O'Brien [live]"},        // 1
        {"Lead", "\\User\\O'Brien [live]\\Sub"},  // 2
        {"Star", "\\Local\\A*"},                  // 3
        {"Bee", "\\Local\\AB"},                   // 4
        {"Pad", "\\Local\\AB"},                   // 5
        {"pad", "\\Local"},                       // 6
        {"Both", "\\Local"},                      // 7: junk and favourite 3
    };
    for (const auto& row : rows) insertRow(row.name, row.folder);
    outsideExec(
        "INSERT INTO tagMap(presetID, tagID) VALUES (7, 0), (7, 3), (3, 20000), (4, 20000), "
        "(7, 20000), (1, 20000);");
  }

  // The shell's answer, rows as "id|name" in ID order (the statements leave it open).
  std::string rows(const std::string& sql) {
    std::string statement = sql;
    if (!statement.empty() && statement.back() == ';') statement.pop_back();
    return mainShell("SELECT presetID || '|' || name FROM (" + statement + ") ORDER BY presetID;");
  }
  std::string count(const std::string& sql) { return mainShell(sql); }
};

TEST_F(BrowserQueries, TheShellAnswersWithTheFoldersOwnPresets) {
  const auto folder = [](const char* path) { return std::optional(widePath(path)); };
  const struct {
    std::string sql;
    const char* expected;
  } cases[] = {
      // "A*" lists only its own preset, not those of its sibling AB.
      {makeFilteredPresetListQuery("", true, folder("\\Local\\A*")), "3|Star\n"},
      {makeFilteredPresetCountQuery("", true, folder("\\Local\\A*")), "1\n"},
      {makeFilteredPresetListQuery("", true, folder("\\Local\\AB")), "4|Bee\n5|Pad\n"},
      // The folder itself and the folder below it, by their literal names.
      {makeFilteredPresetListQuery("", true, folder("\\User\\O'Brien [live]")), "1|Pad\n2|Lead\n"},
      {makePresetListQuery(20000, true, folder("\\User\\O'Brien [live]")), "1|Pad\n"},
      // Junk goes when asked; the preset with two marks is counted once.
      {makeFilteredPresetCountQuery("", true, folder("\\")), "7\n"},
      {makeFilteredPresetCountQuery("", false, folder("\\")), "6\n"},
      {makeFilteredPresetCountQuery("p.name = 'Both'", true, std::nullopt), "1\n"},
      {makePresetCountQuery(20000, true, std::nullopt), "4\n"},
      {makePresetCountQuery(20000, false, folder("\\Local")), "2\n"},
      {makePresetListQuery(20000, false, folder("\\Local")), "3|Star\n4|Bee\n"},
      // Pad twice, pad (another case) not a duplicate of it.
      {makeDuplicateNamesQuery(std::nullopt), "1|Pad\n5|Pad\n"},
      {makeDuplicateNamesQuery(folder("\\Local")), "5|Pad\n"},
  };
  for (const auto& c : cases) {
    const bool isCount = c.sql.starts_with("SELECT COUNT");
    EXPECT_EQ(isCount ? count(c.sql) : rows(c.sql), c.expected) << c.sql;
  }
}

}  // namespace
}  // namespace preset_browser_queries_test_cpp
