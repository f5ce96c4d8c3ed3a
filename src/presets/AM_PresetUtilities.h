#pragma once
// Small routines the preset library shares: splitting a text at the matches of a regular
// expression, waiting until a time of the monotonic clock, the backup guard of a preset file
// rewritten in place, the log line of a failed SQLite statement, the root path of a
// directory-cache tree, and an action run when a scope is left.
//
// Thread: [any]. Nothing here keeps shared state except the test hooks of MetaCommentBackup;
// sleepUntil blocks only the calling thread. MetaCommentBackup does file I/O.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The pieces of the text between the matches of the expression (ECMAScript syntax), each
// without leading and trailing white space: the text before the first match, the texts
// between matches (empty ones kept), and the rest after the last match when it is not empty.
// An empty text gives no pieces; a text without a match is one piece. The expressions in use
// are single character classes such as "[:]", "[,]" or "[\n\r]"; a malformed expression is
// the caller's error (std::regex_error).
std::vector<std::string> splitByRegex(std::string_view text, std::string_view expression);

// The text with the ASCII capitals A-Z made small; every other byte (UTF-8 included) as it is.
std::string asciiLower(std::string_view text);

// The monotonic clock (AM_Platform::systemClock()) in nanoseconds.
std::uint64_t monotonicNanoseconds();

// Returns once monotonicNanoseconds() has reached the deadline; at once for a deadline in the
// past. Sleeps at most ten days at a time.
void sleepUntil(std::uint64_t deadlineNanoseconds);

// Formats a message with two "{}" places (e.g. "SQLlite error in BEGIN TRANSACTION: #{}-{}")
// with the SQLite result code and its message, and writes it to the debug log. Never throws.
void logSqliteError(std::string_view format, int resultCode, std::string_view message);

// Sets the path to the single separator "\", the path of the root of a directory-cache tree.
void makeBackslashPath(std::filesystem::path& path);

// The backup of a preset file that is being rewritten in place. While backupPath is set the
// rewritten file is not yet safe: destroying the guard then puts the backup back at presetPath
// (replacing whatever is there), so a failed rewrite leaves the preset as it was. commit()
// deletes the backup and clears backupPath.
//
//   MetaCommentBackup guard;
//   guard.presetPath = path;
//   rename(path, backup); guard.backupPath = backup;
//   ... write the new file ...
//   guard.commit();
struct MetaCommentBackup {
  std::filesystem::path presetPath;
  std::filesystem::path backupPath;

  MetaCommentBackup() = default;
  MetaCommentBackup(const MetaCommentBackup&) = delete;
  MetaCommentBackup& operator=(const MetaCommentBackup&) = delete;
  // Restores the backup when one is set. Never throws: when the backup cannot be moved back,
  // both files stay on disk and the failure is logged.
  ~MetaCommentBackup();

  // Deletes the backup file, trying up to 100 times with 100 ms between tries (about ten
  // seconds; the first failure is logged with the reason, so a caller that waits says why).
  // After the last failed try the error is thrown (std::filesystem::filesystem_error) and
  // backupPath stays set, so the guard restores the preset when it goes. A backup that is
  // already gone counts as deleted.
  void commit();

  // Tests only: the routine that deletes the backup (null: std::filesystem::remove) and the
  // pause between tries in nanoseconds (0: 100 ms).
  using RemoveFile = bool (*)(const std::filesystem::path& path, std::error_code& error);
  static void setRemoveFileForTesting(RemoveFile remove, std::uint64_t pauseNanoseconds);
};

// Runs the action when the scope is left, also by an exception.
template <class Action>
struct ScopeExit {
  Action action;
  ~ScopeExit() { action(); }
};
template <class Action>
ScopeExit(Action) -> ScopeExit<Action>;
