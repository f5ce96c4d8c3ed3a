// Damaged preset databases: a file of random bytes, one cut short, pages overwritten (of a table
// beside the marks, and of the marks themselves), tables of schema version 8 with a column
// missing, globals without their version. Each is moved aside under a name that says why, the
// library is built again from the preset folders, the user is told, and the marks (and saved
// searches) that could still be read come back. A damaged file read by a process that does not
// own it reports the error instead of showing an empty library.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "AM_FileLock.h"
#include "AM_SearchList.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace preset_database_repair_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

class PresetDatabaseRepairTest : public trx_test::LibraryTest {
 protected:
  static constexpr int kPresets = 60;

  // Presets in three folders, each marked, a saved search, and a table of 2 MB written last, so
  // that the file's last pages are its pages.
  void makeLibrary() {
    for (int i = 0; i < kPresets; ++i)
      writePreset(local() / std::string("F").append(std::to_string(i % 3)) /
                      std::string("P").append(std::to_string(i)).append(".qvp"),
                  "Character:\n'Warm'\n");
    setUpLibrary();
    for (int i = 0; i < kPresets; ++i)
      library().replaceTagInRange(
          outside("SELECT presetID FROM presets WHERE name='P" + std::to_string(i) + "';"), i % 9);
    ASSERT_NE(
        library().searchLists()->savedSearches()->add("warm", {}, {}, {}, std::string("Mine")),
        nullptr);
    closeLibrary();
    outsideExec(
        "CREATE TABLE filler(x); INSERT INTO filler WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM n WHERE i < 500) SELECT randomblob(4000) FROM n;");
    marksBefore = marks();
    ASSERT_EQ(std::count(marksBefore.begin(), marksBefore.end(), '\n'), kPresets);
  }
  std::string marks() const {
    return mainShell(
        "SELECT p.path || '|' || p.name || '|' || m.tagID FROM presets p, tagMap m "
        "WHERE m.presetID = p.presetID AND m.tagID < 10000 ORDER BY p.path, p.name;");
  }
  // The pages of a table or index, as SQLite's dbstat tells them.
  std::vector<int> pagesOf(const std::string& name) const {
    std::vector<int> pages;
    std::istringstream in(mainShell("SELECT pageno FROM dbstat WHERE name='" + name + "';"));
    for (int page; in >> page;) pages.push_back(page);
    return pages;
  }
  void overwritePages(const std::vector<int>& pages) const {
    std::fstream file(databasePath(), std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(4096, '\x55');
    for (const int page : pages) {
      file.seekp(std::streamoff(page - 1) * 4096);
      file.write(garbage.data(), std::streamsize(garbage.size()));
    }
  }
  // The files beside the database set aside as damaged.
  std::vector<fs::path> setAside() const {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
      if (entry.path().filename().string().starts_with("Trommelux_Presets.presetsdb.damaged-") &&
          !entry.path().string().ends_with("-wal"))
        found.push_back(entry.path());
    return found;
  }

  std::string marksBefore;
};

TEST_F(PresetDatabaseRepairTest, DamagedFilesAreSetAsideAndRebuiltWithTheMarksThatCanBeRead) {
  enum class Marks { All, Some, None };
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* slug;
    const char* reason;
    Marks marks;
  } cases[] = {
      {"random bytes",
       [this] {
         std::mt19937 random(7);
         std::string bytes(std::size_t(fs::file_size(databasePath())), '\0');
         for (char& byte : bytes) byte = char(random());
         std::ofstream(databasePath(), std::ios::binary) << bytes;
       },
       "not-a-database", "it is not a database", Marks::None},
      {"cut short",
       [this] { fs::resize_file(databasePath(), fs::file_size(databasePath()) - 1024 * 1024); },
       "malformed", "", Marks::All},
      {"pages of another table overwritten",
       [this] {
         std::vector<int> pages = pagesOf("filler");
         pages.resize(pages.size() / 2);
         overwritePages(pages);
       },
       "malformed", "", Marks::All},
      {"pages of the marks overwritten", [this] { overwritePages(pagesOf("tagMap")); }, "malformed",
       "", Marks::Some},
      {"a column missing",
       [this] { outsideExec("DROP INDEX idb; ALTER TABLE presets DROP COLUMN bank;"); },
       "wrong-tables", "its table presets is missing or lacks columns of schema version 8",
       Marks::All},
      {"globals without their version",
       [this] { outsideExec("ALTER TABLE globals DROP COLUMN version;"); }, "wrong-tables",
       "its table globals has no column version", Marks::All},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    for (const fs::path& aside : setAside()) fs::remove(aside);
    makeLibrary();
    c.damage();
    const auto asideBytes = fs::file_size(databasePath());

    trx_test::LogCapture log;
    AM_Presets::Database::Impl& repaired = setUpLibrary();
    EXPECT_TRUE(log.contains("ERROR: the preset database '" + databasePath().string() +
                             "' is damaged: " + c.reason))
        << log.text();
    const std::vector<fs::path> aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with(
        std::string("Trommelux_Presets.presetsdb.damaged-") + c.slug + "-"))
        << aside[0];
    EXPECT_EQ(fs::file_size(aside[0]), asideBytes) << "kept as it was";
    ASSERT_TRUE(repaired.damageReport());
    EXPECT_NE(repaired.damageReport()->find("was damaged"), std::string::npos);
    EXPECT_NE(repaired.damageReport()->find(aside[0].filename().string()), std::string::npos);
    EXPECT_EQ(repaired.damageReport()->find("permission"), std::string::npos);

