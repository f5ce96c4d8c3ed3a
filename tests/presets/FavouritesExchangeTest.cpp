// Favourites files between real libraries: the export against golden files, export and import
// into a fresh library, the product checks, and imports that must leave the marks untouched.
#include <gtest/gtest.h>

#include "AM_ChildProcess.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "TestPaths.h"

namespace favourites_exchange_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

// Exports favourite marks from a library to a file and imports them back, then compares marks,
// counters and log lines with exact expected values. The fixture gives each test a library with
// the same five presets, and markAll() puts marks on four of them. A test usually exports, changes
// the library or the file's text, imports through import(), and reads the outcome with mark(). The
// row IDs live in the fixture's fields, so markAll() and mark() need fill() to have run on the
// library that is currently open.
class FavouritesExchangeTest : public trx_test::LibraryTest {
 protected:
  void SetUp() override {
    // Twelve marks, so that "Favourite 10" and "Favourite 11" exist.
    std::string tags = trx_test::kSampleTagList;
    // The 13 characters replaced are exactly "Favourites: 9". If the sample list no longer holds
    // that text, find() gives npos and replace() throws, so setup fails instead of running on with
    // nine marks.
    tags.replace(tags.find("Favourites: 9"), 13, "Favourites: 12");
    write(tagList().filename(), tags);
    setUpLibrary();
    fill();
  }
  // The same presets in every library of the test.
  void fill() {
    // A second fill() on a new library overwrites these IDs, so later mark() calls ask about the
    // new rows. "Keys" stays unmarked and its ID is not kept.
    deep = insertRow("Deep Bass", "\\Local\\Bass");
    lead = insertRow("Lead", "\\Local\\Lead");
    pad = insertRow("Pad", "\\User");
    junk = insertRow("Noise", "\\User");
    library().insertPresetRow("Keys", 4, AM_Presets::widePath("\\User"), 1, "", "", "", "",
                              std::nullopt);
  }
  // Lead and Pad share mark 2, so one mark holds several presets. Mark 10 gives a two-digit name,
  // and 0 is the junk mark, which is exported separately from the favourites.
  void markAll() {
    library().replaceTagInRange(deep, 10);
    library().replaceTagInRange(lead, 2);
    library().replaceTagInRange(pad, 2);
    library().replaceTagInRange(junk, 0);
  }
  std::optional<std::int32_t> mark(std::int64_t id) { return library().tagsInRange(id); }
  // With filter and target left empty, presets get the marks the file lists them under. A filter
  // picks one mark from the file, and a target replaces the number it is applied as.
  FavouritesImportResult import(const fs::path& file, const char* sub = "Trommelux",
                                std::optional<int> filter = {}, std::optional<int> target = {},
                                bool replace = false) {
    return library().importFavourites(file, "Qorv", "Trommelux", sub, filter, target, replace);
  }
  static std::string golden(const char* name) {
    return read(fs::path(trx_test::testPath("TRX_PRESETS_GOLDEN")) / name);
  }

  std::int64_t deep = 0, lead = 0, pad = 0, junk = 0;
};

TEST_F(FavouritesExchangeTest, ExportEqualsTheGoldenFiles) {
  markAll();
  library().exportFavourites(folder() / "Favourites.qorv-fav", "Qorv", "Trommelux", "Trommelux",
                             std::nullopt);
  library().exportFavourites(folder() / "Junk.qorv-fav", "Qorv", "Trommelux", "Trommelux", 0);
  const std::string exported = read(folder() / "Favourites.qorv-fav");
  EXPECT_EQ(exported, golden("Favourites.qorv-fav"));
  EXPECT_EQ(read(folder() / "Junk.qorv-fav"), golden("Junk.qorv-fav"));
  // The names are ordered as text, not as numbers: at the first differing character '1' sorts
  // before '2', so "Favourite 10" precedes "Favourite 2".
  EXPECT_LT(exported.find("\"Favourite 10\""), exported.find("\"Favourite 2\""));
  // jq reads it, and sorting the keys changes nothing.
  for (const char* name : {"Favourites.qorv-fav", "Junk.qorv-fav"}) {
    const std::string path = (folder() / name).string();
    const auto sorted = AM_Platform::runChildProcess({"jq", "-S", "-c", ".", path});
    const auto asIs = AM_Platform::runChildProcess({"jq", "-c", ".", path});
    EXPECT_TRUE(sorted.exited && sorted.exitStatus == 0) << name;
    EXPECT_EQ(sorted.output, asIs.output) << name;
  }
  EXPECT_FALSE(fs::exists(folder() / "Favourites.qorv-fav.part"));

  // Exporting into a folder that does not exist must neither throw nor pass silently; the failure
  // shows up in the log.
  trx_test::LogCapture log;
  library().exportFavourites(folder() / "missing" / "x.qorv-fav", "Qorv", "Trommelux", "Trommelux",
                             std::nullopt);
  EXPECT_TRUE(log.contains("ERROR: Could not open/create file at '"));
}

