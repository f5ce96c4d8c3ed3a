// The read side of a preset library on a real database: preset IDs, list entries, meta data,
// marks, the browser's list queries and the lookups in the tags tables.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace preset_database_queries_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Presets::widePath;

// Runs a preset library's lookups against a real database and compares the answers with rows the
// tests put there themselves. SetUp builds a fresh library before each test; rows then come in
// through the library's own insert calls or through raw SQL from outside, and are read back as
// IDs, list entries, meta data or plain query values. Tag numbers carry meaning across the tests:
// those below 10000 are marks, while a meta tag's number divided by 10000 gives its group.
class PresetDatabaseQueriesTest : public trx_test::LibraryTest {
 protected:
  void SetUp() override { setUpLibrary(); }
};

TEST_F(PresetDatabaseQueriesTest, FindPresetIDIgnoresTheCaseOfTheNameOnly) {
  const std::int64_t id = insertRow("Deep Bass", "\\Local\\Bass");
  // Each row after the first two changes one part of the key. Only the name may differ in case;
  // extension and folder must match exactly, so even a trailing backslash on the folder finds
  // nothing.
  const struct {
    const char* name;
    const char* extension;
    const char* folder;
    bool found;
  } cases[] = {
      {"Deep Bass", ".qvp", "\\Local\\Bass", true},
      {"deep BASS", ".qvp", "\\Local\\Bass", true},
      {"Deep Bass", ".fxp", "\\Local\\Bass", false},
      {"Deep Bass", ".qvp", "\\Local\\bass", false},
      {"Deep Bass", ".qvp", "\\Local\\Bass\\", false},
      {"Deep Bas", ".qvp", "\\Local\\Bass", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(library().findPresetID(c.name, c.extension, widePath(c.folder)),
              c.found ? std::optional<std::int64_t>(id) : std::nullopt)
        << c.name << c.extension << c.folder;

  EXPECT_EQ(library().presetIDForFile(local() / "Bass" / "Deep Bass.qvp"), id);
  // The file name matches a row, but its folder lies under none of the library's roots, so there
  // is no stored folder to compare with.
  EXPECT_EQ(library().presetIDForFile(folder() / "Elsewhere" / "Deep Bass.qvp"), std::nullopt);
  const std::int64_t second = insertRow("Deep Bass", "\\User");
  // Only the extension of the second argument counts: folder "x" and stem "y" match no row, yet
  // both presets named "Deep Bass" come back, lower ID first.
  EXPECT_EQ(library().findPresetIDs("Deep Bass", "x/y.qvp"),
            (std::vector<std::int64_t>{id, second}));
  EXPECT_EQ(library().findPresetIDs("Deep Bass", "x/y.fxp"), std::vector<std::int64_t>{});
}

TEST_F(PresetDatabaseQueriesTest, ListEntriesCarryFormatFoldersAndMark) {
  const std::int64_t marked = insertRow("Deep", "\\Local\\Bass");
  library().replaceTagInRange(marked, 3);
  library().addTag(marked, 60000);  // a meta tag is no mark
  // Written with plain SQL so that the row can hold format 12, which has no extension. It gets no
  // tagMap row either, which makes it the unmarked case below.
  outsideExec("INSERT INTO presets VALUES(90, 'Odd', 12, '\\User', 5, NULL, NULL, NULL, NULL);");

  const auto entry = library().presetEntry(marked);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->id, marked);
  EXPECT_EQ(entry->name, "Deep");
  EXPECT_EQ(entry->extension, ".qvp");
  EXPECT_EQ(entry->sourcePath(), widePath("\\Local\\Bass"));
  EXPECT_EQ(entry->directoryPath(), local() / "Bass");
  EXPECT_EQ(entry->mark, 3);
  EXPECT_EQ(entry->wideName(), u"Deep");

  const auto odd = library().presetEntry(90);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->extension, "") << "a format outside 1..7";
  // An entry shows a missing mark as -1, whereas tagsInRange() returns nullopt for the same
  // preset.
  EXPECT_EQ(odd->mark, -1);
  EXPECT_EQ(odd->directoryPath(), user());
  EXPECT_EQ(library().presetEntry(12345), nullptr);

  EXPECT_EQ(library().tagsInRange(marked), 3);
  EXPECT_EQ(library().tagsInRange(90), std::nullopt);
  EXPECT_EQ(library().presetPath(marked), widePath("\\Local\\Bass"));
  EXPECT_EQ(library().presetPath(12345), fs::path());
  EXPECT_TRUE(library().hasTag(marked, 60000));
  EXPECT_FALSE(library().hasTag(marked, 60001));
  EXPECT_EQ(library().countMetaTags(marked), 1);
}

