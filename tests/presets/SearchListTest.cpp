// The search history and the saved searches of a real library: their tables, the history's
// limit and clean-ups, renaming, and the predefined searches of the product's JSON file.
#include <gtest/gtest.h>

#include "AM_SearchList.h"
#include "EditorTestSupport.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace search_list_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;
using AM_Presets::SearchItem;

// Works on a library opened for each test. Most checks compare the list in memory with the table
// behind it, since a change has to reach both.
class SearchListTest : public trx_test::LibraryTest {
 protected:
  void SetUp() override { open(); }
  void open() {
    setUpLibrary();
    handle()->addListener(&listener, timer);
    // Calls made while the library opens are dropped, so a test counts just what it causes itself.
    listener.calls.clear();
  }
  void reopen() {
    handle()->removeListener(&listener);
    closeLibrary();
    open();
  }
  void TearDown() override {
    // The listener is a member of this class and is destroyed before the base class part, so it
    // has to be taken off first. There is no handle left when a test ended with the library
    // closed.
    if (handle()) handle()->removeListener(&listener);
  }
  AM_Presets::SearchList& history() { return *library().searchLists()->history(); }
  AM_Presets::SearchList& saved() { return *library().searchLists()->savedSearches(); }
  static Texts inputs(const AM_Presets::SearchList& list) {
    Texts texts;
    for (const auto& item : list.items()) texts.push_back(item->userInput);
    return texts;
  }
  static Texts names(const AM_Presets::SearchList& list) {
    Texts texts;
    for (const auto& item : list.items()) texts.push_back(item->name);
    return texts;
  }
  std::int64_t rows(const char* table) {
    return outside(std::string("SELECT COUNT(*) FROM ") + table + ";");
  }
  void writeSearches(const std::string& json) {
    // Opening an output file makes no folders, so the subfolder must exist before the write.
    fs::create_directories(folder() / "Trommelux");
    write("Trommelux/_PredefinedSearches.json", json);
  }

  trx_test::RecordingList listener;
  AM_TimerLoop timer;
};

