// Favourite and junk marks through rebuilds: the dump before a rebuilding scan and the restore
// inside it, what a renamed file or a smaller taxonomy loses, the dump that is kept while it is
// the only copy, and the import of the old mark lists "Favourites.db.txt" and "Junk.db.txt".
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace favourite_marks_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

class FavouriteMarksTest : public trx_test::LibraryTest {
 protected:
  void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // "name:tagID" of every mark, ordered by name.
  std::string marks() const {
    return mainShell(
        "SELECT p.name || ':' || m.tagID FROM presets p, tagMap m WHERE m.presetID = p.presetID "
        "AND m.tagID < 10000 ORDER BY p.name, m.tagID;");
  }
  std::int64_t idOf(const std::string& name) const {
    return outside("SELECT presetID FROM presets WHERE name='" + name + "';");
  }
};

TEST_F(FavouriteMarksTest, MarksFollowTheirFilesThroughARebuildButNotARename) {
  for (const char* name : {"B", "C", "D"}) writePreset(local() / (std::string(name) + ".qvp"), "");
  writePreset(local() / "B.qvp", "Character:\n'Warm'\n");
  setUpLibrary();
  library().replaceTagInRange(idOf("B"), 2);
  library().replaceTagInRange(idOf("C"), 0);
  library().replaceTagInRange(idOf("D"), 1);
  ASSERT_EQ(idOf("B"), 0);

  writePreset(local() / "A.qvp", "");  // sorts first: the walk finds it before the others
  fs::rename(local() / "D.qvp", local() / "E.qvp");
  ASSERT_TRUE(library().startRescan(false, false, 0));
  waitForScan();

  EXPECT_EQ(idOf("B"), 0) << "the rows that stayed keep their IDs";
  EXPECT_EQ(idOf("A"), 3) << "a new file gets an ID above all old ones";
  EXPECT_EQ(marks(), "B:2\nC:0\n") << "D's mark went with its old name";
  EXPECT_EQ(mainShell("SELECT tagID FROM tagMap WHERE presetID=0 AND tagID >= 10000;"), "60000\n")
      << "tags come from the file again";
  EXPECT_EQ(outside("SELECT count(*) FROM favDump;"), 0) << "emptied after the restore";
}

TEST_F(FavouriteMarksTest, MarksBeyondASmallerTaxonomyAreNotRestored) {
  writePreset(local() / "A.qvp", "");
  writePreset(local() / "B.qvp", "");
  setUpLibrary();
  library().replaceTagInRange(idOf("A"), 2);
  library().replaceTagInRange(idOf("B"), 7);
  closeLibrary();
  // The new tag list defines three marks (0 to 2): its tags database is rebuilt and no longer
  // matches the library, whose set-up then rebuilds the rows.
  std::string tags = trx_test::kSampleTagList;
  tags.replace(tags.find("Favourites: 9"), 13, "Favourites: 3");
  write(tagList().filename(), tags);
  fs::last_write_time(tagList(), fs::last_write_time(tagsDb()) + std::chrono::hours(1));
  outsideExec("UPDATE globals SET tagCreate = -1;");  // both builds may share their second
  setUpLibrary();
  EXPECT_EQ(marks(), "A:2\n");
}

// The dump in the table: a path written with slashes is restored with backslashes, and a second
// dump leaves exactly one copy of each mark.
TEST_F(FavouriteMarksTest, DumpsOnceEachAndRestoresSlashedPaths) {
  writePreset(local() / "Bass" / "Deep.qvp", "");
  writePreset(local() / "Bass" / "Sub.qvp", "");
  setUpLibrary();
  library().replaceTagInRange(idOf("Deep"), 3);
  ASSERT_TRUE(library().dumpFavourites(false));
  ASSERT_TRUE(library().dumpFavourites(false));
  EXPECT_EQ(mainShell("SELECT path, name, format, tagID FROM favDump;"),
            "\\Local\\Bass|Deep|1|3\n");

  // As a rebuild sees it: the marks gone from the rows, a dump row written with slashes.
  outsideExec(
      "DELETE FROM tagMap WHERE tagID < 10000; INSERT INTO favDump VALUES('/Local/Bass', 'Sub', "
      "1, 4);");
  EXPECT_TRUE(library().restoreFavourites(false));
  EXPECT_EQ(marks(), "Deep:3\nSub:4\n");
}