TEST_F(PresetDatabaseQueriesTest, MetaDataGroupsTagsBySubGroupAndSkipsMarksAndUnknownIDs) {
  const std::int64_t id = library().insertPresetRow(
      "Deep", 1, widePath("\\Local"), 1, "Ann", "A deep one", "Mod wheel", "Factory", std::nullopt);
  // Of these eight IDs four reach the result. 20001 / 10000 gives key 2, 30002 gives 3, and 60001
  // and 60000 share key 6 and come out ascending although they were added the other way round. 2
  // and 0 fall in the mark range; 99999 and 10000 are dropped as well.
  ASSERT_TRUE(library().tagsNoCheck(id, {20001, 30002, 60001, 60000, 2, 0, 99999, 10000}));
  const auto meta = library().presetMetaData(id);
  EXPECT_EQ(meta->author, "Ann");
  EXPECT_EQ(meta->description, "A deep one");
  EXPECT_EQ(meta->usage, "Mod wheel");
  EXPECT_EQ(meta->bank, "Factory");
  const std::map<std::int64_t, std::vector<std::int64_t>> expected{
      {2, {20001}}, {3, {30002}}, {6, {60000, 60001}}};
  EXPECT_EQ(meta->tags, expected);

  // An ID without a row still yields an object, with empty fields, so callers can dereference the
  // result.
  const auto none = library().presetMetaData(777);
  EXPECT_TRUE(none->author.empty());
  EXPECT_TRUE(none->tags.empty());

  const struct {
    int field;
    const char* value;
  } banks[] = {{1, "Ann"}, {2, "A deep one"}, {3, "Mod wheel"}, {4, "Deep"}, {7, "Factory"}};
  for (const auto& b : banks) EXPECT_EQ(library().getBank(b.field, id), b.value) << b.field;
  trx_test::LogCapture log;
  // Field 5 selects no column, which leaves the column list empty in the SQL text. SQLite rejects
  // the statement, and the call logs the error and returns an empty string instead of throwing.
  EXPECT_EQ(library().getBank(5, id), "");
  EXPECT_TRUE(
      log.contains("ERROR: Database::Impl::getBank() query 'select  FROM main.presets "
                   "WHERE presetID = ?;' sqlite error:SQL logic error"))
      << log.text();
}

TEST_F(PresetDatabaseQueriesTest, ListQueriesBindTheirValuesAndSortWhenAsked) {
  insertRow("b", "\\Local", "Bank 1");
  insertRow("C", "\\Local", "Bank 1");
  insertRow("a", "\\User", "Bank 2");
  // A value with a quote and a whole statement in it: as a bound parameter it is compared as text
  // and never parsed, and the count of 4 further down shows the table is still there.
  insertRow("It's", "\\User", "It's; DROP TABLE presets; --");
  // The list reader takes its columns in this order: ID, name, folder, format, mark. The mark
  // range is tested in the ON clause because in a WHERE clause it would drop every preset without
  // a mark.
  const char* list =
      "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
      "tagMap m ON m.presetID = p.presetID AND m.tagID < 10000";

  // Compares code units, so capitals sort before small letters: C (67), I (73), a (97), b (98).
  const auto byName = [](const PresetListItem::Data& a, const PresetListItem::Data& b) {
    return a.wideName() < b.wideName();
  };
  std::vector<std::string> names;
  for (const auto& item : library().queryPresetList(std::string(list) + ";", byName))
    names.push_back(item->name);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "It's", "a", "b"}));

  names.clear();
  // With no comparator the order of the SQL stands, here by ID and so by insertion. The values
  // fill ?1 and ?2 in the order of the list.
  for (const auto& item : library().queryPresetListBound(
           std::string(list) + " WHERE p.bank=?1 OR p.bank=?2 ORDER BY p.presetID;",
           {"Bank 1", "It's; DROP TABLE presets; --"}, nullptr))
    names.push_back(item->name);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "C", "It's"}));

  EXPECT_EQ(library().queryIntBound("SELECT COUNT(*) FROM presets WHERE bank=?;", {"Bank 1"}), 2);
  EXPECT_EQ(library().queryIntBound("SELECT COUNT(*) FROM presets WHERE bank=?;", {"none"}), 0);
  // COUNT(*) gives one row holding 0, while this query gives no row at all; both return 0, so the
  // result alone cannot tell them apart.
  EXPECT_EQ(library().queryIntBound("SELECT presetID FROM presets WHERE bank=?;", {"none"}), 0)
      << "no row";
  EXPECT_EQ(library().queryStrings("SELECT DISTINCT bank FROM presets ORDER BY bank;"),
            (std::vector<std::string>{"Bank 1", "Bank 2", "It's; DROP TABLE presets; --"}));
  EXPECT_EQ(handle()->queryInt("SELECT COUNT(*) FROM presets;"), 4);
  EXPECT_EQ(handle()->queryInt("SELECT presetID FROM presets WHERE 0;"), 0);
  // Malformed SQL throws from these calls, unlike getBank() above and countAndLog() below, which
  // log the error and carry on.
  EXPECT_THROW(library().queryPresetList("SELEKT", nullptr), AM_Sqlite::sqlite_exception);
  EXPECT_THROW(handle()->queryInt("SELEKT"), AM_Sqlite::sqlite_exception);

  trx_test::LogCapture log;
  countAndLog("  ", "presets", "SELECT COUNT(*) FROM main.presets;", library().connection());
  countAndLog("  ", "broken", "SELECT COUNT(*) FROM missing;", library().connection());
  EXPECT_TRUE(log.contains("  presets:4"));
  EXPECT_TRUE(log.contains("counting broken failed with error:SQL logic error."));
}

