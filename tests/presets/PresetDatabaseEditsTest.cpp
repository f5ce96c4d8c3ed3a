// The write side of a preset library on a real database: re-reading a changed file keeps its
// marks, the tag limit of the categories, the favourite mark, folder moves and removals with
// their transactions, and the change counter.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace preset_database_edits_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Presets::widePath;

// Two sub-groups of "Categories" with six tags each, and a flat group.
const char kWideTagList[] =
    "Favourites: 5\n"
    "Categories:\n"
    "'Bass: B1, B2, B3, B4, B5, B6,\n"
    " Lead: L1, L2, L3, L4, L5, L6'\n"
    "Character:\n"
    "'Warm, Bright/Shiny'\n";

// Each test gets its own library, set up with the wide tag list above, so the tag IDs in the tests
// follow from it: 40000 is Warm, 40001 is Bright with its alias Shiny, and the categories lie in
// the 20000s and 30000s. Edits go through library(); the results are mostly read back with
// outside() or mainShell(), so a test sees what reached the database and not what the library
// remembers.
class PresetDatabaseEditsTest : public trx_test::LibraryTest {
 protected:
  // The tag list has to be in its place before setUpLibrary(), or the tag IDs the tests name would
  // not match the taxonomy in use.
  void SetUp() override {
    write(tagList().filename(), kWideTagList);
    setUpLibrary();
  }
  // Reads the counter stored in the database. library().changeCount() is this process's copy of
  // it, and some tests compare the two.
  std::int64_t dbcc() { return outside("SELECT dbcc FROM globals;"); }
  // The rows of the three tables a folder removal touches, as the shell prints them.
  std::string threeTables() {
    // The fixed row order lets two of these texts be compared directly: they are equal when no row
    // was lost, added or altered.
    return mainShell(
        "SELECT * FROM presets ORDER BY presetID; SELECT * FROM tagMap ORDER BY presetID, tagID; "
        "SELECT * FROM dirCache ORDER BY rowid;");
  }
};

TEST_F(PresetDatabaseEditsTest, ReReadingAChangedFileKeepsItsIDAndMarksAndTakesItsNewTags) {
  // The first version has Warm and B1. Neither is in the version written later, so both have to
  // disappear on the re-read.
  const fs::path file =
      writePreset(local() / "Bass" / "Deep.qvp",
                  "Author:\n'Ann'\n\nCharacter:\n'Warm'\n\nCategories:\n'Bass: B1'\n");
  const std::optional<std::int64_t> id = library().addPresetFile(file, std::nullopt);
  ASSERT_TRUE(id);
  // The two calls differ on purpose: replaceTagInRange() would swap one mark for another, while
  // tagsNoCheck() puts junk (0) beside mark 2. The preset therefore enters the re-read with two
  // marks to keep.
  library().replaceTagInRange(*id, 2);
  library().tagsNoCheck(*id, {0});  // junk as well
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  // Clears whatever arrived up to here, so that the comparison below sees just the calls caused by
  // the update.
  list.calls.clear();

  // Shiny and Bright are two names of tag 40001 and must give one row. The Categories key is gone,
  // and '[no Bank]' has to read back as an empty bank.
  writePreset(file, "Author:\n'Bob'\n\nCharacter:\n'Shiny, Bright'\n\nBank:\n'[no Bank]'\n");
  const std::int64_t before = dbcc();
  library().updatePresetFile(*id, file);

  EXPECT_EQ(library().presetIDForFile(file), id);
  EXPECT_EQ(mainShell("SELECT tagID FROM tagMap WHERE presetID=" + std::to_string(*id) +
                      " ORDER BY tagID;"),
            "0\n2\n40001\n")
      << "marks kept, meta tags replaced, an alias and its tag merged";
  EXPECT_EQ(library().getBank(1, *id), "Bob");
  EXPECT_EQ(library().getBank(7, *id), "");
  EXPECT_EQ(dbcc() - before, 2) << "the removal and the re-read";
  // The listener hears one pair of calls, in this order, although the counter rose by two.
  EXPECT_EQ(list.calls, (std::vector<std::string>{"presets", "contents"}));

  // Removal through the browser takes the marks too.
  EXPECT_TRUE(library().removePreset(*id, false));
  EXPECT_EQ(outside("SELECT count(*) FROM tagMap;"), 0);
  EXPECT_EQ(outside("SELECT count(*) FROM presets;"), 0);
  // The library was given a pointer to a local object, so it has to be taken back before the list
  // goes out of scope.
  handle()->removeListener(&list);
}