TEST_F(SearchListTest, HistoryKeepsTenSearchesAlsoWithinOneSecond) {
  // Thirteen searches come in so quickly that their times can be equal, so the order of adding has
  // to decide: s0, s1 and s2 go. The sort below is by text, which puts s10 before s3.
  for (int i = 0; i < 13; ++i) history().add("s" + std::to_string(i), {}, {}, std::nullopt, {});
  EXPECT_EQ(history().items().size(), 10u);
  EXPECT_EQ(rows("searchHistory"), 10);
  Texts kept = inputs(history());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (Texts{"s10", "s11", "s12", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
  EXPECT_EQ(history().items().front()->userInput, "s12");  // the newest first
  EXPECT_EQ(history().items().back()->userInput, "s3");
  EXPECT_EQ(history().menuEntries(), Texts{"Clear"});
  EXPECT_EQ(saved().menuEntries(), Texts{});

  // With times apart the oldest by time goes, wherever it stands.
  outsideExec("UPDATE searchHistory SET created = created - 100 WHERE userInput = 's7';");
  // Reloads so that the list knows the changed time. The next search is the eleventh, and s7 goes
  // although s3 was added before it.
  history().load();
  history().add("s13", {}, {}, std::nullopt, {});
  EXPECT_EQ(outside("SELECT COUNT(*) FROM searchHistory WHERE userInput = 's7';"), 0);
  EXPECT_EQ(rows("searchHistory"), 10);
}

TEST_F(SearchListTest, HistoryDropsOtherEmptySearchesAndLoadsWithoutDuplicates) {
  history().add("", {}, {}, std::nullopt, {});
  history().add("deep", {}, {}, std::nullopt, {});
  // The second empty search pushes out the first one, and "deep" stays, which leaves two. The
  // check below compares pointers: the item returned by add must be the very one in the list.
  const auto last = history().add("", {}, {}, std::nullopt, {});
  EXPECT_EQ(history().items().size(), 2u);
  EXPECT_EQ(rows("searchHistory"), 2);
  EXPECT_TRUE(std::any_of(history().items().begin(), history().items().end(),
                          [&](const auto& item) { return item == last; }));

  // Rows 0 and 1 hold the same query with different input texts. The newer one, created at 300, is
  // kept and row 0 is deleted from the table, so "deep #x" comes before "warm" from 200.
  outsideExec(
      "DELETE FROM searchHistory; INSERT INTO searchHistory VALUES(0, 100, NULL, 'deep', NULL, "
      "'5,7', NULL, NULL, 'deep'), (1, 300, NULL, 'deep', NULL, '5,7', NULL, NULL, 'deep #x'), "
      "(2, 200, NULL, 'warm', NULL, NULL, '', '6', 'warm');");
  // Read before the load, because deleting the duplicate has to raise this value even though
  // nothing but a load was asked for.
  const std::int64_t before = outside("SELECT dbcc FROM globals;");
  listener.calls.clear();
  history().load();
  EXPECT_EQ(inputs(history()), (Texts{"deep #x", "warm"}));
  EXPECT_EQ(history().items()[0]->query.tagsIncluded, (std::vector<std::int64_t>{5, 7}));
  EXPECT_EQ(history().items()[1]->query.tagsExcluded, std::vector<std::int64_t>{});
  EXPECT_EQ(history().items()[1]->query.allInGroup, std::vector<std::int64_t>{6});
  EXPECT_EQ(rows("searchHistory"), 2);
  EXPECT_GT(outside("SELECT dbcc FROM globals;"), before);
  EXPECT_EQ(listener.count("searches"), 1u);

  // A row whose list column is no list of numbers is left out; the rows after it still load,
  // and a new search does not take the left-out row's ID (its insert would fail, and so would
  // every later one).
  outsideExec(
      "UPDATE searchHistory SET tagsIncluded = '5,x', ID = 0 WHERE ID = 2; INSERT INTO "
      "searchHistory VALUES(2, 50, NULL, 'late', NULL, NULL, NULL, NULL, 'late');");
  history().load();
  EXPECT_EQ(inputs(history()), (Texts{"deep #x", "late"}));
  const auto added = history().add("bright", {}, {}, std::nullopt, {});
  ASSERT_NE(added, nullptr);
  // IDs 0, 1 and 2 are taken, 0 by the row that was left out. Looking at the list alone would give
  // 0 again. The unreadable row stays in the table, hence four rows.
  EXPECT_EQ(added->ID, 3);
  EXPECT_EQ(rows("searchHistory"), 4);
}

TEST_F(SearchListTest, NextFreeIDFillsTheFirstGap) {
  // The lowest unused number counting from 0 is wanted, whatever the order of insertion: 0, 1, 3
  // gives 2, and 2, 1 gives 0. The items go in through insert with IDs set by hand, and each case
  // clears the list first.
  const struct {
    std::vector<std::int64_t> ids;
    std::int64_t next;
  } cases[] = {{{}, 0}, {{0, 1, 3}, 2}, {{0, 1, 2}, 3}, {{2, 1}, 0}};
  for (const auto& c : cases) {
    saved().clear();
    for (const std::int64_t id : c.ids) {
      auto item = std::make_shared<SearchItem>();
      item->ID = id;
      item->name = "n" + std::to_string(id);
      ASSERT_TRUE(saved().insert(item));
    }
    EXPECT_EQ(saved().nextFreeID(), c.next);
  }
}

TEST_F(SearchListTest, SavedSearchesRenameClearAndUpdate) {
  trx_test::FakeEditor editor;
  const auto beta = saved().add("b", {}, {}, std::nullopt, std::string("beta"));
  saved().add("a", {}, {}, std::nullopt, std::string("alpha"));
  EXPECT_EQ(names(saved()), (Texts{"alpha", "beta"}));

  // A refused name leaves the list as it was and queues a message for the user. An accepted one
  // sorts the list anew, so beta, now called Aaron, moves ahead of alpha.
  saved().rename(editor, beta.get(), "a:b?");
  EXPECT_EQ(editor.queued, Texts{"Renaming folder failed|The name 'a:b?' can't be used."});
  EXPECT_EQ(names(saved()), (Texts{"alpha", "beta"}));
  saved().rename(editor, beta.get(), "Aaron");
  EXPECT_EQ(names(saved()), (Texts{"Aaron", "alpha"}));
  EXPECT_EQ(outside("SELECT COUNT(*) FROM savedSearches WHERE name = 'Aaron';"), 1);

  listener.calls.clear();
  // The input is read again into text and tags, and both parts are stored along with the input
  // itself. The variable beta still points to the same item under its new name.
  EXPECT_TRUE(saved().updateFromInput(*beta, "c #Warm", {}, {}));
  EXPECT_EQ(beta->query.tagsIncluded, std::vector<std::int64_t>{60000});
  EXPECT_EQ(outside("SELECT COUNT(*) FROM savedSearches WHERE searchString = 'c' AND "
                    "tagsIncluded = '60000' AND userInput = 'c #Warm';"),
            1);
  EXPECT_EQ(listener.calls, Texts{"search updated"});

  // An update that SQLite refuses still sorts and tells the listeners, and answers false.
  AM_Sqlite::exec(library().connection(), "PRAGMA query_only=1;");
  listener.calls.clear();
  beta->name = "zeta";
  EXPECT_FALSE(saved().update(*beta));
  EXPECT_EQ(names(saved()), (Texts{"alpha", "zeta"}));
  EXPECT_EQ(listener.count("search updated"), 1u);
  AM_Sqlite::exec(library().connection(), "PRAGMA query_only=0;");

  EXPECT_FALSE(saved().performMenuEntry("Empty"));
  EXPECT_EQ(saved().items().size(), 2u);
  EXPECT_TRUE(saved().performMenuEntry("Clear"));
  EXPECT_EQ(saved().items().size(), 0u);
  EXPECT_EQ(rows("savedSearches"), 0);
}

TEST_F(SearchListTest, PredefinedSearchesInstallOnceAndStayDeleted) {
  // The tag database is removed so that opening builds a new one, which takes in the searches file
  // written here. The single quotes in an ID, a name and a search text must arrive as plain data
  // and not end an SQL string.
  startAfresh();
  fs::remove(tagsDb());
  writeSearches(R"({"predefinedSearches": [
      {"id": "deep", "name": "Deep Ones", "search": "deep #Bass", "note": "ignored"},
      {"id": "q'uote", "name": "It's", "search": "x' OR 1=1"}]})");
  open();
  EXPECT_EQ(names(saved()), (Texts{"Deep Ones", "It's"}));
  EXPECT_EQ(saved().items()[0]->query.tagsIncluded, std::vector<std::int64_t>{20000});
  EXPECT_EQ(rows("installedSearches"), 2);

  // Deleting a saved search leaves its entry in installedSearches. That entry keeps the next
  // opening from installing it again, so just "It's" is there afterwards, and a further install
  // finds nothing to do and answers false.
  saved().remove(saved().items()[0]->ID);
  reopen();
  EXPECT_EQ(names(saved()), Texts{"It's"});
  EXPECT_EQ(rows("savedSearches"), 1);
  EXPECT_EQ(rows("installedSearches"), 2);
  EXPECT_FALSE(AM_Presets::installPredefinedSearches(saved(), library().connection()));
}

