/*
 * Runs the AM_Sqlite wrapper against real database files in the test folder. The checks go from
 * the exception class chosen for a result code, through preparing, binding and stepping
 * statements, to attached schemas and files that are no database. A Database is a counted handle
 * that statements share, so the lifetime tests watch when the last holder lets go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>

#include "AM_Sqlite.h"
#include "PresetTestSupport.h"

namespace sqlite_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The class and text throwError gives for a code.
template <class Expected>
void expectThrown(int code, const char* text) {
  // The catch takes the base class by reference, so typeid sees the class actually thrown. The
  // comparison is exact: a derived class where the base is expected fails too.
  try {
    AM_Sqlite::throwError(code);
    ADD_FAILURE() << "no exception for " << code;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    EXPECT_EQ(typeid(e), typeid(Expected)) << code << ": " << typeid(e).name();
    EXPECT_STREQ(e.what(), text) << code;
  }
}

class SqliteTest : public trx_test::PresetFolderTest {
 protected:
  AM_Sqlite::Database open(const std::string& name) {
    return AM_Sqlite::openDatabase(folder() / name);
  }
};

}  // namespace

TEST(SqliteErrors, EachPrimaryCodeHasItsClassOtherCodesTheBase) {
  using namespace AM_Sqlite::exceptions;
  expectThrown<busy>(5, "database is locked");
  expectThrown<AM_Sqlite::sqlite_exception>(101, "no more rows available");
  expectThrown<AM_Sqlite::sqlite_exception>(100, "another row available");
  // 266 is 10 + 256, an extended code of the I/O error. It has the text of 10 but gets the base
  // class, so the class depends on the whole code and not on its low byte.
  expectThrown<AM_Sqlite::sqlite_exception>(266, "disk I/O error");
  expectThrown<error>(1, "SQL logic error");
  expectThrown<locked>(6, "database table is locked");
  expectThrown<ioerr>(10, "disk I/O error");
  expectThrown<corrupt>(11, "database disk image is malformed");
  expectThrown<constraint>(19, "constraint failed");
  expectThrown<notadb>(26, "file is not a database");
  expectThrown<AM_Sqlite::sqlite_exception>(27, sqlite3_errstr(27));
  expectThrown<AM_Sqlite::sqlite_exception>(-1, sqlite3_errstr(-1));
}

TEST_F(SqliteTest, SyntaxErrorThrowsFromTheStatementsConstruction) {
  const AM_Sqlite::Database db = open("a.db");
  try {
    AM_Sqlite::Statement broken(db, "SELEKT 1;");
    FAIL() << "prepared";
  } catch (const AM_Sqlite::exceptions::error& e) {
    EXPECT_STREQ(e.what(), "SQL logic error");
  }
  EXPECT_EQ(db.use_count(), 1) << "a failed prepare keeps no copy of the connection";
  EXPECT_THROW(AM_Sqlite::prepare(db, "SELECT * FROM missing;"), AM_Sqlite::exceptions::error);
}

TEST_F(SqliteTest, GetStringKeepsEveryByteAndReadsNullAsEmpty) {
  const AM_Sqlite::Database db = open("a.db");
  AM_Sqlite::exec(db, "CREATE TABLE t(a TEXT, b INT);");
  AM_Sqlite::Statement insert(db, "INSERT INTO t(a, b) VALUES(?, ?);");
  // The s suffix keeps all 9 bytes; a plain literal read as a C string would end after "zero".
  insert.bindText(1, "zero\0byte"s);
  insert.bindInt64(2, 1ll << 40);
  EXPECT_EQ(insert.step(), SQLITE_DONE);
  // SQLite refuses new bindings on a statement that was stepped and not reset. A reset keeps the
  // old values, so both parameters are bound again. Parameters count from 1, the columns read
  // below from 0.
  insert.reset();
  insert.bindNull(1);
  insert.bindNull(2);
  EXPECT_EQ(insert.step(), SQLITE_DONE);

  AM_Sqlite::Statement query(db, "SELECT a, b FROM t ORDER BY rowid;");
  ASSERT_EQ(query.step(), SQLITE_ROW);
  EXPECT_EQ(query.getString(0), "zero\0byte"s);
  EXPECT_EQ(query.getText(0), std::string_view("zero\0byte"s));
  EXPECT_EQ(query.getInt64(1), 1ll << 40);
  ASSERT_EQ(query.step(), SQLITE_ROW);
  EXPECT_EQ(query.getString(0), "");
  EXPECT_EQ(query.getText(0), std::string_view());
  // Null and a stored 0 read alike as integers; isNull tells them apart.
  EXPECT_EQ(query.getInt64(1), 0);
  EXPECT_TRUE(query.isNull(1));
  EXPECT_EQ(query.step(), SQLITE_DONE);
}

// The last owner closes the connection: in WAL mode SQLite removes the "-wal" file when the
// last connection to a database closes, which shows from outside when that happens.
TEST_F(SqliteTest, AStatementThatOutlivesTheLibraryKeepsTheConnectionOpen) {
  const fs::path wal = folder() / "lib.db-wal";
  AM_Sqlite::StatementPtr survivor(nullptr, AM_Sqlite::deleteStatement);
  {
    AM_Sqlite::Database library = open("lib.db");
    AM_Sqlite::exec(library, "PRAGMA journal_mode=WAL;CREATE TABLE t(x);INSERT INTO t VALUES(7);");
    survivor = AM_Sqlite::prepare(library, "SELECT x FROM t;");
    // Without this check the final EXPECT_FALSE could pass merely because the file never appeared.
    ASSERT_TRUE(fs::exists(wal));
  }
  EXPECT_TRUE(fs::exists(wal)) << "closed while a statement still needed it";
  ASSERT_EQ(survivor->step(), SQLITE_ROW);
  EXPECT_EQ(survivor->getInt64(0), 7);

  // Moving the statement moves its hold on the connection.
  AM_Sqlite::Statement moved = std::move(*survivor);
  // Destroys the emptied Statement, which must neither finalize the moved query nor release its
  // connection.
  survivor.reset();
  EXPECT_TRUE(fs::exists(wal));
  // Assigning over the last statement finalizes it and closes its connection.
  const AM_Sqlite::Database other = open("other.db");
  moved = AM_Sqlite::Statement(other, "SELECT 1;");
  EXPECT_FALSE(fs::exists(wal)) << "the last statement did not close the connection";
}

TEST_F(SqliteTest, ExistsAsksTheSchemaOfTheFirstOfTwoPieces) {
  const AM_Sqlite::Database db = open("main.db");
  AM_Sqlite::exec(db, "CREATE TABLE searchHistory(x);CREATE INDEX byX ON searchHistory(x);");
  {
    // The block closes this connection before the file is attached. The apostrophe in the name
    // tests that the path survives its way into ATTACH.
    const AM_Sqlite::Database tags = open("it's tags.db");
    AM_Sqlite::exec(tags, "CREATE TABLE predefinedSearches(x);");
  }
  AM_Sqlite::attachDatabase(db, folder() / "it's tags.db", "tagsDB");

  struct Case {
    const char* name;
    const char* type;
    bool exists;
  } cases[] = {
      {"searchHistory", "table", true},
      {"main.searchHistory", "table", true},
      {"main.byX", "index", true},
      {"main.byX", "table", false},
      {"tagsDB.predefinedSearches", "table", true},
      {"predefinedSearches", "table", false},  // the plain name asks the main schema
      {"main.predefinedSearches", "table", false},
      {"tagsDB.searchHistory", "table", false},
      {"x.y.searchHistory", "table", true},  // three pieces: main schema, last piece
      {"x.y.predefinedSearches", "table", false},
      {"missing", "table", false},
      {"a'b", "table", false},
  };
  // The name "a'b" must answer false like other unknown names; a quote that broke the SQL would
  // throw instead.
  for (const Case& c : cases) EXPECT_EQ(AM_Sqlite::exists(db, c.name, c.type), c.exists) << c.name;
  EXPECT_TRUE(AM_Sqlite::tableExists(db, "tagsDB.predefinedSearches"));
  // An unknown schema is an error, unlike an unknown table, which is just false.
  EXPECT_THROW(AM_Sqlite::tableExists(db, "nowhere.x"), AM_Sqlite::exceptions::error);
}

TEST_F(SqliteTest, OpeningAFolderOrANonDatabaseThrows) {
  EXPECT_THROW(AM_Sqlite::openDatabase(folder()), AM_Sqlite::exceptions::cantopen);
  // SQLite reads the header only when a statement needs it, so opening succeeds and the first
  // query throws. The file must have content, as an empty one counts as a new database.
  const fs::path text = write("notes.db", std::string(4096, 'x'));
  const AM_Sqlite::Database db = AM_Sqlite::openDatabase(text);
  EXPECT_THROW(AM_Sqlite::exec(db, "SELECT * FROM sqlite_master;"), AM_Sqlite::exceptions::notadb);
}

}  // namespace
}  // namespace sqlite_test_cpp