// Four files here must not become rows: the one starting with "._", default.qvp, the empty one and
// the text file. Three.fxp has no preset content at all, yet gets a row with format 4 and an empty
// bank.
TEST_F(PresetDatabaseEditsTest, AddPresetAndAddPresetFolderInsertTheirFiles) {
  writePreset(local() / "Bass" / "One.qvp", "Bank:\n'Factory'\n");
  writePreset(local() / "Bass" / "Deeper" / "Two.qvp", "");
  std::ofstream(local() / "Bass" / "Three.fxp") << "plain";
  writePreset(local() / "Bass" / "._Hidden.qvp", "");
  writePreset(local() / "Bass" / "default.qvp", "");
  // Opening the stream and dropping it at once leaves a file of zero bytes.
  std::ofstream(local() / "Bass" / "Empty.qvp");
  std::ofstream(local() / "Bass" / "notes.txt") << "text";
  // The link leads from Deeper back to its parent. A scan that followed it blindly would meet One,
  // Two and Three again under Deeper\Loop.
  fs::create_directory_symlink(local() / "Bass", local() / "Bass" / "Deeper" / "Loop");

  trx_test::LogCapture log;
  library().addPresetFolder(local() / "Bass");
  EXPECT_EQ(mainShell("SELECT name, format, path, bank FROM presets ORDER BY name;"),
            "One|1|\\Local\\Bass|Factory\nThree|4|\\Local\\Bass|\nTwo|1|\\Local\\Bass\\Deeper|\n")
      << "each file once although a link leads back";
  EXPECT_TRUE(log.contains("scanPresetFile: skipping preset file"));
  EXPECT_TRUE(log.contains("skipping scanning file"));

  // The single-file call applies the same name rule as the folder scan and reports the refusal as
  // an empty result.
  EXPECT_EQ(library().addPreset(local() / "Bass", "._Hidden", ".qvp"), std::nullopt);
  writePreset(user() / "Pad.qvp", "");
  const std::optional<std::int64_t> pad = library().addPreset(user(), "Pad", ".qvp");
  ASSERT_TRUE(pad);
  EXPECT_EQ(library().presetPath(*pad), widePath("\\User"));
  EXPECT_EQ(library().nextPresetID(), *pad + 1);
}

TEST_F(PresetDatabaseEditsTest, InsertPresetRowNumbersRowsAndReportsARefusedRow) {
  EXPECT_EQ(insertRow("A", "\\Local"), 1) << "an empty table starts at 1";
  EXPECT_EQ(insertRow("B", "\\Local"), 2);
  // The explicit ID 40 leaves a gap: the next free ID stays 3, so it is not simply the highest ID
  // in the table plus one.
  EXPECT_EQ(library().insertPresetRow("C", 1, widePath("\\Local"), 1, "", "", "", "", 40), 40);
  EXPECT_EQ(library().nextPresetID(), 3) << "a given ID does not advance the next one";
  trx_test::LogCapture log;
  // ID 40 is taken now, so SQLite refuses the row with 19, its constraint error. The caller sees
  // -1 and has to check for it, as no exception is expected.
  EXPECT_EQ(library().insertPresetRow("D", 1, widePath("\\Local"), 1, "", "", "", "", 40), -1);
  EXPECT_TRUE(log.contains("preset D @ \\Local format: 1 could not be saved with error code: 19"))
      << log.text();
}

TEST_F(PresetDatabaseEditsTest, CategoriesHoldAtMostTenTags) {
  const std::int64_t id = insertRow("Deep", "\\Local");
  // Six IDs from the first sub-group and four from the second: the limit of ten holds for the
  // categories together, not for each sub-group.
  const std::int64_t categoryTags[] = {20001, 20002, 20003, 20004, 20005,
                                       20006, 30001, 30002, 30003, 30004};
  // Each tag is added twice. For the first nine the repeat returns true, since there is still
  // room; after the tenth the count is 10 and the repeat returns false. The counter rises by one
  // per tag in either case.
  for (const std::int64_t tag : categoryTags) {
    const std::int64_t before = dbcc();
    EXPECT_TRUE(library().addTag(id, tag)) << tag;
    EXPECT_EQ(dbcc(), before + 1);
    // Below the limit a tag it has already is taken as added, without a row or a bump; at the
    // limit the limit answers first.
    EXPECT_EQ(library().addTag(id, tag), tag != categoryTags[9]) << "one it has already";
    EXPECT_EQ(dbcc(), before + 1);
  }
  const std::int64_t before = dbcc();
  // 30005 is a valid tag that the preset does not have yet, so the limit alone can be the reason
  // for the refusal.
  EXPECT_FALSE(library().addTag(id, 30005)) << "the eleventh";
  EXPECT_EQ(dbcc(), before);
  EXPECT_EQ(library().countMetaTags(id), 10);
  EXPECT_TRUE(library().addTag(id, 40000)) << "a flat group has no such limit";
  EXPECT_FALSE(library().addTag(id, -1));
}

