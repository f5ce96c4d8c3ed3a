// Folder paths of a preset library: the mapping between database and file-system folders
// through the roots (by path elements), the SQL folder conditions, and the format codes.
#include <gtest/gtest.h>

#include <string>

#include "AM_LibraryPaths.h"
#include "AM_PresetFormat.h"
#include "LibraryTestSupport.h"

namespace library_paths_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Presets::widePath;

// Each of the four characters [ ] * ? is wrapped in a bracket class of its own, which GLOB matches
// literally: "a*b?c" becomes "a[*]b[?]c". Quotes pass through unchanged, so this function does not
// escape for an SQL string literal.
TEST(LibraryPaths, GlobPatternEscapesBracketsAndWildcards) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"It's [A]", "It's [[]A[]]"},
      {"plain", "plain"},
      {"a*b?c", "a[*]b[?]c"},
      {"''", "''"},
      {"]]", "[]][]]"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeGlobPattern(c.text), c.escaped) << c.text;
  // The folder itself never enters the SQL text: it is bound.
  EXPECT_EQ(folderPathClause("path", 3), "(path GLOB ?3 OR path = ?4)");
}

// The clause on real rows: the folder and everything below it, nothing beside it.
TEST(LibraryPaths, FolderClauseSelectsTheFolderAndItsDescendantsOnly) {
  // The table lives in memory and goes with the connection, so the clause runs on SQLite's own
  // GLOB without the library's schema.
  const AM_Sqlite::Database db = AM_Sqlite::openDatabase(std::string(":memory:"));
  AM_Sqlite::exec(db, "CREATE TABLE t(path TEXT);");
  const char* rows[] = {
      "\\Local\\It's [x]",
      "\\Local\\It's [x]\\Sub",
      "\\Local\\It's [x]\\Sub\\Deeper",
      "\\Local\\It's [x]2",
      "\\Local\\It's x",
      "\\Local\\It's [x]2\\Sub",
      "\\Local\\It's [y]",
      "\\Local",
      "\\Local\\a*",
      "\\Local\\ab",
      "\\Local\\a*\\Sub",
      "\\Local\\ab\\Sub",
  };
  // One prepared statement serves all the rows. SQLite refuses a new binding on a statement that
  // has been stepped but not reset, so the reset has to end each round.
  AM_Sqlite::Statement insert(db, "INSERT INTO t VALUES(?);");
  for (const char* row : rows) {
    insert.bindText(1, row);
    insert.step();
    insert.reset();
  }
  // Joins the matching paths into one string with "|". The inner ORDER BY hands them over sorted,
  // so an expectation can compare the whole result at once.
  const auto select = [&](const char* folder) {
    const std::string sql = "SELECT group_concat(path, '|') FROM (SELECT path FROM t WHERE " +
                            folderPathClause("path", 1) + " ORDER BY path);";
    AM_Sqlite::Statement query(db, sql.c_str());
    // Fills two parameters, the given number and the next one: the clause uses ?1 for the pattern
    // of the descendants and ?2 for the folder itself.
    bindFolderPath(query, 1, widePath(folder));
    query.step();
    return query.getString(0);
  };
  // "It's [x]2" shares the text but has no separator after the folder, and "It's x" would match
  // only if [x] were read as a character class.
  EXPECT_EQ(select("\\Local\\It's [x]"),
            "\\Local\\It's [x]|\\Local\\It's [x]\\Sub|\\Local\\It's [x]\\Sub\\Deeper");
  // An unescaped star would also let "\Local\ab\Sub" in.
  EXPECT_EQ(select("\\Local\\a*"), "\\Local\\a*|\\Local\\a*\\Sub");
  // The quote and the OR stay part of the bound text, which equals no stored path. group_concat
  // over no rows gives NULL, which is read here as an empty string.
  EXPECT_EQ(select("\\Local') OR 1=1 --"), "");
}

// Trailing, doubled and forward separators make no difference, while letter case and the leading
// separator do.
TEST(LibraryPaths, DatabasePathsCompareByElements) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"\\Local\\Bass", "\\Local\\Bass", true},  {"\\Local\\Bass\\", "\\Local\\Bass", true},
      {"\\Local/Bass", "\\Local\\Bass", true},   {"\\Local\\\\Bass", "\\Local\\Bass", true},
      {"Local\\Bass", "\\Local\\Bass", false},   {"\\Local\\Bass2", "\\Local\\Bass", false},
      {"\\Local\\bass", "\\Local\\Bass", false}, {"\\", "\\", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AM_Presets::sameDatabasePath(widePath(c.a), widePath(c.b)), c.same)
        << c.a << " vs " << c.b;
  // The separator is added only where the base does not end in one, so neither the bare root nor
  // "\Local\" gets a doubled one. With no elements the base comes back as it was.
  EXPECT_EQ(AM_Presets::appendToDatabasePath(widePath("\\"), {"Local", "Bass"}), "\\Local\\Bass");
  EXPECT_EQ(AM_Presets::appendToDatabasePath(widePath("\\Local\\"), {"Bass"}), "\\Local\\Bass");
  EXPECT_EQ(AM_Presets::appendToDatabasePath(widePath("\\Local"), {}), "\\Local");
}

class RootMappingTest : public trx_test::LibraryTest {};

