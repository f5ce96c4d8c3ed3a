// trommelux-gui on the product's preset library: presets and mark folders dropped on favourite
// folders ("markdrop"), and the actions of the favourite and search folders ("folderaction"),
// as the trace and the library's database show them afterwards. Without a tag list of its own
// the data folder's library has the marks "Favourite 1" and "Junk".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace favourite_folders_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class FavouriteFoldersDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  FavouriteFoldersDriver() : LibraryDriverTest("favourites-driver") {
    for (const char* file : {"Bass/Deep.qvp", "Bass/Sub.qvp", "Pads/Soft.qvp"})
      writePreset(file, "/*@Meta\n\n*/\n#AM=Trommelux\n#cm=main\n");
  }
  trx_test::CommandResult run(const std::string& script) {
    return runOnEngine("marks.script", script, {.trace = "marks.trace"});
  }
  // The library's marks, "name mark" lines by name, read with the SQLite shell.
  std::string marks() {
    fs::path database;
    for (const auto& entry : fs::recursive_directory_iterator(root()))
      if (entry.path().extension() == ".presetsdb") database = entry.path();
    return trx_test::runCommand({"sqlite3", database.string(),
                                 "SELECT p.name || ' ' || m.tagID FROM presets p JOIN tagMap m ON "
                                 "m.presetID = p.presetID WHERE m.tagID < 10000 ORDER BY 1;"})
        .output;
  }
};

TEST_F(FavouriteFoldersDriver, MarksAreDroppedMergedAndRemoved) {
  const std::string fav1 = "'\\Favourites\\Favourite 1'";
  const std::string junk = "'\\Junk'";
  const auto result = run("tick 4\nmarkdrop '" + (local() / "Bass/Deep.qvp").string() + "' " +
                          fav1 + "\nmarkdrop '\\Local\\Pads' " + fav1 + "\nmarkdrop " + fav1 + " " +
                          fav1 + "\nmarkdrop " + fav1 + " " + junk + "\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(marks(), "Deep 0\nSoft 0\n");
  const std::vector<std::string> trace = trx_gui_test::fileLines(mFolder / "marks.trace");
  std::vector<std::string> drops;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(drops), [](const std::string& line) {
    return line.starts_with("dragfeedback") || line.starts_with("drop");
  });
  EXPECT_EQ(drops,
            (std::vector<std::string>{"dragfeedback 16 Mark As Favourite 1", "drop done",
                                      "dragfeedback 16 Mark As Favourite 1", "drop done",
                                      "dragfeedback 0 Not Allowed", "drop refused",
                                      "dragfeedback 16 Merge Favourite 1 With Junk", "drop done"}));

  const auto removed =
      run("tick 4\nfolderaction " + junk + " 'Remove All Favourite 1 Marks'\nfolderaction " + junk +
          " 'Remove All Junk Marks'\nfolderaction '\\Search History' "
          "Clear\nfolderaction '\\Local' Clear\n");
  ASSERT_EQ(removed.exitCode, 0) << removed.output;
  EXPECT_EQ(marks(), "");
  const std::vector<std::string> actions = trx_gui_test::fileLines(mFolder / "marks.trace");
  for (const char* line : {"folderaction Remove All Favourite 1 Marks not offered",
                           "folderaction Remove All Junk Marks done", "folderaction Clear done",
                           "folderaction Clear not offered"})
    EXPECT_NE(std::find(actions.begin(), actions.end(), line), actions.end()) << line;

  const auto nowhere = run("markdrop '\\Local' '\\Favourites\\Nowhere'\n");
  EXPECT_EQ(nowhere.exitCode, 2);
  EXPECT_NE(nowhere.output.find("no folder \\Favourites\\Nowhere"), std::string::npos)
      << nowhere.output;
}

}  // namespace
}  // namespace favourite_folders_driver_test_cpp
