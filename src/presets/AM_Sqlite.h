#pragma once
// The thin layer through which the preset library reaches SQLite: a shared connection handle
// that closes the connection when its last owner goes, a move-only prepared statement that is
// finalized before it lets go of its connection, one exception class per SQLite primary result
// code, and the question whether a table (or another schema object) exists.
//
//   AM_Sqlite::Database db = AM_Sqlite::openDatabase(path);
//   AM_Sqlite::Statement s(db, "SELECT name FROM tags WHERE tagID=?;");
//   s.bindInt64(1, id);
//   if (s.step() == SQLITE_ROW) name = s.getString(0);
//
// Every call whose result matters is checked, and a result other than SQLITE_OK becomes an
// exception of the sqlite_exception family (throwError). Values always reach SQL as bound
// parameters; only the program's own names (schemas, aliases) are spliced into SQL texts, as
// quoted identifiers. The layer logs nothing and keeps no error state; busy and locked results
// are not retried here.
//
// Thread: a connection is opened in SQLite's serialized mode, so one handle may be used from
// the editor thread and a library's scan thread; the library orders their work. A Statement
// belongs to one thread at a time. Everything here does database I/O: never on the audio
// thread.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace AM_Sqlite {

// Shared ownership of one open connection; the last copy closes it with sqlite3_close_v2, which
// waits for statements still prepared on it, so a statement may outlive every other owner.
using Database = std::shared_ptr<sqlite3>;

class sqlite_exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One class per SQLite primary result code 1..26, adding nothing but the type.
namespace exceptions {
#define AM_SQLITE_EXCEPTION(name)                                            \
  class name : public sqlite_exception {                                     \
   public:                                                                   \
    explicit name(const std::string& message) : sqlite_exception(message) {} \
  };
AM_SQLITE_EXCEPTION(error)       // 1
AM_SQLITE_EXCEPTION(internal)    // 2
AM_SQLITE_EXCEPTION(perm)        // 3
AM_SQLITE_EXCEPTION(abort)       // 4
AM_SQLITE_EXCEPTION(busy)        // 5
AM_SQLITE_EXCEPTION(locked)      // 6
AM_SQLITE_EXCEPTION(nomem)       // 7
AM_SQLITE_EXCEPTION(readonly)    // 8
AM_SQLITE_EXCEPTION(interrupt)   // 9
AM_SQLITE_EXCEPTION(ioerr)       // 10
AM_SQLITE_EXCEPTION(corrupt)     // 11
AM_SQLITE_EXCEPTION(notfound)    // 12
AM_SQLITE_EXCEPTION(full)        // 13
AM_SQLITE_EXCEPTION(cantopen)    // 14
AM_SQLITE_EXCEPTION(protocol)    // 15
AM_SQLITE_EXCEPTION(empty)       // 16
AM_SQLITE_EXCEPTION(schema)      // 17
AM_SQLITE_EXCEPTION(toobig)      // 18
AM_SQLITE_EXCEPTION(constraint)  // 19
AM_SQLITE_EXCEPTION(mismatch)    // 20
AM_SQLITE_EXCEPTION(misuse)      // 21
AM_SQLITE_EXCEPTION(nolfs)       // 22
AM_SQLITE_EXCEPTION(auth)        // 23
AM_SQLITE_EXCEPTION(format)      // 24
AM_SQLITE_EXCEPTION(range)       // 25
AM_SQLITE_EXCEPTION(notadb)      // 26
#undef AM_SQLITE_EXCEPTION
}  // namespace exceptions

// Throws the class of the result code, with SQLite's fixed text for the code (sqlite3_errstr,
// not the connection's last message): 5 throws exceptions::busy "database is locked". Any other
// value (an extended code such as 266, or 100 and 101) throws the base sqlite_exception with
// its text ("disk I/O error", "another row available", "no more rows available").
[[noreturn]] void throwError(int resultCode);

// Throws unless the result is SQLITE_OK.
inline void check(int resultCode) {
  if (resultCode != SQLITE_OK) throwError(resultCode);
}

// Opens (creating when missing) the database file at the UTF-8 path for reading and writing, in
// serialized mode with a private cache.
Database openDatabase(const std::string& utf8Path);
Database openDatabase(const std::filesystem::path& path);