// Rows of one folder share their folder's paths; rows whose folders alternate, and a row
// outside every root, still each carry their own folder.
TEST_F(PresetDatabaseQueriesTest, ListRecordsKeepTheirFoldersInAnyRowOrder) {
  // The order matters: "b" separates two rows of one folder, "Bass 2" begins with the name of the
  // folder before it, and "e" has no directory and sits between rows that do. A folder wrongly
  // carried over from an earlier row would show up here.
  const struct {
    const char* name;
    const char* folder;
    fs::path directory;
  } rows[] = {
      {"a", "\\Local\\Bass", local() / "Bass"},
      {"b", "\\User", user()},
      {"c", "\\Local\\Bass", local() / "Bass"},
      {"d", "\\Local\\Bass 2", local() / "Bass 2"},
      {"e", "\\Nowhere", fs::path()},
      {"f", "\\User", user()},
      {"g", "\\Local\\Bass 2", local() / "Bass 2"},
  };
  for (const auto& row : rows) insertRow(row.name, row.folder);
  // ORDER BY p.name returns the rows in the order of the table above, so index i means the same
  // preset in both. NULL fills the mark column.
  const auto list = library().queryPresetList(
      "SELECT p.presetID, p.name, p.path, p.format, NULL FROM main.presets p ORDER BY p.name;",
      nullptr);
  // Must stop the test on a mismatch, since the loop indexes rows by the list's size.
  ASSERT_EQ(list.size(), std::size(rows));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->name, rows[i].name);
    EXPECT_EQ(list[i]->sourcePath(), widePath(rows[i].folder)) << rows[i].name;
    EXPECT_EQ(list[i]->directoryPath(), rows[i].directory) << rows[i].name;
  }
}

TEST_F(PresetDatabaseQueriesTest, TagTableLookupsByNameAndByAlternativeName) {
  const AM_Sqlite::Database& db = library().connection();
  const AM_Tags::Description& tags = library().taxonomy();
  // With nullopt as parent only top-level groups are searched; "Bass" is therefore found only when
  // its parent, group 1, is given.
  EXPECT_EQ(findTagGroupID(db, &tags, "Categories", std::nullopt), 1);
  EXPECT_EQ(findTagGroupID(db, &tags, "Bass", 1), 2);
  EXPECT_EQ(findTagGroupID(db, &tags, "Bass", std::nullopt), std::nullopt) << "a sub-group";
  EXPECT_EQ(findTagGroupID(db, &tags, "Character", std::nullopt), 6);
  EXPECT_EQ(findTagGroupID(db, nullptr, "Nothing", std::nullopt), std::nullopt);
  EXPECT_EQ(findTagID(db, "Sub", 2), 20001);
  EXPECT_EQ(findTagID(db, "Low End", 2), std::nullopt) << "alternative names are not names";
  // "Warm" is a tag of Character, which is group 6, so looking in group 5 finds nothing: the group
  // is part of the key.
  EXPECT_EQ(findTagID(db, "Warm", 5), std::nullopt);
}

}  // namespace

}  // namespace
}  // namespace preset_database_queries_test_cpp