    // Rebuilt from the folders.
    EXPECT_EQ(repaired.status(), AM_Presets::kStatusReady);
    EXPECT_EQ(mainShell("PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(outside("SELECT count(*) FROM presets;"), kPresets);
    EXPECT_EQ(outside("SELECT count(*) FROM tagMap WHERE tagID >= 10000;"), kPresets);
    const std::string after = marks();
    switch (c.marks) {
      case Marks::All:
        EXPECT_EQ(after, marksBefore);
        EXPECT_EQ(mainShell("SELECT name, searchString FROM savedSearches;"), "Mine|warm\n");
        break;
      case Marks::None:
        EXPECT_EQ(after, "");
        break;
      case Marks::Some: {
        // What could be read is restored as it was; nothing is made up.
        std::istringstream in(after);
        for (std::string line; std::getline(in, line);)
          EXPECT_NE(marksBefore.find(line + "\n"), std::string::npos) << line;
        EXPECT_TRUE(repaired.damageReport()->find(
                        std::to_string(std::count(after.begin(), after.end(), '\n')) +
                        " favourite and junk mark") != std::string::npos)
            << *repaired.damageReport();
        break;
      }
    }
    // The new file is sound: the next start finds nothing to mend.
    closeLibrary();
    EXPECT_FALSE(setUpLibrary().damageReport());
    EXPECT_EQ(setAside().size(), 1u);
  }
}

// Thirty pages in the middle of a library of 440 marked presets overwritten: the join of the
// marks with their presets stops at the first damaged page. Expected: the marks are read preset by
// preset, so each damaged page costs only its own rows; every mark restored is the preset's own,
// and the log says how many were recovered and how many lost.
TEST_F(PresetDatabaseRepairTest, MarksAreSalvagedPresetByPresetAroundDamagedPages) {
  // 2200 presets with three tags each, every fifth one marked: tables and indexes over some 90
  // pages, as a user's library with the factory sounds has.
  constexpr int kPresetCount = 2200;
  constexpr int kMarked = kPresetCount / 5;
  for (int i = 0; i < kPresetCount; ++i)
    writePreset(
        local() / ("Bank " + std::to_string(i % 11)) / ("Preset " + std::to_string(i) + ".qvp"),
        "Author:\n'Sound Designer " + std::to_string(i % 7) +
            "'\n\nCategories:\n'Bass: Sub'\n\nFeatures:\n'Arp'\n\nCharacter:\n'Warm'\n");
  setUpLibrary();
  for (int i = 0; i < kPresetCount; i += 5)
    library().replaceTagInRange(
        outside("SELECT presetID FROM presets WHERE name='Preset " + std::to_string(i) + "';"),
        (i / 5) % 9);
  closeLibrary();
  outsideExec("PRAGMA wal_checkpoint(TRUNCATE);");
  marksBefore = marks();
  ASSERT_EQ(std::count(marksBefore.begin(), marksBefore.end(), '\n'), kMarked);
  std::vector<int> pages;
  for (int page = 20; page <= 49; ++page) pages.push_back(page);
  overwritePages(pages);

  trx_test::LogCapture log;
  AM_Presets::Database::Impl& repaired = setUpLibrary();
  ASSERT_TRUE(repaired.damageReport());
  const std::string after = marks();
  const auto recovered = std::count(after.begin(), after.end(), '\n');
  std::istringstream in(after);
  for (std::string line; std::getline(in, line);)
    EXPECT_NE(marksBefore.find(line + "\n"), std::string::npos) << "not the preset's own: " << line;
  const std::string logged = log.text();
  const auto at = logged.find(" favourite and junk marks were recovered");
  ASSERT_NE(at, std::string::npos) << logged;
  const auto line =
      logged.substr(logged.rfind('\n', at) + 1, logged.find('\n', at) - logged.rfind('\n', at) - 1);
  std::printf("[ figures  ] damaged pages 20-49: %ld of %d marks restored; log: %s\n",
              long(recovered), kMarked, line.c_str());
  EXPECT_GT(recovered, kMarked / 2);
  EXPECT_EQ(line.find(std::to_string(recovered) + " favourite and junk marks were recovered"), 0u)
      << line;
  EXPECT_NE(line.find(std::to_string(kMarked - recovered) + " could not be read"),
            std::string::npos)
      << "recovered and lost add up to every mark: " << line;
}

// A process that does not own the library (the owner here holds only its lock file) reads a
// file whose pages are damaged: its queries and searches report the error instead of showing an
// empty library, and it leaves the file to the owner.
TEST_F(PresetDatabaseRepairTest, ADamagedFileReadByAnotherProcessReportsTheError) {
  makeLibrary();
  overwritePages(pagesOf("presets"));
  AM_FileLock owner(fs::path(databasePath()) += ".lock");
  ASSERT_TRUE(owner.acquire());
  AM_Presets::Database other(databasePath());
  other.addRoot("\\Local", local());
  trx_test::LogCapture log;
  EXPECT_FALSE(other.impl().setUp(tagList(), nksMap(), false, false, false));
  EXPECT_FALSE(other.impl().holdsLock());
  // The author is read from the table itself (the other columns would come from an index).
  EXPECT_THROW(other.impl().queryPresetList("SELECT presetID, name, path, format, length(author) "
                                            "FROM main.presets;",
                                            nullptr),
               AM_Sqlite::exceptions::corrupt);
  AM_Presets::SearchQuery query;
  query.searchString = "P";
  const auto result = other.impl().countAndListSearch(query, std::nullopt, std::nullopt, true);
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->find("database disk image is malformed"), std::string::npos);
  EXPECT_TRUE(log.contains("sqlite error:database disk image is malformed")) << log.text();
  EXPECT_TRUE(setAside().empty()) << "only the owner sets the file aside";
}

}  // namespace

}  // namespace
}  // namespace preset_database_repair_test_cpp