TEST_F(PresetDatabaseEditsTest, FavouriteMarkIsSetChangedAndRemoved) {
  const std::int64_t id = insertRow("Deep", "\\Local");
  // The steps build on each other, as each starts from the mark the one before left. -1 means no
  // mark. Junk is mark 0 of the same range, so setting it replaces favourite 3. The tag list
  // allows five marks, 0 to 4, so 5 is refused and mark 4 stays.
  const struct {
    int index;
    std::optional<std::int32_t> mark;
    int bumps;
  } steps[] = {
      {-1, std::nullopt, 0},  // no mark to remove
      {1, 1, 1},
      {3, 3, 1},
      {0, 0, 1},  // junk
      {-1, std::nullopt, 1},
      {4, 4, 1},
      {5, 4, 0},  // not a mark of the taxonomy
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.index);
    const std::int64_t before = dbcc();
    library().replaceTagInRange(id, step.index);
    EXPECT_EQ(library().tagsInRange(id), step.mark);
    EXPECT_EQ(dbcc() - before, step.bumps);
  }
  // After four marks set in turn a single row is left, which shows that a new mark replaces the
  // old one.
  EXPECT_EQ(outside("SELECT count(*) FROM tagMap;"), 1);
}

TEST_F(PresetDatabaseEditsTest, FolderRemovalTakesTheFolderBelowAndNothingBeside) {
  // The quote would end an SQL string early and the brackets are a character set in GLOB, so the
  // name matches only if both are escaped. The sibling "It's [x]2" starts with the same text and
  // catches a plain prefix comparison.
  fs::create_directories(local() / "It's [x]" / "Sub");
  fs::create_directories(local() / "It's [x]2");
  // Fills dirCache from the folders on disk; without it the removal would have no cache rows to
  // delete.
  library().rebuildFolderCache();
  const std::int64_t a = insertRow("A", "\\Local\\It's [x]");
  const std::int64_t b = insertRow("B", "\\Local\\It's [x]\\Sub");
  const std::int64_t c = insertRow("C", "\\Local\\It's [x]2");
  library().replaceTagInRange(a, 1);
  library().replaceTagInRange(b, 2);
  library().replaceTagInRange(c, 3);
  EXPECT_EQ(
      library().presetFolderPaths(widePath("\\Local\\It's [x]")),
      (std::vector<fs::path>{widePath("\\Local\\It's [x]"), widePath("\\Local\\It's [x]\\Sub")}));

  const std::int64_t before = dbcc();
  EXPECT_TRUE(library().removePresetFolder(widePath("\\Local\\It's [x]")));
  EXPECT_EQ(mainShell("SELECT name FROM presets;"), "C\n");
  EXPECT_EQ(mainShell("SELECT tagID FROM tagMap;"), "3\n");
  EXPECT_EQ(mainShell("SELECT dbPath FROM dirCache ORDER BY rowid;"),
            "\\\n\\Local\n\\Local\\It's [x]2\n\\User\n");
  // Rows go from three tables, but the removal counts as one edit.
  EXPECT_EQ(dbcc() - before, 1);
  // Two children remain under the root, \Local and \User. The size is asserted first because the
  // next line indexes into the vector.
  ASSERT_EQ(library().storedFolderTree()->children.size(), 2u);
  EXPECT_EQ(library().storedFolderTree()->children[0].children.size(), 1u) << "trees reloaded";
}

