/*
 * Feeds small map files to NKSMapping and checks what it leaves behind: the returned error count,
 * the log lines and the database rows. The fixture owns one database in the test folder; a test
 * first calls createTagDatabase to get fresh tables, then writes a map, reads it and compares.
 * Mistakes in the map and rows refused by SQLite are logged and counted while reading goes on,
 * whereas a missing settings table throws. The last test repeats bad lines until the map is
 * megabytes long.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AM_NKSTypeMapping.h"
#include "AM_Sqlite.h"
#include "AM_TagsDatabase.h"
#include "LogCapture.h"
#include "PresetTestSupport.h"

namespace nks_type_mapping_test_cpp {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

class NKSTypeMappingTest : public trx_test::PresetFolderTest {
 protected:
  // folder() comes from the base class, which is constructed before db, so the path is ready here.
  // Destruction runs the other way, and db goes before the base does.
  NKSTypeMappingTest() : db(AM_Sqlite::openDatabase(folder() / "tags.db")) {
    // The tables are made again for every case; waiting for the disk each time proves nothing.
    AM_Sqlite::exec(db, "PRAGMA synchronous=OFF;");
  }

  // Reads the map in one transaction, as the tags database's build does.
  int readMap(const fs::path& map) {
    // If NKSMapping throws, COMMIT is skipped and the transaction stays open, so the test that
    // expects a throw calls NKSMapping directly.
    AM_Sqlite::exec(db, "BEGIN;");
    const int errors = NKSMapping(map, db);
    AM_Sqlite::exec(db, "COMMIT;");
    return errors;
  }

  // Every row of the six tables and the two settings, one line each.
  Lines rows() const {
    Lines lines;
    const char* queries[] = {
        "SELECT 'T', maptype, category, subcategory, type, subtype FROM NKSTypes;",
        "SELECT 'F', feature, mode FROM NKSFeatureApplicationModes;",
        "SELECT 'C', character, mode FROM NKSCharacterModes;",
        "SELECT 'M', category, subcategory, mode FROM NKSCategoryModes;",
        "SELECT 'PT', type, subtype FROM NKSPreDefinedTypes;",
        "SELECT 'PM', mode FROM NKSPreDefinedModes;",
        "SELECT 'kind', NKSKind, 'version', NKSVersion FROM tagGlobals;",
    };
    for (const char* sql : queries) {
      AM_Sqlite::Statement query(db, sql);
      // Anything other than SQLITE_ROW ends the loop, an error as well as the normal end.
      while (query.step() == SQLITE_ROW) {
        std::string line;
        // The bar goes before each column but the first, so an empty last column shows as a
        // trailing bar, as in "T|0|Rev|Big|Surround|".
        for (int c = 0; c < sqlite3_column_count(query.get()); ++c)
          line += (c ? "|" : "") + query.getString(c);
        lines.push_back(line);
      }
    }
    return lines;
  }

  AM_Sqlite::Database db;
};

// logged is a selection and the log may hold more, while rows must match the tables completely and
// in order.
struct Case {
  const char* name;
  std::string map;
  int errors;
  Lines logged;  // lines the log must hold
  Lines rows;
};

}  // namespace

// The accepted names depend on the version: Lo-Fi is stored as a mode when no version line was
// given, but refused under 1.0. A missing kind or version is an error, yet the line that revealed
// it is still stored. Kind can change midway: after FX, a later Synth line makes Application an
// error and leaves kind 0.
TEST_F(NKSTypeMappingTest, RowsAndErrorTexts) {
  // Two rows need working out. Values lose their first and last character whether or not these are
  // quotes, so Bass becomes as, Sub becomes u, xFMx becomes FM and a lone x becomes empty. CR and
  // LF each end a line, so the third line of a CR LF file is number 5 and the fifth is number 9.
  // Keywords are case-sensitive, which is why category is not recognized there.
  const Case cases[] = {
      {"a full map",
       "// comment\nSynth\nNKSVersion=1.0\n\n"
       "Category, 'Bass', 'Sub', 'Bass', 'Sub Bass'\n"
       "MonoCategory, 'Lead', 'Mono', 'Synth Lead', 'Classic Mono Lead'\n"
       "PolyCategory,'Lead','Poly','Synth Lead','Classic Poly Lead'\n"
       "Feature, 'Arp', 'Arpeggiated'\nCharacter, 'Warm', 'Dry'\n"
       "CategoryMode, 'Pad', 'Soft', 'Slow Attack'\nType, 'Brass', 'Trumpet'\nMode, 'FM'\n",
       0,
       {"NKSMapping: Synth", "NKSMapping: NKS Version 1.0", "parsed with 0 errors."},
       {"T|0|Bass|Sub|Bass|Sub Bass", "T|1|Lead|Mono|Synth Lead|Classic Mono Lead",
        "T|2|Lead|Poly|Synth Lead|Classic Poly Lead", "F|Arp|Arpeggiated", "C|Warm|Dry",
        "M|Pad|Soft|Slow Attack", "PT|Brass|Trumpet", "PM|FM", "kind|0|version|0"}},
      {"map keyword before kind and version: both errors once, an instrument of NKS 1.5",
       "Category, 'Bass', 'Sub', 'Bass', 'Synth'\nMode, 'Lo-Fi'\n",
       2,
       {"ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.",
        "ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords."},
       {"T|0|Bass|Sub|Bass|Synth", "PM|Lo-Fi", "kind|1|version|1"}},
      {"three values store an empty sub-type",
       "FX\nNKSVersion=1.5\nCategory, 'Rev', 'Big', 'Surround'\n",
       0,
       {"NKSMapping: FX", "NKSMapping: NKS Version 1.5"},
       {"T|0|Rev|Big|Surround|", "kind|1|version|1"}},
      {"Feature in an effect, Application in an instrument",
       "FX\nNKSVersion=1.5\nFeature, 'Arp', 'Mastering'\nApplication, 'Glue', 'Mixbus'\n"
       "Synth\nApplication, 'Glue', 'Mixbus'\n",
       2,
       {"ERROR(line 3): used keyword Feature in an effect! use 'Application' instead.",
        "ERROR(line 6): used keyword Application in an effect! use 'Feature' instead."},
       {"F|Glue|Mixbus", "kind|0|version|1"}},
      {"values without quotes lose their first and last character",
       "Synth\nNKSVersion=1.0\nCategory, Bass, Sub, Bass\nMode, xFMx\nMode, x\n",
       2,
       {"ERROR(3): 'as':'' is not a correct NKS type! (mapped from 'as':'u')",
        "ERROR(line 5): '' is not a correct predefinded NKS mode!"},
       {"PM|FM", "kind|0|version|0"}},
      {"CR LF line ends number the lines 1, 3, 5",
       "Synth\r\nNKSVersion=1.5\r\ncategory, 'a', 'b', 'Bass'\r\n\r\nMode, 'Mono'\r\n",
       2,
       {"ERROR(line 5): keyword category not recognized.",
        "ERROR(line 9): 'Mono' is not a correct predefinded NKS mode!"},
       {"kind|0|version|1"}},
      {"wrong numbers of values",
       "Synth\nNKSVersion=1.5\nCategory, 'a', 'b'\nMonoCategory, 'a', 'b', 'c'\n"
       "CategoryMode, 'a', 'b', 'c', 'd'\nMode\nType, 'Bass', '', ''\n",
       5,
       {"ERROR(line 3): keyword Category expects 4 arguments.",
        "ERROR(line 4): keyword MonoCategory expects 4 arguments.",
        "ERROR(line 5): keyword CategoryMode expects 3 arguments.",
        "ERROR(line 6): keyword Mode expects 1 arguments.",
        "ERROR(line 7): keyword Type expects 2 arguments."},
       {"kind|0|version|1"}},
      {"NKS names outside the lists",
       "Synth\nNKSVersion=1.0\nFeature, 'Arp', 'Lo-Fi'\nCharacter, 'Warm', 'Airy'\n"
       "CategoryMode, 'Pad', 'Soft', 'Warm'\nType, 'Brass', ''\n"
       "PolyCategory, 'Lead', 'Poly', 'Synth Lead', 'Classic Poly'\n",
       5,
       {"ERROR(line 3): 'Lo-Fi' is not a correct NKS mode! (mapped from feature:'Arp')",
        "ERROR(line 4): 'Airy' is not a correct NKS mode! (mapped from character:'Warm')",
        "ERROR(line 5): 'Warm' is not a correct NKS mode! (mapped from 'Pad':'Soft')",
        "ERROR(line 6):  'Brass':'' is not a correct predefined NKS type!",
        "ERROR(7): 'Synth Lead':'Classic Poly' is not a correct NKS type! (mapped from "
        "'Lead':'Poly')"},
       {"kind|0|version|0"}},
      {"an empty file", "", 0, {"parsed with 0 errors."}, {"kind|1|version|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the tables anew, so rows and settings of the previous case cannot show up in this one.
    createTagDatabase(db, "Trommelux_Presets");
    const fs::path map = write("Trommelux.nksmap", c.map);
    // Created inside the loop, so lines from an earlier case cannot satisfy this one's checks.
    trx_test::LogCapture log;
    EXPECT_EQ(readMap(map), c.errors);
    for (const std::string& line : c.logged)
      EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    // The count in the closing line has to agree with the returned one, errors or not.
    EXPECT_TRUE(log.contains("nksmap file '" + map.string() + "' parsed with " +
                             std::to_string(c.errors) + " errors."))
        << log.text();
    EXPECT_EQ(rows(), c.rows);
  }
}

TEST_F(NKSTypeMappingTest, NeedsErrorsComeOnceAndAMissingFileReadsAsEmpty) {
  createTagDatabase(db, "Trommelux_Presets");
  trx_test::LogCapture log;
  const fs::path map = write("Trommelux.nksmap", "Mode, 'FM'\nMode, 'FM'\nMode, 'FM'\n");
  // Two for three lines: one for the missing kind and one for the missing version, not a pair per
  // line.
  EXPECT_EQ(readMap(map), 2);
  const std::string text = log.text();
  // Equal first and last positions rule out a second copy of the message.
  EXPECT_EQ(text.find("needs 'Synth'"), text.rfind("needs 'Synth'"));
  log.clear();
  // A missing file returns 0 just as an empty one does; the log line is what tells them apart.
  EXPECT_EQ(readMap(folder() / "missing.nksmap"), 0);
  EXPECT_TRUE(log.contains("ERROR: FileMap::Impl::load")) << log.text();
}

// SQLite refusing a row is logged with the writer's own text and counted.
TEST_F(NKSTypeMappingTest, RefusedRowsAreCounted) {
  createTagDatabase(db, "Trommelux_Presets");
  // Makes SQLite refuse in two ways: the trigger rejects a row in an existing table, and the
  // dropped tables make the insert itself invalid. ABORT undoes just the failing statement, so the
  // surrounding transaction survives and readMap can still commit.
  AM_Sqlite::exec(
      db,
      "CREATE TRIGGER refuse BEFORE INSERT ON NKSTypes BEGIN SELECT RAISE(ABORT, 'no'); "
      "END; DROP TABLE NKSPreDefinedModes; DROP TABLE NKSCharacterModes;");
  trx_test::LogCapture log;
  const fs::path map = write("Trommelux.nksmap",
                             "Synth\nNKSVersion=1.5\nCategory, 'a', 'b', 'Bass', ''\n"
                             "Mode, 'FM'\nCharacter, 'Warm', 'Analog'\n");
  // One error for each of the three map lines after the settings; their names are valid, so the
  // refusals come from the database.
  EXPECT_EQ(readMap(map), 3);
  // 19 is SQLite's SQLITE_CONSTRAINT, the result of the trigger's RAISE(ABORT).
  EXPECT_TRUE(log.contains("ERROR(line 3): createTypeMap - query returned 19")) << log.text();
  EXPECT_TRUE(log.contains("Tags::addPreDefinedMode - sqlite error:SQL logic error")) << log.text();
  EXPECT_TRUE(log.contains("ERROR(line 5): createCharacterMap - sqlite error:SQL logic error"))
      << log.text();
}

TEST_F(NKSTypeMappingTest, SettingsWithoutTheirTableThrow) {
  createTagDatabase(db, "Trommelux_Presets");
  AM_Sqlite::exec(db, "DROP TABLE tagGlobals;");
  // Unlike a refused row, a setting that cannot be stored is not counted but thrown. In the next
  // line the Synth keyword leads to the same write.
  EXPECT_THROW(setNKSKind(1, db), AM_Sqlite::exceptions::error);
  EXPECT_THROW(NKSMapping(write("m.nksmap", "Synth\n"), db), AM_Sqlite::exceptions::error);
}

// Hostile size: megabytes of lines, mostly bad, are read in one pass; every line counts.
TEST_F(NKSTypeMappingTest, MegabytesOfLines) {
  std::string map = "Synth\nNKSVersion=1.5\n";
  // A round adds three bad lines: an unknown mode, a line of commas and a Character with one value
  // instead of two. That gives 30000 * 3 = 90000 errors. The empty line between CR and LF adds
  // none.
  for (int i = 0; i < 30000; ++i) {
    // Every tenth round adds a valid line with its own tag name, which makes the 3000 rows counted
    // at the end.
    if (i % 10 == 0) map += "Character, 'Tag" + std::to_string(i) + "', 'Analog'\n";
    map += "Mode, 'Not a mode'\n";
    map += std::string(40, ',') + "\n";
    map += "Character, 'x'\r\n";
  }
  // The bad lines take 19 + 41 + 16 = 76 bytes a round, 2,280,000 in total, which is above the
  // 2,097,152 asked for.
  ASSERT_GT(map.size(), 1u << 21);
  createTagDatabase(db, "Trommelux_Presets");
  const fs::path file = write("Trommelux.nksmap", map);
  EXPECT_EQ(readMap(file), 90000);
  AM_Sqlite::Statement count(db, "SELECT count(*) FROM NKSCharacterModes;");
  ASSERT_EQ(count.step(), SQLITE_ROW);
  EXPECT_EQ(count.getInt64(0), 3000);
}

}  // namespace
}  // namespace nks_type_mapping_test_cpp
