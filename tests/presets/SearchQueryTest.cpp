// Searches: the search text's tokens and conditions as exact SQL with their parameters, the tag
// conditions and the two statements, and what they find in a real library.
#include <gtest/gtest.h>

#include <string>

#include "AM_SearchQuery.h"
#include "AM_Sqlite.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace search_query_test_cpp {
namespace {

namespace {

using AM_Presets::SearchQuery;
using Values = std::vector<std::string>;
using IDs = std::vector<std::int64_t>;

// The any-field clause of one form, and of the composed and the decomposed form.
std::string any(int n) {
  // The numbered parameter stands five times in the clause but is bound once. The C++ text '\\' is
  // a single backslash in SQL; with it as the escape character, \% and \_ in a pattern mean the
  // characters themselves.
  const std::string p = "?" + std::to_string(n);
  return "(name LIKE " + p + " ESCAPE '\\' OR author LIKE " + p + " ESCAPE '\\' OR desc LIKE " + p +
         " ESCAPE '\\' OR use LIKE " + p + " ESCAPE '\\' OR bank LIKE " + p + " ESCAPE '\\')";
}
std::string any2(int c, int d) {
  const std::string a = "?" + std::to_string(c), b = "?" + std::to_string(d);
  // Each column is tested against both forms, since SQLite compares the stored characters and does
  // not treat the two spellings of é as equal. The texts are compared exactly, so the blanks here,
  // also the two before one ESCAPE, have to match the built statement.
  return "(name LIKE " + a + " ESCAPE '\\' OR name LIKE " + b + " ESCAPE '\\' OR author LIKE " + a +
         " ESCAPE '\\' OR author LIKE " + b + "  ESCAPE '\\' OR desc LIKE " + a +
         " ESCAPE '\\' OR desc LIKE " + b + " ESCAPE '\\' OR use LIKE " + a +
         " ESCAPE '\\' OR use LIKE " + b + " ESCAPE '\\' OR bank LIKE " + a +
         " ESCAPE '\\' OR bank LIKE " + b + " ESCAPE '\\')";
}

const char kComposed[] = "caf\xc3\xa9";     // café, é as one code point
const char kDecomposed[] = "cafe\xcc\x81";  // café, e and a combining acute accent

TEST(SearchQuery, TextConditionsAreExactSqlWithTheTermsAsParameters) {
  // A colon asks for the term anywhere in the field, so lead becomes %lead%. An equals sign asks
  // for the whole field, with * and ? turned into % and _. An unknown field name is no field:
  // foo:bar is searched as it stands in the five columns, and 1=1 without the surrounding percent
  // signs. Words side by side are joined by AND, also before NOT or a parenthesis.
  const struct {
    std::string input;
    std::optional<std::string> condition;  // nothing: no valid condition
    Values values;
  } cases[] = {
      {"deep bass", any(1) + " AND " + any(2), {"%deep%", "%bass%"}},
      {"name:lead", "name LIKE ?1 ESCAPE '\\'", {"%lead%"}},
      {"Name:lead", "name LIKE ?1 ESCAPE '\\'", {"%lead%"}},
      {"name=Bass*", "name LIKE ?1 ESCAPE '\\'", {"Bass%"}},
      {"name=\"B?ss *\"", "name LIKE ?1 ESCAPE '\\'", {"B_ss %"}},
      {"author:ann bank:x",
       "author LIKE ?1 ESCAPE '\\' AND bank LIKE ?2 ESCAPE '\\'",
       {"%ann%", "%x%"}},
      {"description:dark usage:pad",
       "desc LIKE ?1 ESCAPE '\\' AND use LIKE ?2 ESCAPE '\\'",
       {"%dark%", "%pad%"}},
      {"foo:bar", any(1), {"%foo:bar%"}},
      {"foo=ba*", any(1), {"foo=ba%"}},
      {"any:x", any(1), {"%x%"}},
      {"name: deep", any(1), {"%deep%"}},
      {"\"deep bass\"", any(1), {"%deep bass%"}},
      {"\"deep bas", any(1), {"%deep bas%"}},
      {"100%", any(1), {"%100\\%%"}},
      {"a_b\\c", any(1), {"%a\\_b\\\\c%"}},
      {"it's", any(1), {"%it's%"}},
      {"x' OR 1=1 --", any(1) + " OR " + any(2) + " AND " + any(3), {"%x'%", "1=1", "%--%"}},
      {kComposed,
       any2(1, 2),
       {std::string("%") + kComposed + "%", std::string("%") + kDecomposed + "%"}},
      {std::string("name:") + kDecomposed,
       "(name LIKE ?1 ESCAPE '\\' OR name LIKE ?2 ESCAPE '\\')",
       {std::string("%") + kComposed + "%", std::string("%") + kDecomposed + "%"}},
      {"deep OR bass", any(1) + " OR " + any(2), {"%deep%", "%bass%"}},
      {"NOT deep", " NOT " + any(1), {"%deep%"}},
      {"deep NOT bass", any(1) + " AND  NOT " + any(2), {"%deep%", "%bass%"}},
      {"(deep OR warm) bass",
       " ( " + any(1) + " OR " + any(2) + " )  AND " + any(3),
       {"%deep%", "%warm%", "%bass%"}},
      {"deep (warm)", any(1) + " AND  ( " + any(2) + " ) ", {"%deep%", "%warm%"}},
      {"deep OR", std::nullopt, {"%deep%"}},
      {"AND deep", std::nullopt, {}},
      {"deep AND OR bass", std::nullopt, {"%deep%"}},
      {"deep ( )", std::nullopt, {"%deep%"}},
      {"deep NOT", std::nullopt, {"%deep%"}},
  };
  for (const auto& c : cases) {
    // Filled by searchTextCondition in the order of the parameter numbers. Where no valid
    // condition comes out, the list must be empty, even if terms were read before the error; the
    // values in those rows of the table are therefore not compared.
    Values values;
    const auto tokens = AM_Presets::tokenizeSearchText(c.input);
    const auto condition = AM_Presets::searchTextCondition(tokens, values);
    EXPECT_EQ(condition, c.condition) << c.input;
    EXPECT_EQ(values, condition ? c.values : Values{}) << c.input;
  }
}

// An unbalanced parenthesis, one inside a word or a doubled colon spoils the whole text, not just
// one token. A quoted phrase keeps its quotes as a token, the letter right behind it starts a new
// one, and a field name without a value is dropped.
TEST(SearchQuery, TextsThatDoNotTokenizeGiveNoTokens) {
  for (const char* text : {"(deep", "deep)", "name:(deep)", "name::x"})
    EXPECT_EQ(AM_Presets::tokenizeSearchText(text), Values{}) << text;
  EXPECT_EQ(AM_Presets::tokenizeSearchText("a  \"b c\"d name:"), (Values{"a", "\"b c\"", "d"}));
  EXPECT_EQ(AM_Presets::tokenizeSearchText("(a)"), (Values{"(", "a", ")"}));
}

// Five presets in four folders, chosen so that words, fields, accents, tags and paths each single
// out some of them. Ann is the author of two, one of them marked as junk, and the two café names
// use the two spellings of é.
class SearchStatementTest : public trx_test::LibraryTest {
 protected:
  void SetUp() override {
    setUpLibrary();
    deep = add("Deep Bass", "\\Local\\Bass", "Ann", "dark low", "Factory");
    lead = add("Bright Lead", "\\Local\\Lead", "Bob", "100% sync", "");
    pad = add(std::string(kComposed) + " Pad", "\\User", "Ann", "it's soft", "");
    keys = add(std::string(kDecomposed) + " Keys", "\\User", "Dee", "", "");
    line = add("Bass_Line", "\\Local\\Bass", "Cy", "", "");
    library().addTag(deep, 20001);  // Bass:Sub
    library().addTag(deep, 60000);  // Warm
    library().addTag(lead, 30002);  // Lead:Sync
    library().addTag(lead, 60001);  // Bright
    library().addTag(pad, 40001);   // Pad:Soft
    // Marks are tags with IDs below 10000, of which 0 means junk. The list statement joins them to
    // its rows. At this point deep and pad have one mark each and the other three presets have
    // none.
    library().replaceTagInRange(deep, 1);
    library().replaceTagInRange(pad, 0);  // junk
  }