TEST_F(PresetDatabaseEditsTest, FailedFolderRemovalLeavesAllThreeTablesIntact) {
  // The folder must exist and be in the cache: the trigger below runs per deleted row, so with no
  // dirCache row for \Local\Bass nothing would be refused and the removal would succeed.
  fs::create_directories(local() / "Bass");
  library().rebuildFolderCache();
  library().replaceTagInRange(insertRow("A", "\\Local\\Bass"), 1);
  library().addTag(insertRow("B", "\\Local\\Bass"), 40000);
  // The last of the three deletions fails.
  outsideExec(
      "CREATE TRIGGER refuse BEFORE DELETE ON dirCache BEGIN SELECT RAISE(ABORT, 'refused'); "
      "END;");
  const std::string before = threeTables();
  const std::int64_t counter = dbcc();
  trx_test::LogCapture log;
  EXPECT_FALSE(library().removePresetFolder(widePath("\\Local\\Bass")));
  EXPECT_EQ(threeTables(), before);
  EXPECT_EQ(dbcc(), counter);
  EXPECT_TRUE(log.contains("could not delete presets in dir '\\Local\\Bass', error:"))
      << log.text();
  // The connection is usable again: no transaction was left open.
  EXPECT_TRUE(library().removePreset(library().findPresetIDs("A", "a.qvp").at(0), false));
}

TEST_F(PresetDatabaseEditsTest, FolderMoveTakesSubFoldersAndRollsBackAsAWhole) {
  // \Local\Bass has no presets of its own, and \Local\Bass2 shares its beginning without being
  // inside it. The move swaps the leading part of the path: \Local\Bass\Sub becomes \User\Low\Sub.
  const std::int64_t deep = insertRow("Deep", "\\Local\\Bass\\Sub");
  insertRow("Deeper", "\\Local\\Bass\\Sub\\More");
  insertRow("Beside", "\\Local\\Bass2");
  const std::int64_t before = dbcc();
  EXPECT_TRUE(
      library().movePresetFolder(widePath("\\Local\\Bass"), widePath("\\User\\Low"), false));
  EXPECT_EQ(mainShell("SELECT name, path FROM presets ORDER BY name;"),
            "Beside|\\Local\\Bass2\nDeep|\\User\\Low\\Sub\nDeeper|\\User\\Low\\Sub\\More\n")
      << "a folder whose presets lie only in sub-folders moves them";
  EXPECT_EQ(dbcc() - before, 1);

  // Refuses the row of "Deeper" alone. "Deep" could be moved, so unchanged rows afterwards mean
  // the move was undone as a whole.
  outsideExec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON presets WHEN new.path LIKE '%More%' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END;");
  const std::string rows = mainShell("SELECT * FROM presets ORDER BY presetID;");
  trx_test::LogCapture log;
  EXPECT_FALSE(
      library().movePresetFolder(widePath("\\User\\Low"), widePath("\\Local\\Back"), false));
  EXPECT_EQ(mainShell("SELECT * FROM presets ORDER BY presetID;"), rows);
  // The base was read before the first move, so the 1 is that move's count.
  EXPECT_EQ(dbcc() - before, 1) << "nothing moved, nothing counted";
  EXPECT_TRUE(log.contains("sqlite error:"));
  // The new path has no "More" in it and passes the trigger, so this edit shows that the library
  // still takes changes after the rollback.
  library().movePreset(deep, widePath("\\Local"));
  EXPECT_EQ(library().presetPath(deep), widePath("\\Local"));
}