TEST_F(SearchListTest, PredefinedSearchFileVariants) {
  const struct {
    const char* json;  // nullptr: no file
    // No value means the table must not exist; an empty text means it exists without rows. A file
    // that reads well but lacks the searches gives the empty table. A missing file, broken JSON, a
    // top-level array or an entry without its search text gives no table.
    std::optional<std::string> table;
  } cases[] = {
      {R"({"predefinedSearches": {"b": {"id": "2", "name": "B", "search": "b"},
                                  "a": {"id": "1", "name": "A", "search": "a"}}})",
       "1|A|a\n2|B|b\n"},
      {R"({"other": 1})", ""},
      {nullptr, std::nullopt},
      {R"({"predefinedSearches": [{"id": "1", "name": "A"}]})", std::nullopt},
      {R"({"predefinedSearches": [)", std::nullopt},
      {R"([1, 2])", std::nullopt},
  };
  for (const auto& c : cases) {
    // The library is closed first, because its tag database file is deleted and built again for
    // every case.
    closeLibrary();
    fs::remove_all(folder() / "Trommelux");
    if (c.json) writeSearches(c.json);
    fs::remove(tagsDb());
    updateTagsDatabase(tagsDb(), tagList(), nksMap());
    const bool exists = shell(
                            "SELECT COUNT(*) FROM sqlite_master WHERE name = "
                            "'predefinedSearches';") == "1\n";
    EXPECT_EQ(exists, c.table.has_value()) << (c.json ? c.json : "no file");
    if (exists && c.table) {
      EXPECT_EQ(shell("SELECT id, name, search FROM predefinedSearches;"), *c.table);
    }
    // The tags are there whatever the searches file holds.
    EXPECT_EQ(shell("SELECT COUNT(*) FROM tags WHERE name = 'Warm';"), "1\n");
  }
}

}  // namespace

}  // namespace
}  // namespace search_list_test_cpp