  // Returns the new preset's ID, which the tags are attached to. The folder is given with
  // backslashes, the form in which paths are stored and searched.
  std::int64_t add(const std::string& name, const char* folder, const char* author,
                   const char* desc, const char* bank) {
    return library().insertPresetRow(name, 1, AM_Presets::widePath(folder), 1, author, desc, "",
                                     bank, std::nullopt);
  }

  // The names the list statement finds, checked against the count statement and against both
  // from one run.
  Values find(const SearchQuery& query, bool showJunk = true,
              std::optional<std::int64_t> folderTag = std::nullopt,
              std::optional<std::filesystem::path> folderFilter = std::nullopt) {
    // Runs the same search three ways, and all must agree. Comparing the count with the number of
    // list entries works because the presets searched here have at most one mark; a preset with
    // two would give two entries. Tests that add a second mark call the library directly.
    Values names;
    for (const auto& entry : library().listSearch(query, folderTag, folderFilter, showJunk))
      names.push_back(entry->name);
    EXPECT_EQ(library().countSearch(query, folderTag, folderFilter, showJunk),
              std::int32_t(names.size()));
    const auto both = library().countAndListSearch(query, folderTag, folderFilter, showJunk);
    EXPECT_EQ(both.count, std::int32_t(names.size()));
    Values bothNames;
    for (const auto& entry : both.list) bothNames.push_back(entry->name);
    EXPECT_EQ(bothNames, names);
    return names;
  }
  Values findText(const std::string& text, bool showJunk = true) {
    SearchQuery query;
    query.searchString = text;
    return find(query, showJunk);
  }