// Attaches the database file under the alias (a name of the program's own). The path is bound
// as a parameter, so any file name is safe.
void attachDatabase(const Database& database, const std::filesystem::path& path,
                    std::string_view alias);

// Runs SQL without results (CREATE, DROP, DELETE, pragmas, transactions); may hold several
// statements.
void exec(const Database& database, const char* sql);

// The identifier as a quoted SQL identifier ("tagsDB" gives "\"tagsDB\""; inner quotes doubled).
std::string quoteIdentifier(std::string_view name);

class ConnectionHold;

class Statement {
 public:
  // Prepares the first statement of the SQL text on the connection; a second statement in the
  // text is ignored. A failure throws (a syntax error: exceptions::error "SQL logic error").
  Statement(Database database, const char* sql);
  Statement(Statement&&) noexcept = default;
  // Finalizes the statement it held before it lets go of that statement's connection.
  Statement& operator=(Statement&& other) noexcept;
  // Finalizes the statement first, then lets go of the connection.
  ~Statement() = default;

  sqlite3_stmt* get() const { return mStatement.get(); }

  // Parameters count from 1; a failure throws. Texts are copied by SQLite, bytes as given
  // (embedded zero bytes kept).
  void bindInt64(int index, std::int64_t value);
  void bindText(int index, std::string_view text);
  void bindNull(int index);

  // sqlite3_step: SQLITE_ROW (100) for a row, SQLITE_DONE (101) when finished; what any other
  // result means is the caller's decision.
  int step();
  // Steps once for a reader: true for a row, false when the statement has finished. Any other
  // result (a damaged file, a lock that did not end in time) throws its exception, so a failure
  // is never read as "no more rows".
  bool next();
  // Ready for the next run: sqlite3_reset and sqlite3_clear_bindings.
  void reset();
  // Runs a statement that answers no rows: steps it once, resets it, and throws the exception of
  // the step's result when that is not SQLITE_DONE.
  void run();

  // Columns count from 0. A text column's bytes ("" for SQL NULL, embedded zero bytes kept).
  std::string getString(int column) const;
  // The same bytes without a copy: valid until the statement steps, resets or is finalized.
  std::string_view getText(int column) const;
  // An integer column (SQL NULL reads as 0).
  std::int64_t getInt64(int column) const;
  bool isNull(int column) const;
  // The same reads for a reader of many rows inside a ConnectionHold of this statement's
  // connection: one call of SQLite per column instead of two or three, each of which locks the
  // connection's mutex again. The value is asked for its type, bytes and length without
  // locking, which is safe only while the mutex is held: hence the hold as an argument.
  sqlite3_value* heldValue(const ConnectionHold& hold, int column) const;
  std::string_view heldText(const ConnectionHold& hold, int column) const;
  std::int64_t heldInt64(const ConnectionHold& hold, int column) const;

 private:
  Database mDatabase;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> mStatement{nullptr, sqlite3_finalize};
};

// A statement that must outlive a scope lives on the heap behind this pointer.
void deleteStatement(Statement* statement);
using StatementPtr = std::unique_ptr<Statement, void (*)(Statement*)>;
StatementPtr prepare(Database database, const char* sql);

// Steps the statement once and answers column 0 of the row as an integer (SQL NULL gives 0).
// Any other step result, the absence of a row included, throws the exception of that result
// (no row: the base class with "no more rows available").
std::int64_t queryInt64(const Database& database, const char* sql);

// The connection's journal mode as "PRAGMA journal_mode;" reports it, compared without regard
// to letter case.
enum JournalModeCode : int {
  kJournalNoRow = 0,
  kJournalOff = 1,  // also any text not listed here
  kJournalDelete = 2,
  kJournalTruncate = 3,
  kJournalPersist = 4,
  kJournalMemory = 5,
  kJournalWal = 6,
};
JournalModeCode queryJournalMode(const Database& database);