TEST_F(FavouritesExchangeTest, ExportThenImportIntoAFreshLibraryRestoresTheMarks) {
  markAll();
  const fs::path file = folder() / "All.qorv-fav";
  library().exportFavourites(file, "Qorv", "Trommelux", "Trommelux", std::nullopt);
  library().exportFavourites(folder() / "Junk.qorv-fav", "Qorv", "Trommelux", "Trommelux", 0);
  startAfresh();
  setUpLibrary();
  fill();
  const std::int64_t before = library().readChangeCounter();
  const auto result = import(file);
  EXPECT_EQ(result.error, std::nullopt);
  // Marks 1 to 11 are found although just 2 and 10 hold presets, so marks without presets are
  // reported too. Mark 0 is absent because an export without a filter leaves junk out; that is why
  // Junk is still unmarked until its own file is imported.
  EXPECT_EQ(result.marksFound, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(result.changed, 3);
  EXPECT_EQ(mark(deep), 10);
  EXPECT_EQ(mark(lead), 2);
  EXPECT_EQ(mark(pad), 2);
  EXPECT_EQ(mark(junk), std::nullopt);
  EXPECT_GT(library().readChangeCounter(), before);
  EXPECT_EQ(import(folder() / "Junk.qorv-fav").changed, 1);
  EXPECT_EQ(mark(junk), 0);
  // Again: everything is there already.
  const auto again = import(file);
  EXPECT_EQ(again.unchanged, 3);
  EXPECT_EQ(again.changed, 0);
}

TEST_F(FavouritesExchangeTest, FilterTargetAndPresetsNotFound) {
  markAll();
  const fs::path file = folder() / "All.qorv-fav";
  library().exportFavourites(file, "Qorv", "Trommelux", "Trommelux", std::nullopt);
  // Setting -1 clears a preset's mark, so a mark seen after the import can only come from the
  // import.
  library().replaceTagInRange(deep, -1);
  library().replaceTagInRange(lead, -1);
  library().replaceTagInRange(pad, -1);
  library().renamePreset(pad, "Pad 2");

  trx_test::LogCapture log;
  // The file lists Lead and Pad under mark 2 and Deep under 10. Filter 2 skips Deep, target 5
  // gives Lead mark 5 instead of 2, and Pad, renamed since the export, is counted as not found.
  const auto result = import(file, "Trommelux", 2, 5);
  EXPECT_EQ(result.marksFound, std::vector<int>{2});
  EXPECT_EQ(result.changed, 1);
  EXPECT_EQ(result.notFound, 1);
  EXPECT_EQ(mark(lead), 5);
  EXPECT_EQ(mark(deep), std::nullopt);
  EXPECT_TRUE(log.contains("Error: file '/User/Pad.qvp' not found. Can not apply Favourite 5."));
}

TEST_F(FavouritesExchangeTest, RejectedAndBrokenFilesLeaveTheMarksUntouched) {
  markAll();
  const fs::path file = folder() / "All.qorv-fav";
  library().exportFavourites(file, "Qorv", "Trommelux", "Trommelux", std::nullopt);
  // The file says 2 for Lead while the library now says 7, so even a partly applied import would
  // show.
  library().replaceTagInRange(lead, 7);
  const std::string good = read(file);
  // Swaps the first occurrence of a piece of the good file. A piece that is not there makes
  // replace() throw, so a changed export format cannot turn a broken case into an unbroken one.
  const auto without = [&good](const std::string& piece, const std::string& by) {
    std::string text = good;
    text.replace(text.find(piece), piece.size(), by);
    return text;
  };
  // The closing brace is cut off and a padding member added, so the text stays well-formed JSON.
  // Its size alone is the reason for refusing it.
  const std::string huge = good.substr(0, good.rfind('}')) + ", \"padding\": \"" +
                           std::string(std::size_t(kMaxFavouritesFileBytes), 'x') + "\"}";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {good, "sub product is Trommelux, but expected Other."},
      {without("\"manufacturer\": \"Qorv\"", "\"manufacturer\": 5"), "Error reading favourites"},
      {without("\"name\": \"Lead\"", "\"nome\": \"Lead\""), "Error reading favourites"},
      {good.substr(0, good.size() / 2), "Error reading favourites"},
      {std::string(4 << 20, '['), "Error reading favourites"},
      // Larger than any library's marks: refused before it is read.
      {huge, "Error reading favourites file " + (folder() / "Bad.qorv-fav").string() +
                 " - the file has " + std::to_string(huge.size()) + " bytes; at most " +
                 std::to_string(kMaxFavouritesFileBytes) + " are read"},
  };
  for (const auto& c : cases) {
    write("Bad.qorv-fav", c.text);
    // The first case is an intact file; it is rejected because the import asks for another sub
    // product. The remaining cases use the matching one, so their errors come from the text.
    const bool other = &c == &cases[0];
    // With replace set, a rejected file must not clear the old marks before the error is noticed.
    for (const bool replace : {false, true}) {
      const auto result =
          import(folder() / "Bad.qorv-fav", other ? "Other" : "Trommelux", {}, {}, replace);
      ASSERT_TRUE(result.error.has_value());
      EXPECT_TRUE(result.error->starts_with(c.error)) << result.error->substr(0, 300);
      EXPECT_EQ(result.changed + result.unchanged + result.notFound, 0);
      EXPECT_EQ(mark(deep), 10);
      EXPECT_EQ(mark(lead), 7);
      EXPECT_EQ(mark(junk), 0);
    }
  }
  // A replacing import of a good file takes the marks it does not list away.
  const auto replaced = import(file, "Trommelux", {}, {}, true);
  EXPECT_EQ(replaced.error, std::nullopt);
  EXPECT_EQ(mark(lead), 2);
  EXPECT_EQ(mark(junk), 0);  // junk is no favourite mark

  // Without arguments the call clears the favourite marks and leaves junk alone; mark 0 goes when
  // it is named explicitly.
  handle()->removeTagEverywhere();
  EXPECT_EQ(mark(deep), std::nullopt);
  EXPECT_EQ(mark(junk), 0);
  library().removeTagEverywhere(std::vector<std::int64_t>{0});
  EXPECT_EQ(mark(junk), std::nullopt);
}

}  // namespace

}  // namespace
}  // namespace favourites_exchange_test_cpp
