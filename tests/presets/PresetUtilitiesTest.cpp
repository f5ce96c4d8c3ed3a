/*
 * Exercises the preset library's small helpers: cutting text at separators, waiting for a
 * deadline, logging SQLite errors, setting a root path, and guarding a preset file while it is
 * rewritten. The guard tests work on real files in a temporary folder. A MetaCommentBackup gets
 * the preset's path and its backup's path, the test commits or does not, and the files are read
 * after the guard's scope has closed, because the restoring happens when the guard goes. One test
 * swaps the guard's static delete function and has to put it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AM_PresetUtilities.h"
#include "LogCapture.h"
#include "PresetTestSupport.h"

namespace preset_utilities_test_cpp {
namespace {

namespace fs = std::filesystem;
using Pieces = std::vector<std::string>;

TEST(SplitByRegex, PiecesBetweenMatchesTrimmed) {
  // A separator ends the piece before it, and what follows the last separator counts only if it
  // holds at least one character. So "a," gives one piece, "," gives the one empty piece before
  // it, and an empty text gives none. "\r\n" is two separators with an empty piece between them.
  struct Case {
    std::string text;
    const char* expression;
    Pieces pieces;
  } cases[] = {
      {"a, b,,c,", "[,]", {"a", "b", "", "c"}},
      {"  word  ", "[:]", {"word"}},
      {"", "[,]", {}},
      {",", "[,]", {""}},
      {"a,", "[,]", {"a"}},
      {"a, ", "[,]", {"a", ""}},  // the rest is not empty before trimming
      {"a\r\nb\n\nc", "[\n\r]", {"a", "", "b", "", "c"}},
      {"Category:Bass: Sub ", "[:]", {"Category", "Bass", "Sub"}},
      {"tagsDB.predefinedSearches", "[.]", {"tagsDB", "predefinedSearches"}},
      {"Deep / Low/Sub ", "[/]", {"Deep", "Low", "Sub"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(splitByRegex(c.text, c.expression), c.pieces) << "'" << c.text << "'";
}

// Single character classes are matched without std::regex; any other expression goes to it. Both
// ways cut the same texts into the same pieces.
TEST(SplitByRegex, CharacterClassesMatchLikeTheRegularExpressionLibrary) {
  const std::string texts[] = {"a,b;;c", ";a, b ;", "\\,x-y\n\r\tz", "", "no match", "-,-"};
  // Both expressions of a pair match the same characters. The first is a bare character class, the
  // second a group of alternatives, which sends it to std::regex. The escapes, the range a-c and
  // the lone minus are class syntax the direct matcher has to read by itself.
  const std::pair<const char*, const char*> expressions[] = {
      {"[,;]", "(,|;)"},    {"[\\n\\r]", "(\\n|\\r)"}, {"[\\\\]", "(\\\\)"},  {"[-]", "(-)"},
      {"[a-c]", "(a|b|c)"}, {"[\\t,]", "(\\t|,)"},     {"[\n\r]", "(\n|\r)"},
  };
  for (const auto& [simple, general] : expressions)
    for (const std::string& text : texts)
      EXPECT_EQ(splitByRegex(text, simple), splitByRegex(text, general)) << simple << " " << text;
}

// Hostile size: a few megabytes of separators and pieces are split in one linear pass.
TEST(SplitByRegex, MegabytesOfLines) {
  std::string text;
  // Two separators end each line, so 400000 lines give 800000 pieces: texts at even indexes, empty
  // pieces at odd ones. The last text is therefore at 799998.
  for (int i = 0; i < 400000; ++i) text += "line " + std::to_string(i) + "\r\n";
  const Pieces pieces = splitByRegex(text, "[\n\r]");
  ASSERT_EQ(pieces.size(), 800000u);
  EXPECT_EQ(pieces[0], "line 0");
  EXPECT_EQ(pieces[1], "");
  EXPECT_EQ(pieces[799998], "line 399999");
}

TEST(SleepUntil, PastDeadlineReturnsAtOnceFutureOneWaits) {
  const std::uint64_t start = monotonicNanoseconds();
  sleepUntil(0);
  sleepUntil(start);
  // 100 milliseconds after the start. Only a lower bound is checked for the wait, so a busy
  // machine that wakes the test late does not fail it.
  sleepUntil(start + 100000000ull);
  EXPECT_GE(monotonicNanoseconds() - start, 100000000ull);
}

TEST(LogSqliteError, FormatsCodeAndMessage) {
  trx_test::LogCapture log;
  logSqliteError("SQLlite error in BEGIN TRANSACTION: #{}-{}", 5, "database is locked");
  EXPECT_TRUE(log.contains("SQLlite error in BEGIN TRANSACTION: #5-database is locked"))
      << log.text();
  // A format the caller got wrong still logs the code and the message.
  log.clear();
  logSqliteError("broken {", 1, "SQL logic error");
  EXPECT_TRUE(log.contains("#1-SQL logic error")) << log.text();
}

TEST(MakeBackslashPath, IsTheRootOfADirectoryCacheTree) {
  fs::path path = "/some/where";
  makeBackslashPath(path);
  EXPECT_EQ(path.string(), "\\");
}

class MetaCommentBackupTest : public trx_test::PresetFolderTest {};

// The preset is moved aside and a partial file takes its name, as in a save that breaks off. When
// the block closes without a commit, the backup must take the preset's name again, replacing the
// partial file, and no backup may remain.
TEST_F(MetaCommentBackupTest, NeverCommittedIsRestored) {
  const fs::path preset = write("Pad.qvp", "old content\n");
  {
    MetaCommentBackup guard;
    guard.presetPath = preset;
    guard.backupPath = folder() / "Pad.qvp.bkp";
    fs::rename(preset, guard.backupPath);
    std::ofstream(preset) << "half writ";
  }
  EXPECT_EQ(read(preset), "old content\n");
  EXPECT_FALSE(fs::exists(folder() / "Pad.qvp.bkp"));
  // Also when the new file was never made.
  {
    MetaCommentBackup guard;
    guard.presetPath = preset;
    guard.backupPath = folder() / "Pad.qvp.bkp";
    fs::rename(preset, guard.backupPath);
  }
  EXPECT_EQ(read(preset), "old content\n");
}

TEST_F(MetaCommentBackupTest, CommitDeletesTheBackupAndKeepsTheNewFile) {
  const fs::path preset = write("Pad.qvp", "new content\n");
  const fs::path backup = write("Pad.qvp.bkp", "old content\n");
  {
    MetaCommentBackup guard;
    guard.presetPath = preset;
    guard.backupPath = backup;
    guard.commit();
    // An empty backup path marks the guard as done, so its end leaves the new file in place.
    EXPECT_TRUE(guard.backupPath.empty());
  }
  EXPECT_EQ(read(preset), "new content\n");
  EXPECT_FALSE(fs::exists(backup));
}

namespace {
int gRemoveCalls = 0;
// Takes the place of the real delete. It reports failure through the error code, as the
// non-throwing std::filesystem::remove does, and counts its calls in gRemoveCalls.
bool failingRemove(const fs::path&, std::error_code& error) {
  ++gRemoveCalls;
  error = std::make_error_code(std::errc::device_or_resource_busy);
  return false;
}
}  // namespace

TEST_F(MetaCommentBackupTest, CommitGivesUpAfterAHundredTriesSaysWhyAndRestores) {
  trx_test::LogCapture log;
  const fs::path preset = write("Pad.qvp", "new content\n");
  const fs::path backup = write("Pad.qvp.bkp", "old content\n");
  gRemoveCalls = 0;
  // The replacement is static and outlives any one guard, so it is reset below; otherwise commits
  // in later tests would fail too.
  MetaCommentBackup::setRemoveFileForTesting(failingRemove, 1000);
  {
    MetaCommentBackup guard;
    guard.presetPath = preset;
    guard.backupPath = backup;
    EXPECT_THROW(guard.commit(), fs::filesystem_error);
    // The path is kept after the failed commit, so the guard still knows what to restore when its
    // block closes. That is why the old content is back at the end, although the new file was
    // complete.
    EXPECT_EQ(guard.backupPath, backup);
  }
  MetaCommentBackup::setRemoveFileForTesting(nullptr, 0);
  EXPECT_EQ(gRemoveCalls, 100);
  // The first failure is logged at once, so a caller kept waiting has its reason in the log.
  EXPECT_TRUE(log.contains("Warning: could not delete backup '" + backup.string() + "'"))
      << log.text();
  EXPECT_EQ(read(preset), "old content\n");
  EXPECT_FALSE(fs::exists(backup));
}

}  // namespace
}  // namespace preset_utilities_test_cpp