// One transaction on a connection, begun by the constructor and ended whatever way the scope is
// left. Inside a transaction that is already open on the connection (a batch of edits), the
// guard is a savepoint of it instead: end() releases it, rollback() undoes its own changes only,
// and the outer transaction commits or rolls back the whole.
//
//   AM_Sqlite::TransactionGuard transaction(db);   // BEGIN TRANSACTION
//   try { ... } catch (const sqlite_exception&) { transaction.rollback(); throw/log; }
//   transaction.end();                             // END TRANSACTION, throws on failure
//
// Without end() or rollback() the destructor ends the transaction (and, should that fail,
// rolls it back), so an exception never leaves a transaction open on the shared connection.
class TransactionGuard {
 public:
  // Deferred takes the write lock at the first write; Immediate takes it at once, so that a
  // transaction that reads before it writes cannot find its snapshot outdated by another
  // connection's commit (SQLite then refuses the write without waiting).
  enum class Begin { Deferred, Immediate };

  // "BEGIN TRANSACTION" (or "BEGIN IMMEDIATE TRANSACTION"), or a savepoint inside an open
  // transaction; a failure logs "SQLlite error in BEGIN TRANSACTION: #<code>-<message>" and
  // throws the exception of the code.
  explicit TransactionGuard(Database database, Begin begin = Begin::Deferred);
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  // "END TRANSACTION" when still open; a failure rolls the transaction back and throws.
  // Forgets the connection either way.
  void end();
  // "ROLLBACK TRANSACTION" when still open; a failure throws. Forgets the connection either way.
  void rollback();
  bool isOpen() const { return mDatabase != nullptr; }

 private:
  Database mDatabase;
  bool mSavepoint = false;
};

// One thread's exclusive use of a connection that other threads share. A change made while
// another thread has a statement running, or a transaction open, on the connection would become
// part of that thread's transaction and could be rolled back with it; so the constructor waits
// (looking every millisecond, for at most the budget) until the connection has no running
// statement and no open transaction, and then keeps the connection's mutex until the scope
// ends: the other threads' calls on the connection wait meanwhile, and nothing of theirs can
// join what this scope runs. Throws exceptions::busy when the budget ran out.
class ExclusiveUse {
 public:
  ExclusiveUse(const Database& database, std::uint64_t budgetNanoseconds);
  ~ExclusiveUse();
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;

 private:
  sqlite3_mutex* mMutex = nullptr;
};

// Keeps the connection's mutex for a scope, for a reader of many rows: in serialized mode every
// step and every column read locks it, and taken again by the thread that holds it the (recursive)
// mutex costs a counter instead of an atomic operation. Other threads' calls on the connection
// wait until the scope ends, as they would for the running statement anyway (ExclusiveUse waits
// for it): hold it only around a statement's own steps and reads, never while waiting for
// anything else.
class ConnectionHold {
 public:
  explicit ConnectionHold(const Database& database);
  ~ConnectionHold();
  ConnectionHold(const ConnectionHold&) = delete;
  ConnectionHold& operator=(const ConnectionHold&) = delete;

 private:
  sqlite3_mutex* mMutex = nullptr;
};

// Runs SQL without results in an ExclusiveUse of the connection, so that it commits at once.
// Throws the SQLite error, or exceptions::busy when the budget ran out.
void execAlone(const Database& database, const char* sql, std::uint64_t budgetNanoseconds);

// How long a statement of this connection waits for another connection's write lock before it
// gives up with exceptions::busy (0: it gives up at once, SQLite's default).
void setBusyTimeout(const Database& database, int milliseconds);

// Runs SQL without results, waiting at most waitMilliseconds (0: not at all) for another
// connection's lock before exceptions::busy; the connection's busy timeout is then set back to
// busyMilliseconds (SQLite cannot tell the one it had).
void execWaitingAtMost(const Database& database, const char* sql, int waitMilliseconds,
                       int busyMilliseconds);

// True for the result codes of a damaged file: exceptions::corrupt and exceptions::notadb.
bool isDamage(const sqlite_exception& error);

// True when the schema holds an object of the type ("table", "index", ...) and name. A name
// "schema.name" asks that schema ("tagsDB.predefinedSearches" the attached tags database); any
// other name, also one of three dot-separated pieces, asks the main schema for its last piece.
// Names are the program's own. An unknown schema throws.
bool exists(const Database& database, std::string_view name, std::string_view type);
bool tableExists(const Database& database, std::string_view name);

}  // namespace AM_Sqlite