  std::int64_t deep = 0, lead = 0, pad = 0, keys = 0, line = 0;
  const std::string padName = std::string(kComposed) + " Pad";
  const std::string keysName = std::string(kDecomposed) + " Keys";
};

// Pins the text of the statements, including the order of their conditions. A change in spacing or
// order fails here even if the rows found stay the same, so the expected text has to change along
// with the builder.
TEST_F(SearchStatementTest, StatementsAreExactSql) {
  SearchQuery query;
  query.searchString = "deep";
  const auto count = query.countSql(library().taxonomy(), std::nullopt, std::nullopt, false);
  // The junk rule alone follows the text tests, which reject most rows first.
  EXPECT_EQ(count.text, "SELECT COUNT(p.presetID) FROM main.presets p WHERE (" + any(1) +
                            " ) AND p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM "
                            "main.tagMap tm WHERE tm.tagID=0);");
  EXPECT_EQ(count.values, Values{"%deep%"});

  // Fills every kind of condition at once. Marks match any of their list, and so do the category
  // tags, to which whole group 5 adds 50000 to 50002. Warm and Bright must both be there, hence
  // the count of 2. Junk joins the excluded marks as 0, because junk is not to be shown.
  query.tagsExcluded = {5, 7};
  query.tagsIncluded = {1, 20001, 30002, 60000, 60001};
  query.allInGroup = {5};
  query.searchPath = "\\User";
  const auto list = query.listSql(library().taxonomy(), std::int64_t(2),
                                  AM_Presets::widePath("\\Local\\[B]*"), false);
  EXPECT_EQ(list.text,
            "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
            "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE (path GLOB ?1 OR "
            "path = ?2) AND p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID "
            "IN (2) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=1) AND p.presetID IN (SELECT "
            "DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (1)) AND p.presetID IN "
            "(SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN "
            "(20001,30002,50000,50001,50002)) AND p.presetID IN (SELECT tm.presetID FROM "
            "main.tagMap tm WHERE tm.tagID IN (60000,60001) GROUP BY tm.presetID HAVING "
            "COUNT(tm.presetID)=2) AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm "
            "WHERE tm.tagID IN (0,5,7) GROUP BY tm.presetID) AND (" +
                any(3) + " ) AND (p.path GLOB ?4 OR p.path = ?5) ORDER BY p.name COLLATE NOCASE;");
  // In the GLOB pattern [, ] and * are each wrapped in brackets, so the folder \Local\[B]* is
  // found by its literal name; the added \* takes in what lies below it. The equality test needs
  // the path unchanged. Values follow the order in the statement: folder, text, search path.
  EXPECT_EQ(list.values,
            (Values{"\\Local\\[[]B[]][*]\\*", "\\Local\\[B]*", "%deep%", "\\User\\*", "\\User"}));

  EXPECT_EQ(SearchQuery().countSql(library().taxonomy(), std::nullopt, std::nullopt, true).text,
            "SELECT COUNT(p.presetID) FROM main.presets p WHERE 1;");
  // The root needs one pattern only: \* matches every path that begins with a backslash, the root
  // itself included.
  const auto root =
      SearchQuery().countSql(library().taxonomy(), std::nullopt, AM_Presets::widePath("\\"), true);
  EXPECT_EQ(root.text, "SELECT COUNT(p.presetID) FROM main.presets p WHERE path GLOB ?1;");
  EXPECT_EQ(root.values, Values{"\\*"});
}

TEST_F(SearchStatementTest, TextSearchesFindTheirPresets) {
  // Two failures differ in what they find. A text that does not tokenize, such as "(deep", sets no
  // condition and finds all five presets. One that tokenizes but forms no valid condition, such as
  // "deep OR", finds none. Names come sorted without regard to case; the decomposed café sorts
  // first because its plain e is a lower byte than the composed é.
  const struct {
    std::string text;
    Values names;
  } cases[] = {
      {"bass", {"Bass_Line", "Deep Bass"}},
      {"BASS line", {"Bass_Line"}},
      {"name=Bass*", {"Bass_Line"}},
      {"name=bass?line", {"Bass_Line"}},
      {"name=Bass_*", {"Bass_Line"}},
      {"name=Bass", {}},
      {"author:ann", {padName, "Deep Bass"}},
      {"bank:factory", {"Deep Bass"}},
      {"100%", {"Bright Lead"}},
      {"5%", {}},
      {"it's", {padName}},
      {kComposed, {keysName, padName}},
      {kDecomposed, {keysName, padName}},
      {"deep OR bright", {"Bright Lead", "Deep Bass"}},
      {"NOT bass NOT ann", {"Bright Lead", keysName}},
      {"(deep OR bright) ann", {"Deep Bass"}},
      {"deep OR", {}},
      {"AND", {}},
      {"x' OR '1'='1", {}},
      {"name=\"' OR 1=1 --\"", {}},
      {"(deep", {"Bass_Line", "Bright Lead", keysName, padName, "Deep Bass"}},
  };
  for (const auto& c : cases) {
    Values expected = c.names;
    EXPECT_EQ(findText(c.text), expected) << c.text;
  }
  EXPECT_EQ(findText("ann", false), Values{"Deep Bass"});  // the junk-marked pad is hidden
  // The junk rule binds the whole text, also one of alternatives.
  EXPECT_EQ(findText("bright OR ann", false), (Values{"Bright Lead", "Deep Bass"}));
}

// A preset with two marks is two rows of the list and one preset of the count; presets of one
// name can put their rows in any order.
TEST_F(SearchStatementTest, CountAndListFromOneRunCountPresetsNotRows) {
  // Now deep has the marks 1 and 0, and twin gets 2 and 3: four rows for two presets. Both are
  // called Deep Bass and the order is by name alone, so their rows may be mixed. Counting changes
  // from one row to the next could then give more than two.
  library().addTag(deep, 0);
  const std::int64_t twin = add("Deep Bass", "\\User", "Eve", "", "");
  library().addTag(twin, 2);
  library().addTag(twin, 3);
  SearchQuery query;
  query.searchString = "deep";
  const auto both = library().countAndListSearch(query, std::nullopt, std::nullopt, true);
  EXPECT_EQ(both.list.size(), 4u);
  EXPECT_EQ(both.count, 2);
  EXPECT_EQ(both.count, library().countSearch(query, std::nullopt, std::nullopt, true));
  // Without junk, deep is hidden as a whole because one of its marks is 0, and its other mark does
  // not keep it in. Only twin is left.
  EXPECT_EQ(library().countAndListSearch(query, std::nullopt, std::nullopt, false).count, 1);
}

TEST_F(SearchStatementTest, MegabytesOfInputFindNothingOrTheirPhrase) {
  std::string words;
  for (int i = 0; i < 40000; ++i) words += "deep ";
  EXPECT_EQ(AM_Presets::tokenizeSearchText(words).size(), 40000u);
  EXPECT_EQ(findText(words), Values{});  // more terms than SQLite takes: refused, nothing found
  // About a million opening parentheses without one closing. As with any text that does not
  // tokenize, no condition is set and all five presets come back.
  EXPECT_EQ(findText(std::string(1 << 20, '(')).size(), 5u);  // does not tokenize: no condition
  // A quoted phrase is a single term, however long, so the limit on words does not apply; it
  // simply occurs in no preset.
  EXPECT_EQ(findText("\"" + std::string(2 << 20, 'x') + "\""), Values{});
  std::string operators;
  for (int i = 0; i < 20000; ++i) operators += "deep OR ";
  EXPECT_EQ(findText(operators), Values{});  // ends with an operator
}

// Texts at the limits SQLite's parser takes (words and operators, nesting of parentheses and NOT)
// are searched; one step beyond, the search is refused with a message for the user instead of
// failing as an SQL error ("SQL logic error", "parser stack overflow").
TEST_F(SearchStatementTest, LongAndDeeplyNestedSearchesAreRefusedWithAMessage) {
  const auto repeat = [](const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
  };
  // The last accepted sizes are 500 words and 40 levels. NOT and parentheses share the count of
  // levels: twenty times "NOT (" makes 40, twenty-one times makes 42. NOTs side by side do not
  // nest, so 200 of them with their words and the final deep are 401 words at a small depth. The
  // accepted nestings hold an even number of NOTs, which cancel out, so deep still finds its
  // preset.
  const struct {
    std::string name;
    std::string text;
    std::optional<std::string> refusal;  // nothing: searched, finds "Deep Bass"
  } cases[] = {
      {"500 words", repeat("deep ", 500), std::nullopt},
      {"501 words", repeat("deep ", 501), "The search has 501 words and operators; at most 500"},
      {"1,000 words", repeat("deep ", 1000), "The search has 1000 words"},
      {"40 NOT", repeat("NOT ", 40) + "deep", std::nullopt},
      {"42 NOT", repeat("NOT ", 42) + "deep", "nests parentheses and NOT 42 levels deep"},
      {"40 parentheses", repeat("(", 40) + "deep" + repeat(")", 40), std::nullopt},
      {"41 parentheses", repeat("(", 41) + "deep" + repeat(")", 41), "NOT 41 levels deep"},
      {"NOT and parentheses", repeat("NOT (", 20) + "deep" + repeat(")", 20), std::nullopt},
      {"NOT and parentheses deeper", repeat("NOT (", 21) + "deep" + repeat(")", 21),
       "NOT 42 levels deep"},
      {"many NOT side by side", repeat("NOT bright ", 200) + "deep", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SearchQuery query;
    query.searchString = c.text;
    trx_test::LogCapture log;
    const auto result = library().countAndListSearch(query, std::nullopt, std::nullopt, true);
    // Holds for accepted and refused texts alike: a refusal has to come before SQLite sees the
    // statement, and an accepted text must pass its parser.
    EXPECT_FALSE(log.contains("sqlite error")) << log.text();
    if (!c.refusal) {
      EXPECT_EQ(query.refusal(), std::nullopt);
      EXPECT_EQ(result.error, std::nullopt);
      ASSERT_EQ(result.list.size(), 1u);
      EXPECT_EQ(result.list[0]->name, "Deep Bass");
      continue;
    }
    // The same message has to reach the caller in the result, the query's own refusal() and the
    // log. The list is empty and the count 0, so a caller that looks only at the numbers sees a
    // search without results.
    ASSERT_TRUE(result.error.has_value());
    EXPECT_NE(result.error->find(*c.refusal), std::string::npos) << *result.error;
    EXPECT_EQ(query.refusal(), result.error);
    EXPECT_TRUE(result.list.empty());
    EXPECT_EQ(library().countSearch(query, std::nullopt, std::nullopt, true), 0);
    EXPECT_TRUE(log.contains("search refused: " + *result.error));
  }
}

TEST_F(SearchStatementTest, TagFoldersAndPathsNarrowTheSearch) {
  // Builds a query from tags alone, in the order included, whole groups, excluded, so a later kind
  // is given with empty lists before it.
  const auto withTags = [](IDs included, IDs groups = {}, IDs excluded = {}) {
    SearchQuery query;
    query.tagsIncluded = std::move(included);
    query.allInGroup = std::move(groups);
    query.tagsExcluded = std::move(excluded);
    return query;
  };
  EXPECT_EQ(find(withTags({60000})), Values{"Deep Bass"});
  EXPECT_EQ(find(withTags({20001, 30002})), (Values{"Bright Lead", "Deep Bass"}));  // any of
  EXPECT_EQ(find(withTags({60000, 60001})), Values{});                              // all of
  EXPECT_EQ(find(withTags({1})), Values{"Deep Bass"});
  // Group 6 holds Warm and Bright. Asking for the whole group accepts either, while naming both
  // tags, as above, asks for presets that have the two together.
  EXPECT_EQ(find(withTags({}, {6})), (Values{"Bright Lead", "Deep Bass"}));
  // Deep Bass goes because it is Warm and the café pad because it is junk, which leaves three of
  // the five.
  EXPECT_EQ(find(withTags({}, {}, {60000}), false), (Values{"Bass_Line", "Bright Lead", keysName}));
  // A folder tag narrows the search on top of the query's own tags. Tag 0 as the folder lists the
  // junk, which works here because junk is shown.
  EXPECT_EQ(find(SearchQuery(), true, std::int64_t(0)), Values{padName});
  EXPECT_EQ(find(withTags({60000}), true, std::int64_t(1)), Values{"Deep Bass"});
  // Bright Lead is Bright but does not have mark 1, and Deep Bass has the mark but is not Bright,
  // so nothing meets both conditions.
  EXPECT_EQ(find(withTags({60001}), true, std::int64_t(1)), Values{});
  EXPECT_EQ(find(SearchQuery(), true, std::nullopt, AM_Presets::widePath("\\Local\\Bass")),
            (Values{"Bass_Line", "Deep Bass"}));
  // The start of a folder's name is not the folder: the pattern goes on with a backslash after
  // Bas, so \Local\Bass does not match.
  EXPECT_EQ(find(SearchQuery(), true, std::nullopt, AM_Presets::widePath("\\Local\\Bas")),
            Values{});
  SearchQuery stored;
  stored.searchPath = "\\User";
  EXPECT_EQ(find(stored), (Values{keysName, padName}));
}

// The two ways of reading a folder find the same presets, in the same order, for texts whose
// characters mean something to LIKE, GLOB or SQL; the plan shows which way ran.
TEST_F(SearchStatementTest, IndexAndScanFormsFindTheSameRows) {
  // These two give the special characters something to hit: a name with % and _, a folder whose
  // name is a GLOB pattern, an author with a quote, and an accented name in capitals one folder
  // deeper than the others.
  add("50%_off", "\\Local\\[B]*", "O'Neil", "", "");
  add("CAFE\xcc\x81 Bass", "\\Local\\Bass\\Sub", "ann", "", "");
  using AM_Presets::PathAccess;
  // The plan's details of the statement with its values bound, so that SQLite sees the GLOB
  // pattern's prefix as it does when the statement runs.
  const auto plan = [&](const AM_Presets::BoundSql& sql) {
    // SQLite describes its plan without running the statement. Column 3 of each row holds the
    // readable detail, such as a SEARCH or SCAN of a table, and parameters are counted from 1.
    AM_Sqlite::Statement statement(library().connection(),
                                   ("EXPLAIN QUERY PLAN " + sql.text).c_str());
    for (std::size_t i = 0; i < sql.values.size(); ++i)
      statement.bindText(int(i) + 1, sql.values[i]);
    std::string details;
    while (statement.next()) details += statement.getString(3) + "\n";
    return details;
  };
  const auto names = [&](const AM_Presets::BoundSql& sql) {
    Values found;
    for (const auto& entry : library().queryPresetListBound(sql.text, sql.values, nullptr))
      found.push_back(entry->name);
    return found;
  };
  const char* const texts[] = {
      "",        "%",         "_",    "100%",   "bass_",           "BASS",
      kComposed, kDecomposed, "it's", "o'neil", "\"' OR 1=1 --\"", "name=*_*",
      "50\\%"};
  // No folder, the root, a folder with subfolders, one with presets of its own, one named like a
  // pattern, and \local, which differs from a stored path only in case and which GLOB tells apart.
  const std::optional<std::filesystem::path> folders[] = {
      std::nullopt,
      AM_Presets::widePath("\\"),
      AM_Presets::widePath("\\Local"),
      AM_Presets::widePath("\\Local\\Bass"),
      AM_Presets::widePath("\\Local\\[B]*"),
      AM_Presets::widePath("\\local"),
  };
  const std::string searchPaths[] = {"", "\\Local\\Bass", "\\User"};
  // The 13 texts, 6 folders, 3 search paths and 2 junk settings make 468 combinations, each built
  // as a count and as a list in both forms.
  for (const char* text : texts)
    for (const auto& folder : folders)
      for (const std::string& searchPath : searchPaths)
        for (const bool showJunk : {false, true}) {
          SearchQuery query;
          query.searchString = text;
          query.searchPath = searchPath;
          const std::string where = std::string(text) + " in " +
                                    (folder ? AM_Presets::narrowPath(*folder) : "-") + " / " +
                                    searchPath + (showJunk ? " junk shown" : "");
          const auto& taxonomy = library().taxonomy();
          const auto countIndex =
              query.countSql(taxonomy, std::nullopt, folder, showJunk, PathAccess::index);
          const auto countScan =
              query.countSql(taxonomy, std::nullopt, folder, showJunk, PathAccess::scan);
          const auto listIndex =
              query.listSql(taxonomy, std::nullopt, folder, showJunk, PathAccess::index);
          const auto listScan =
              query.listSql(taxonomy, std::nullopt, folder, showJunk, PathAccess::scan);
          // The forms may differ in their SQL text but not in the values bound, so one list of
          // values fits either.
          EXPECT_EQ(countScan.values, countIndex.values) << where;
          EXPECT_EQ(library().queryIntBound(countScan.text, countScan.values),
                    library().queryIntBound(countIndex.text, countIndex.values))
              << where;
          EXPECT_EQ(names(listScan), names(listIndex)) << where;
          // Without a folder and a search path the statement has no path condition, so there is no
          // range of the path index to look for in the plan.
          if (!folder && searchPath.empty()) continue;
          // The index form searches a range of the path index; the scan form reads every row
          // (or every entry of an index that holds the columns it needs) and searches no range.
          for (const auto* sql : {&countIndex, &listIndex})
            EXPECT_NE(plan(*sql).find("INDEX idn (path"), std::string::npos) << where << plan(*sql);
          for (const auto* sql : {&countScan, &listScan}) {
            EXPECT_EQ(plan(*sql).find("SEARCH p "), std::string::npos) << where << plan(*sql);
            EXPECT_NE(plan(*sql).find("SCAN p"), std::string::npos) << where << plan(*sql);
          }
        }
  // Spot checks that the forms are not both wrong alike.
  SearchQuery percent;
  // A typed % is a literal character: it is in the name 50%_off and in Bright Lead's description.
  // Taken as a wildcard it would bring back all five presets now under \Local.
  percent.searchString = "%";
  const auto sql = percent.listSql(library().taxonomy(), std::nullopt,
                                   AM_Presets::widePath("\\Local"), true, PathAccess::scan);
  EXPECT_EQ(names(sql), (Values{"50%_off", "Bright Lead"}));
}

// The library reads a folder holding more than a fifth of its presets by a scan, a smaller one
// (or one of the two folders being small) through the index.
TEST_F(SearchStatementTest, AFoldersShareOfTheLibraryChoosesTheForm) {
  using AM_Presets::PathAccess;
  // With five presets a fifth is exactly one. \Local\Lead holds one, which is not more than a
  // fifth, so the index is used; \User and \Local\Bass hold two each and are scanned. Given both a
  // folder and a search path, one small enough for the index decides, whichever of the two it is.
  const struct {
    const char* folder;  // nullptr: none
    std::string searchPath;
    PathAccess access;
  } cases[] = {
      {nullptr, "", PathAccess::index},
      {"\\", "", PathAccess::scan},
      {"\\Local", "", PathAccess::scan},
      {"\\Local\\Lead", "", PathAccess::index},  // one of five presets
      {"\\None", "", PathAccess::index},
      {nullptr, "\\User", PathAccess::scan},
      {"\\", "\\Local\\Lead", PathAccess::index},
      {"\\Local\\Lead", "\\", PathAccess::index},
      {"\\", "\\Local\\Bass", PathAccess::scan},
  };
  for (const auto& c : cases) {
    SearchQuery query;
    query.searchPath = c.searchPath;
    // Left without a value where the case names no folder. That is different from the root, which
    // is a folder holding all the presets.
    std::optional<std::filesystem::path> folder;
    if (c.folder) folder = AM_Presets::widePath(c.folder);
    EXPECT_EQ(library().searchPathAccess(query, folder), c.access)
        << (c.folder ? c.folder : "-") << " / " << c.searchPath;
  }
}

}  // namespace

}  // namespace
}  // namespace search_query_test_cpp
