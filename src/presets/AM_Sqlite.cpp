/*
 * Wraps SQLite's C interface: a result code that signals failure becomes an exception through
 * throwError, and a connection is passed around as a Database handle whose deleter closes it. A
 * Statement keeps such a handle beside the prepared statement, so values are bound, rows stepped
 * and columns read while the connection stays open. TransactionGuard opens a transaction, or a
 * savepoint inside one already open, and settles it once through end, rollback or its destructor.
 * ExclusiveUse and ConnectionHold take the connection's own mutex, which keeps other threads'
 * calls on it waiting until they are destroyed.
 */
#include "AM_Sqlite.h"

#include <strings.h>

#include "AM_DebugLog.h"
#include "AM_PresetUtilities.h"
#include "AM_String.h"

namespace AM_Sqlite {

namespace {

template <class Exception>
[[noreturn]] void raise(const char* text) {
  throw Exception(text);
}

// Result code 1..26 to the function that throws its class.
using Raiser = void (*)(const char*);
// The position is the result code, so the order must follow SQLite's numbering: SQLITE_BUSY is 5
// and finds raise<exceptions::busy> at index 5. Index 0 is SQLITE_OK and has no class.
const Raiser kRaisers[] = {
    nullptr,
    raise<exceptions::error>,
    raise<exceptions::internal>,
    raise<exceptions::perm>,
    raise<exceptions::abort>,
    raise<exceptions::busy>,
    raise<exceptions::locked>,
    raise<exceptions::nomem>,
    raise<exceptions::readonly>,
    raise<exceptions::interrupt>,
    raise<exceptions::ioerr>,
    raise<exceptions::corrupt>,
    raise<exceptions::notfound>,
    raise<exceptions::full>,
    raise<exceptions::cantopen>,
    raise<exceptions::protocol>,
    raise<exceptions::empty>,
    raise<exceptions::schema>,
    raise<exceptions::toobig>,
    raise<exceptions::constraint>,
    raise<exceptions::mismatch>,
    raise<exceptions::misuse>,
    raise<exceptions::nolfs>,
    raise<exceptions::auth>,
    raise<exceptions::format>,
    raise<exceptions::range>,
    raise<exceptions::notadb>,
};
constexpr int kRaiserCount = int(sizeof(kRaisers) / sizeof(kRaisers[0]));

}  // namespace

// Codes outside 1 to 26 end in the plain sqlite_exception. That covers SQLITE_ROW (100),
// SQLITE_DONE (101) and extended codes such as 2067, so a handler for a specific class does not
// catch those.
void throwError(int resultCode) {
  const char* text = sqlite3_errstr(resultCode);
  if (resultCode > 0 && resultCode < kRaiserCount) kRaisers[resultCode](text);
  throw sqlite_exception(text);
}

Database openDatabase(const std::string& utf8Path) {
  sqlite3* connection = nullptr;
  // FULLMUTEX gives the connection a mutex of its own. ExclusiveUse and ConnectionHold rest on it:
  // without it sqlite3_db_mutex returns null and entering a null mutex does nothing.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_PRIVATECACHE;
  const int result = sqlite3_open_v2(utf8Path.c_str(), &connection, flags, nullptr);
  if (result != SQLITE_OK) {
    // A failed open may still have made a handle that has to be released.
    sqlite3_close_v2(connection);
    throwError(result);
  }
  // The _v2 close accepts a connection that still has unfinalized statements and puts off the real
  // closing until the last of them is finalized.
  return Database(connection, sqlite3_close_v2);
}

Database openDatabase(const std::filesystem::path& path) {
  return openDatabase(AM_STD::pathToUtf8(path));
}

void attachDatabase(const Database& database, const std::filesystem::path& path,
                    std::string_view alias) {
  // ATTACH takes the file name as an expression, so the path can be bound; the schema name is an
  // identifier, cannot be a parameter and is quoted instead.
  const std::string sql = "ATTACH DATABASE ?1 AS " + quoteIdentifier(alias) + ";";
  Statement attach(database, sql.c_str());
  attach.bindText(1, AM_STD::pathToUtf8(path));
  attach.run();
}

void exec(const Database& database, const char* sql) {
  check(sqlite3_exec(database.get(), sql, nullptr, nullptr, nullptr));
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

Statement::Statement(Database database, const char* sql) : mDatabase(std::move(database)) {
  sqlite3_stmt* statement = nullptr;
  // The null tail argument means that only the first statement of the text is compiled; anything
  // after its semicolon is ignored.
  const int result = sqlite3_prepare_v2(mDatabase.get(), sql, -1, &statement, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    mDatabase.reset();
    throwError(result);
  }
  mStatement.reset(statement);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The old statement is let go before the old connection handle, so its connection is still
    // held at that moment.
    mStatement = std::move(other.mStatement);
    mDatabase = std::move(other.mDatabase);
  }
  return *this;
}

void Statement::bindInt64(int index, std::int64_t value) {
  check(sqlite3_bind_int64(get(), index, value));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call, and the
// explicit length means no terminating zero is needed. A view whose data pointer is null binds SQL
// NULL, not an empty text.
void Statement::bindText(int index, std::string_view text) {
  check(sqlite3_bind_text64(get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bindNull(int index) { check(sqlite3_bind_null(get(), index)); }

// Hands back the raw result code without throwing; next() is the form that throws on anything but
// a row or the end.
int Statement::step() { return sqlite3_step(get()); }

bool Statement::next() {
  const int result = sqlite3_step(get());
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  throwError(result);
}

// sqlite3_reset alone keeps the bound values. Clearing them turns every parameter into NULL, so a
// reused statement must be bound again in full. The return value of sqlite3_reset only repeats the
// error of the last step, so it is not checked.
void Statement::reset() {
  sqlite3_reset(get());
  sqlite3_clear_bindings(get());
}

void Statement::run() {
  const int result = step();
  // Resetting before the check leaves the statement reusable even when the step failed. A
  // statement that yields a row gives SQLITE_ROW, which is not SQLITE_DONE, and so throws.
  reset();
  if (result != SQLITE_DONE) throwError(result);
}

// The text is fetched before its length, because sqlite3_column_text may convert a number to UTF-8
// and the byte count must describe the converted form. Using the length keeps zero bytes inside
// the text.
std::string Statement::getString(int column) const {
  if (sqlite3_column_type(get(), column) == SQLITE_NULL) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get(), column));
  const int length = sqlite3_column_bytes(get(), column);
  return text ? std::string(text, std::size_t(length)) : std::string();
}

// The view points into SQLite's own memory: it ends with the next step, reset or finalize, or when
// the column is converted to another type.
std::string_view Statement::getText(int column) const {
  if (sqlite3_column_type(get(), column) == SQLITE_NULL) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get(), column));
  const int length = sqlite3_column_bytes(get(), column);
  return text ? std::string_view(text, std::size_t(length)) : std::string_view();
}

std::int64_t Statement::getInt64(int column) const {
  return isNull(column) ? 0 : sqlite3_column_int64(get(), column);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(get(), column) == SQLITE_NULL;
}

// sqlite3_column_value returns an unprotected value, whose readers take no lock. Asking for a hold
// makes the caller own the mutex meanwhile; it must be a hold on this statement's connection.
sqlite3_value* Statement::heldValue(const ConnectionHold& hold, int column) const {
  (void)hold;
  return sqlite3_column_value(get(), column);
}

std::string_view Statement::heldText(const ConnectionHold& hold, int column) const {
  sqlite3_value* value = heldValue(hold, column);
  if (sqlite3_value_type(value) == SQLITE_NULL) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const int length = sqlite3_value_bytes(value);
  return text ? std::string_view(text, std::size_t(length)) : std::string_view();
}

std::int64_t Statement::heldInt64(const ConnectionHold& hold, int column) const {
  // SQL NULL reads as 0, as getInt64 gives it.
  return sqlite3_value_int64(heldValue(hold, column));
}

void deleteStatement(Statement* statement) { delete statement; }

StatementPtr prepare(Database database, const char* sql) {
  return StatementPtr(new Statement(std::move(database), sql), deleteStatement);
}

// "main.presets" is looked up as presets in "main".sqlite_master. Without exactly two pieces the
// main schema's table is asked for the last piece, so objects of attached databases need their
// prefix.
bool exists(const Database& database, std::string_view name, std::string_view type) {
  const std::vector<std::string> pieces = splitByRegex(name, "[.]");
  const std::string schemaTable =
      pieces.size() == 2 ? quoteIdentifier(pieces[0]) + ".sqlite_master" : "sqlite_master";
  const std::string sql = "SELECT count(*) FROM " + schemaTable + " WHERE type=?1 AND name=?2;";
  Statement query(database, sql.c_str());
  query.bindText(1, type);
  query.bindText(2, pieces.empty() ? std::string() : pieces.back());
  return query.next() && !query.isNull(0) && sqlite3_column_int(query.get(), 0) != 0;
}

bool tableExists(const Database& database, std::string_view name) {
  return exists(database, name, "table");
}

// A query without rows steps to SQLITE_DONE and throws, while a row holding NULL gives 0.
std::int64_t queryInt64(const Database& database, const char* sql) {
  Statement query(database, sql);
  const int result = query.step();
  if (result != SQLITE_ROW) throwError(result);
  return query.getInt64(0);
}

// SQLite reports the mode in lower case, hence the comparison without case. A name outside the
// table is reported as kJournalOff.
JournalModeCode queryJournalMode(const Database& database) {
  Statement query(database, "PRAGMA journal_mode;");
  if (!query.next()) return kJournalNoRow;
  const std::string mode = query.getString(0);
  static const struct {
    const char* name;
    JournalModeCode code;
  } kModes[] = {{"OFF", kJournalOff},           {"DELETE", kJournalDelete},
                {"TRUNCATE", kJournalTruncate}, {"PERSIST", kJournalPersist},
                {"MEMORY", kJournalMemory},     {"WAL", kJournalWal}};
  for (const auto& known : kModes)
    if (::strcasecmp(mode.c_str(), known.name) == 0) return known.code;
  return kJournalOff;
}

namespace {

// The savepoint a guard opens inside a transaction that is already open; savepoints of one name
// nest, each RELEASE ending the latest.
constexpr const char* kSavepoint = "SAVEPOINT trx_guard";
constexpr const char* kReleaseSavepoint = "RELEASE trx_guard";
// ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE has to follow.
constexpr const char* kRollbackSavepoint = "ROLLBACK TO trx_guard; RELEASE trx_guard";

}  // namespace

// SQLite refuses a BEGIN inside a transaction, so autocommit being off selects the savepoint, and
// the begin argument then has no effect. A set mDatabase marks the guard as unsettled.
TransactionGuard::TransactionGuard(Database database, Begin begin) {
  mSavepoint = !sqlite3_get_autocommit(database.get());
  const char* sql = mSavepoint                  ? kSavepoint
                    : begin == Begin::Immediate ? "BEGIN IMMEDIATE TRANSACTION"
                                                : "BEGIN TRANSACTION";
  const int result = sqlite3_exec(database.get(), sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) {
    logSqliteError("SQLlite error in BEGIN TRANSACTION: #{}-{}", result,
                   sqlite3_errmsg(database.get()));
    throwError(result);
  }
  mDatabase = std::move(database);
}

// Leaving the scope commits, also while an exception unwinds; a caller who wants the changes
// dropped must call rollback() first. Failures are logged because a destructor must not throw.
TransactionGuard::~TransactionGuard() {
  if (!mDatabase) return;
  if (sqlite3_exec(mDatabase.get(), mSavepoint ? kReleaseSavepoint : "END TRANSACTION", nullptr,
                   nullptr, nullptr) == SQLITE_OK)
    return;
  // A commit that fails (a busy reader, a full disk) must not leave the shared connection
  // inside a transaction that every later statement would join.
  AM_STD::debugPrintf("sqlite error:%s\n", sqlite3_errmsg(mDatabase.get()));
  sqlite3_exec(mDatabase.get(), mSavepoint ? kRollbackSavepoint : "ROLLBACK TRANSACTION", nullptr,
               nullptr, nullptr);
}

void TransactionGuard::end() {
  if (!mDatabase) return;
  // Taking the handle out first settles the guard, so the destructor does nothing even when this
  // call throws.
  const Database database = std::move(mDatabase);
  mDatabase.reset();
  const int result =
      sqlite3_exec(database.get(), mSavepoint ? kReleaseSavepoint : "END TRANSACTION", nullptr,
                   nullptr, nullptr);
  if (result == SQLITE_OK) return;
  // The caller hears of the failure; the connection must not stay inside the transaction.
  sqlite3_exec(database.get(), mSavepoint ? kRollbackSavepoint : "ROLLBACK TRANSACTION", nullptr,
               nullptr, nullptr);
  throwError(result);
}

// Inside an outer transaction only the work since this guard's savepoint is undone, and the outer
// one stays open.
void TransactionGuard::rollback() {
  if (!mDatabase) return;
  const Database database = std::move(mDatabase);
  mDatabase.reset();
  exec(database, mSavepoint ? kRollbackSavepoint : "ROLLBACK TRANSACTION");
}

namespace {

// True when the connection runs no statement and has no transaction open. The caller holds the
// connection's mutex.
bool connectionIdle(sqlite3* connection) {
  if (!sqlite3_get_autocommit(connection)) return false;
  for (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr); statement;
       statement = sqlite3_next_stmt(connection, statement))
    if (sqlite3_stmt_busy(statement)) return false;
  return true;
}

}  // namespace