// Every edit raises dbcc and this process's copy by exactly its count.
TEST_F(PresetDatabaseEditsTest, ChangeCounterRisesByTheExactCountOfEachEdit) {
  const std::int64_t id = insertRow("Deep", "\\Local\\Bass", "Bank");
  const std::int64_t other = insertRow("Other", "\\Local\\Bass");
  const fs::path file = writePreset(local() / "Bass" / "Deep.qvp", "");
  auto& lib = library();
  // The order matters: "addTag again" needs the tag just added, "removePreset of none" the row
  // just removed, and the last folder removal the \L2 made by the move. Most counts follow the
  // call and not the rows: removeTagRange finds no mark here and still counts 1. tagsNoCheck and
  // insertPresetRow count nothing themselves, and updatePresetFile counts 2, for the removal and
  // the re-read.
  const struct {
    const char* edit;
    std::function<void()> run;
    int count;
  } edits[] = {
      {"renamePreset", [&] { lib.renamePreset(id, "Deep"); }, 1},
      {"movePreset", [&] { lib.movePreset(id, widePath("\\Local\\Bass")); }, 1},
      {"setMetaField", [&] { lib.setMetaField(id, 2, "text"); }, 1},
      {"setMetaField of no field", [&] { lib.setMetaField(id, 5, "text"); }, 0},
      {"updateBankName author", [&] { lib.updateBankName(1, "", "Ann"); }, 1},
      {"updateBankName bank", [&] { lib.updateBankName(7, "Bank", "Bank 2"); }, 1},
      {"updateBankName usage", [&] { lib.updateBankName(3, "", "x"); }, 0},
      {"addTag", [&] { lib.addTag(id, 40000); }, 1},
      {"addTag again", [&] { lib.addTag(id, 40000); }, 0},
      {"removeTag", [&] { lib.removeTag(id, 40000); }, 1},
      {"removeTagRange", [&] { lib.removeTagRange(id, 0, 9999); }, 1},
      {"tagsNoCheck", [&] { lib.tagsNoCheck(id, {40001}); }, 0},
      {"insertPresetRow", [&] { insertRow("New", "\\User"); }, 0},
      {"updatePresetFile", [&] { lib.updatePresetFile(id, file); }, 2},
      {"removePreset", [&] { lib.removePreset(other, true); }, 1},
      {"removePreset of none", [&] { lib.removePreset(other, true); }, 1},
      {"movePresetFolder",
       [&] { lib.movePresetFolder(widePath("\\Local"), widePath("\\L2"), false); }, 1},
      {"removePresetFolder", [&] { lib.removePresetFolder(widePath("\\L2")); }, 1},
      {"rebuildFolderCache", [&] { lib.rebuildFolderCache(); }, 1},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.edit);
    // Both values are taken before each edit, so a count that reached the database but not the
    // copy, or the reverse, fails under the edit's name.
    const std::int64_t counter = dbcc();
    const std::int64_t copy = lib.changeCount();
    e.run();
    EXPECT_EQ(dbcc() - counter, e.count);
    EXPECT_EQ(lib.changeCount() - copy, e.count);
  }
}

TEST_F(PresetDatabaseEditsTest, ChangeCounterGivesUpWithinItsBudgetWhileTheDatabaseIsLocked) {
  const AM_Sqlite::Database writer = AM_Sqlite::openDatabase(databasePath());
  // Holds the write lock on a second connection, so the library's update of the counter cannot get
  // through.
  AM_Sqlite::exec(writer, "BEGIN EXCLUSIVE;");
  const std::int64_t copy = library().changeCount();
  const auto start = std::chrono::steady_clock::now();
  library().bumpChangeCounter();
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lock is released before the checks, so the later bump can succeed.
  AM_Sqlite::exec(writer, "COMMIT;");
  // The copy must not run ahead of the database: a bump that was not written leaves it as it was.
  EXPECT_EQ(library().changeCount(), copy);
  EXPECT_GE(waited, std::chrono::milliseconds(80)) << "it tried for about 100 ms";
  EXPECT_LT(waited, std::chrono::seconds(2)) << "and then gave up";
  // The failed bump is not made up for later: one successful call gives copy + 1, not copy + 2.
  library().bumpChangeCounter();
  EXPECT_EQ(library().changeCount(), copy + 1);
}