// A rebuild cut off between dropping the rows and restoring the marks (an older schema's
// tables are replaced at set-up, then the host quits during the scan): the dump is then the
// only copy of those marks. Expected: the next set-up's dump keeps them (and refreshes the marks
// of presets that still have rows), and the next completed rebuild restores all of them.
TEST_F(FavouriteMarksTest, DumpIsKeptWhileItIsTheOnlyCopyOfTheMarks) {
  for (const char* name : {"Kept", "Live", "Row"})
    writePreset(local() / (std::string(name) + ".qvp"), "");
  setUpLibrary();
  library().replaceTagInRange(idOf("Kept"), 5);
  library().replaceTagInRange(idOf("Live"), 1);
  library().replaceTagInRange(idOf("Row"), 3);
  closeLibrary();
  outsideExec(
      "CREATE TABLE IF NOT EXISTS favDump(path TEXT, name TEXT, format INT, tagID INT);"
      "INSERT INTO favDump VALUES('\\Local', 'Kept', 1, 5), ('/Local', 'Live', 1, 1), "
      "('\\Local', 'Row', 1, 2);"
      "DELETE FROM tagMap WHERE presetID IN (SELECT presetID FROM presets WHERE name != 'Row');"
      "DELETE FROM presets WHERE name != 'Row'; UPDATE globals SET scan=1;");

  // A set-up whose rebuild is stopped before it writes (held in the slow-scan wait, then closed).
  openLibrary().setUp(tagList(), nksMap(), false, false, true);
  closeLibrary();
  EXPECT_EQ(mainShell("SELECT name, tagID FROM favDump ORDER BY name;"), "Kept|5\nLive|1\nRow|3\n");
  EXPECT_EQ(outside("SELECT count(*) FROM presets;"), 1) << "the rows are still cut down";

  setUpLibrary();  // the recovery rebuild completes
  EXPECT_EQ(marks(), "Kept:5\nLive:1\nRow:3\n");
  EXPECT_EQ(outside("SELECT count(*) FROM favDump;"), 0);
}

// The old lists of a new library: folder lines give "\Local\<folder>", else "\User\<folder>".
TEST_F(FavouriteMarksTest, OldMarkListsMarkPresetsOfLocalThenUserFolders) {
  struct Case {
    const char* name;
    const char* list;
    const char* marks;
  };
  const Case cases[] = {
      {"Deep in Bass of Local", "\\Bass\\\r\nDeep.qvp\r\n", "Deep@\\Local\\Bass:1\n"},
      {"Pad only in User", "\\Pads\\\nPad.qvp\n", "Pad@\\User\\Pads:1\n"},
      {"a file line before any folder line", "Deep.qvp\n", ""},
      {"an empty list", "", ""},
      {"no line end after the last entry", "\\Bass\\\nDeep.qvp", "Deep@\\Local\\Bass:1\n"},
      {"another format is another preset", "\\Bass\\\nDeep.fxp\n", ""},
      {"entries cut by any unprintable byte", "\\Bass\\\tDeep.qvp\x01\x02Low.qvp",
       "Deep@\\Local\\Bass:1\nLow@\\Local\\Bass:1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    writePreset(local() / "Bass" / "Deep.qvp", "");
    writePreset(local() / "Bass" / "Low.qvp", "");
    writePreset(user() / "Bass" / "Deep.qvp", "");
    writePreset(user() / "Pads" / "Pad.qvp", "");
    writeFile(local() / "Favourites.db.txt", c.list);
    setUpLibrary();
    EXPECT_EQ(mainShell("SELECT p.name || '@' || p.path || ':' || m.tagID FROM presets p, tagMap "
                        "m WHERE m.presetID = p.presetID AND m.tagID < 10000 ORDER BY p.name;"),
              c.marks);
  }
}

// A hostile list: megabytes of one endless line and of nothing but separators. Expected: read
// to its end in one pass, nothing marked, the library ready.
TEST_F(FavouriteMarksTest, MegabytesOfJunkListChangeNothing) {
  writePreset(local() / "Deep.qvp", "");
  std::string endless(4 * 1024 * 1024, 'x');
  std::string separators(4 * 1024 * 1024, '\n');
  writeFile(local() / "Favourites.db.txt", "\\" + endless);
  writeFile(local() / "Junk.db.txt", separators + "\\\\" + separators);
  trx_test::LogCapture log;
  setUpLibrary();
  EXPECT_EQ(marks(), "");
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
  EXPECT_TRUE(log.contains("preset scan completed"));
}

}  // namespace

}  // namespace
}  // namespace favourite_marks_test_cpp