// On success the constructor returns with the mutex still held, and the destructor releases it.
// The mutex is recursive, so the owning thread can go on using the connection. Between tries it is
// released for about a millisecond, so that other threads can finish their statements. A budget of
// 0 still makes one try before SQLITE_BUSY is thrown.
ExclusiveUse::ExclusiveUse(const Database& database, std::uint64_t budgetNanoseconds) {
  sqlite3* connection = database.get();
  sqlite3_mutex* mutex = sqlite3_db_mutex(connection);
  const std::uint64_t deadline = monotonicNanoseconds() + budgetNanoseconds;
  for (;;) {
    sqlite3_mutex_enter(mutex);
    if (connectionIdle(connection)) {
      mMutex = mutex;
      return;
    }
    sqlite3_mutex_leave(mutex);
    if (monotonicNanoseconds() >= deadline) throwError(SQLITE_BUSY);
    sleepUntil(monotonicNanoseconds() + 1000000ull);
  }
}

ExclusiveUse::~ExclusiveUse() { sqlite3_mutex_leave(mMutex); }

// Waits for the mutex without a time limit and, unlike ExclusiveUse, accepts a connection with
// open statements or transactions.
ConnectionHold::ConnectionHold(const Database& database)
    : mMutex(sqlite3_db_mutex(database.get())) {
  sqlite3_mutex_enter(mMutex);
}

ConnectionHold::~ConnectionHold() { sqlite3_mutex_leave(mMutex); }

void execAlone(const Database& database, const char* sql, std::uint64_t budgetNanoseconds) {
  const ExclusiveUse use(database, budgetNanoseconds);
  exec(database, sql);
}

void setBusyTimeout(const Database& database, int milliseconds) {
  check(sqlite3_busy_timeout(database.get(), milliseconds));
}

// The timeout belongs to the whole connection, so busyMilliseconds must be its usual value, which
// is put back before a failure is thrown.
void execWaitingAtMost(const Database& database, const char* sql, int waitMilliseconds,
                       int busyMilliseconds) {
  sqlite3_busy_timeout(database.get(), waitMilliseconds);
  const int result = sqlite3_exec(database.get(), sql, nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(database.get(), busyMilliseconds);
  check(result);
}

// Goes by the class throwError chose, so only the primary codes 11 and 26 count as damage.
bool isDamage(const sqlite_exception& error) {
  return dynamic_cast<const exceptions::corrupt*>(&error) != nullptr ||
         dynamic_cast<const exceptions::notadb*>(&error) != nullptr;
}

}  // namespace AM_Sqlite