// The editor's commits leave the write-ahead log to grow rather than copy it into the database
// file themselves (that copy syncs the disk); the next timer step hands the copy to a thread of
// its own, after which the file holds the rows.
TEST_F(PresetDatabaseEditsTest, EditorCommitsLeaveCopyingTheLogToAThreadOfItsOwn) {
  // Measures the main database file alone. The write-ahead log is a separate file, so rows still
  // waiting there do not show in this size.
  const auto fileBytes = [this] { return fs::file_size(databasePath()); };
  const auto before = fileBytes();
  // Each insert writes at least one page, so 1200 of them pass the 1000 pages at which SQLite by
  // default copies the log during a commit. With that default in force the file would have grown
  // by the next check.
  for (int i = 0; i < 1200; ++i)
    insertRow("P" + std::to_string(i), "\\Local", std::string(3000, 'b'));
  EXPECT_EQ(fileBytes(), before) << "no commit of the editor copied the log";
  library().onTimer();
  // onTimer() does not wait for the copy, so the size is polled until the 1200 * 3000 = 3,600,000
  // bytes of bank text have arrived or the time is up; in the latter case the check after the loop
  // fails.
  const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
  while (fileBytes() < before + 1200 * 3000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(fileBytes(), before + 1200 * 3000) << "the log was copied";
}

TEST_F(PresetDatabaseEditsTest, MetaFieldErrorsNameTheFieldValueAndWholeID) {
  trx_test::LogCapture log;
  // The ID does not fit in 32 bits; cut to that width it would be logged as 705032704. Field 9 has
  // no name, which is why the expected text has two spaces after "field".
  library().setMetaField(5000000000ll, 9, "x");
  EXPECT_TRUE(
      log.contains("could not change field  to 'x' for presetID 5000000000, error: SQL "
                   "logic error"))
      << log.text();
}

// A hostile preset: megabytes of meta comment naming one tag over and over, unknown tags and
// unknown keys. Expected: the file is read to its end into one row with each known tag once,
// and the repetition is logged once, not once per repeat.
TEST_F(PresetDatabaseEditsTest, MegabytesOfRepeatedAndUnknownTagsGiveOneRowWithEachTagOnce) {
  std::string meta = "Character:\n'";
  // Odd steps repeat Warm 120000 times, and even steps give as many different unknown names.
  // Bright comes once, after all of them, so its row proves that the reading did not stop early.
  for (int i = 0; i < 240000; ++i) meta += i % 2 ? "Warm, " : "Nope" + std::to_string(i) + ", ";
  meta += "Bright'\n\n";
  for (int i = 0; i < 20000; ++i) meta += "Key" + std::to_string(i) + ":\n'v'\n";
  const fs::path file = writePreset(local() / "Huge.qvp", meta);
  // Guards the test itself: the text comes to about 2.4 million bytes, and a shorter one would no
  // longer test a file of megabytes.
  ASSERT_GT(fs::file_size(file), 2u * 1024 * 1024);
  trx_test::LogCapture log;
  const std::optional<std::int64_t> id = library().addPresetFile(file, std::nullopt);
  ASSERT_TRUE(id);
  EXPECT_EQ(mainShell("SELECT tagID FROM tagMap WHERE presetID=" + std::to_string(*id) +
                      " ORDER BY tagID;"),
            "40000\n40001\n");
  const std::string text = log.text();
  std::size_t twice = 0;
  for (std::size_t at = text.find("found twice"); at != std::string::npos;
       at = text.find("found twice", at + 1))
    ++twice;
  // Warm is repeated 119999 times after its first use, and one line is logged for all of them.
  EXPECT_EQ(twice, 1u);
}

// An open editor reads the scan flag on every timer step: at rest each read runs the one kept
// query again (SQLite's run count of that statement rises) instead of compiling the SQL anew,
// and still reads what another process wrote since.
TEST_F(PresetDatabaseEditsTest, TheScanFlagIsReadByOneKeptQueryThatSeesOtherWriters) {
  struct Runs {
    int reads = 0;
    int mostRuns = 0;
  } runs;
  // SQLite takes a plain function pointer, so the lambda captures nothing and gets its counters
  // through the context pointer. It picks out the flag's query by its exact SQL text; if that text
  // changes in the library, reads stays 0 and the test fails.
  const auto traced = [](unsigned, void* context, void* statement, void*) -> int {
    auto* seen = static_cast<Runs*>(context);
    auto* query = static_cast<sqlite3_stmt*>(statement);
    if (std::string(sqlite3_sql(query)) == "SELECT scan FROM main.globals;") {
      ++seen->reads;
      // The last argument 0 reads the run count without resetting it. A statement compiled anew
      // starts from zero, so the highest value seen tells how long one statement was kept.
      seen->mostRuns =
          std::max(seen->mostRuns, sqlite3_stmt_status(query, SQLITE_STMTSTATUS_RUN, 0));
    }
    return 0;
  };
  sqlite3* connection = library().connection().get();
  sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, traced, &runs);
  // The first case reads the flag as set up; the other two change it from outside between reads,
  // so a value remembered by the library would be caught.
  const struct {
    const char* write;
    int flag;
  } cases[] = {{nullptr, AM_Presets::kScanIdle},
               {"UPDATE globals SET scan=1;", AM_Presets::kScanFull},
               {"UPDATE globals SET scan=0;", AM_Presets::kScanIdle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    if (c.write) outsideExec(c.write);
    for (int step = 0; step < 40; ++step) EXPECT_EQ(library().readScanFlag(), c.flag);
  }
  // The callback points to a local variable, so it is taken off the connection before that
  // variable goes away.
  sqlite3_trace_v2(connection, 0, nullptr, nullptr);
  // Three cases of 40 reads make 120. The bound of 119 below leaves room for the run being traced
  // not to be counted yet.
  EXPECT_EQ(runs.reads, 120);
  EXPECT_GE(runs.mostRuns, 119) << "the flag's query was compiled again for a read";
}

}  // namespace

}  // namespace
}  // namespace preset_database_edits_test_cpp