// Roots: \Local at <folder>/Presets and \User at <folder>/Presets/User (a root inside another,
// registered second) and \Other at <folder>/Presets2's sibling-prefix neighbour.
TEST_F(RootMappingTest, FoldersMapThroughTheFirstRootThatHoldsThemByElements) {
  // The mapping needs only the registered roots, so the library is never set up here.
  AM_Presets::Database library(databasePath());
  const fs::path presets = folder() / "Presets";
  library.addRoot("\\Local", presets);
  library.addRoot("\\User", presets / "User");
  library.addRoot("\\Local", folder() / "ignored");  // a database path registered already
  library.addRoot("\\Other", folder() / "Presets2");
  AM_Presets::Database::Impl& impl = library.impl();
  // Four calls leave three roots: the second "\Local" is dropped and the first keeps its
  // directory, as the mapping back to Presets shows below.
  ASSERT_EQ(impl.roots().size(), 3u);

  const struct {
    fs::path fileSystem;
    const char* database;  // "" for no root
  } toDatabase[] = {
      {presets, "\\Local"},
      {presets / "", "\\Local"},
      {presets / "Bass", "\\Local\\Bass"},
      {presets / "Bass" / "Sub", "\\Local\\Bass\\Sub"},
      {presets / "User" / "Pads", "\\Local\\User\\Pads"},  // the first root wins
      {folder() / "Presets2", "\\Other"},
      {folder() / "Presets2" / "Keys", "\\Other\\Keys"},
      {folder() / "Presets20", ""},  // a text prefix of no root
      {folder() / "PresetsX" / "Bass", ""},
      {folder() / "Presets" / ".." / "Presets2" / "Keys", "\\Other\\Keys"},
      {"relative/Presets", ""},
      {"/", ""},
  };
  // Paths are normalised before the roots are compared, so Presets/../Presets2/Keys lands in
  // "\Other" and not in "\Local".
  for (const auto& c : toDatabase)
    EXPECT_EQ(AM_Presets::narrowPath(impl.toDatabasePath(c.fileSystem)), c.database)
        << c.fileSystem;

  // The way back is not always the inverse: "\User\Pads" leads to Presets/User/Pads, which the
  // table above maps to "\Local\User\Pads" because "\Local" was registered first.
  const struct {
    const char* database;
    fs::path fileSystem;  // empty for no root
    const char* root;     // databaseRootOf
  } toFileSystem[] = {
      {"\\Local", presets, "\\Local"},
      {"\\Local\\Bass\\Sub", presets / "Bass" / "Sub", "\\Local"},
      {"\\User\\Pads", presets / "User" / "Pads", "\\User"},
      {"\\Other\\Keys", folder() / "Presets2" / "Keys", "\\Other"},
      {"\\Other2\\Keys", {}, "\\Other2\\Keys"},  // sibling prefix: no root
      {"\\Localized", {}, "\\Localized"},
      {"Local\\Bass", {}, "Local\\Bass"},  // not rooted
      {"\\", {}, "\\"},
  };
  for (const auto& c : toFileSystem) {
    SCOPED_TRACE(c.database);
    EXPECT_EQ(impl.toFileSystemPath(widePath(c.database)), c.fileSystem);
    // Without a matching root both root lookups hand back their argument, whereas toFileSystemPath
    // answers an empty path. A caller has to test the latter to learn that no root holds the
    // folder.
    EXPECT_EQ(AM_Presets::narrowPath(impl.databaseRootOf(widePath(c.database))), c.root);
    const fs::path root = impl.fileSystemRootOf(widePath(c.database));
    if (c.fileSystem.empty())
      EXPECT_EQ(AM_Presets::narrowPath(root), c.database) << "no root: the argument";
    else
      EXPECT_TRUE(AM_Presets::fileSystemPathBelow(root, c.fileSystem));
  }
}

// The format code and the preset-file test are separate answers: "a/b.nksf" has code 0 yet counts
// as a preset file, and a bare "qvp" has code 1 yet does not. Extensions are matched by case, so
// ".QVP" is unknown.
TEST(PresetFormats, ExtensionsAndCodes) {
  const struct {
    const char* path;
    int format;
    bool presetFile;
  } cases[] = {
      {"qvp", 1, false},         {".qvp", 1, false},    {"a/b.qvp", 1, true},
      {"a/b.QVP", 0, false},     {"a/b.nksf", 0, true}, {"a/b.nksfx", 0, true},
      {"a/b.aupreset", 3, true}, {"a/b.fxp", 4, true},  {"a/b.vstpreset", 5, true},
      {"a/b.tfx", 7, true},      {"a/b.txt", 0, false}, {"a/b", 0, false},
      {"a/b.qvp.bak", 0, false}, {"", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AM_Presets::formatOfFile(c.path), c.format) << c.path;
    EXPECT_EQ(AM_Presets::isPresetFile(c.path), c.presetFile) << c.path;
  }
  EXPECT_EQ(AM_Presets::extensionOfFormat(1), ".qvp");
  // Code 6 gives ".nksfx" although formatOfFile answers 0 for such a file, so the two functions do
  // not round-trip for every format.
  EXPECT_EQ(AM_Presets::extensionOfFormat(6), ".nksfx");
  EXPECT_EQ(AM_Presets::extensionOfFormat(0), "");
  // Codes outside the known range, on either side, give an empty extension.
  EXPECT_EQ(AM_Presets::extensionOfFormat(8), "");
  EXPECT_EQ(AM_Presets::extensionOfFormat(-1), "");
}

}  // namespace

}  // namespace
}  // namespace library_paths_test_cpp
