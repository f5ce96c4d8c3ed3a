// The preset selector and the preset saver as a musician sees them, drawn by trommelux-gui in
// both themes' palettes against committed pictures at scale 1 and 2: the selector over the
// product's library with a favourite, a later favourite mark (its colours, no icon), a junk row,
// a selected row and the scroll bar; the saver with an empty name ("none") and a named preset.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace preset_pictures_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

std::string goldenName(const std::string& picture, const std::string& context,
                       const std::string& theme) {
  std::string name = picture + "-" + context + "-" + theme;
  for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

// The script's pictures at scale 1 and 2, "<stem>-1.png" and "<stem>-2.png" in folder.
std::string picturesAtBothScales(const fs::path& folder, const std::string& stem) {
  return "png " + (folder / (stem + "-1.png")).string() + "\nscale 2\ntick\npng " +
         (folder / (stem + "-2.png")).string() + "\n";
}

using Case = trx_gui_test::GoldenCase;
const Case kCases[] = {{"memory", 0, 0}, {"agg", 60, 240}};

class PresetSelectorPicture : public trx_gui_test::DriverFolderTest {
 protected:
  PresetSelectorPicture() : DriverFolderTest("selector-picture") {
    fs::create_directories(mFolder / "data/Scripts");
    // Junk and fifteen favourite marks: more marks than the selector has icons. The tag list is
    // compiled only beside the product's NKS map.
    std::ofstream(mFolder / "data/Scripts/Trommelux_Presets.tags") << "Favourites: 16\n";
    fs::copy_file(fs::path(trx_test::testPath("TRX_DATA_FOLDER")) / "Scripts/Trommelux.nksmap",
                  mFolder / "data/Scripts/Trommelux.nksmap");
    fs::create_directories(local() / "Bass");
    // Twelve presets: two more than the ten rows that fit.
    for (const char* name : {"Acid", "Bottom", "Deep", "Fat", "Growl", "Hollow", "Junk Loop",
                             "Low", "Round", "Soft", "Sub", "Wide"})
      std::ofstream(local() / "Bass" / (std::string(name) + ".qvp"), std::ios::binary)
          << "#AM=Trommelux\n#cm=main\n";
  }
  fs::path local() const { return mFolder / "root/plugins/Trommelux.data/Presets/Trommelux"; }
  fs::path database() const {
    for (const auto& entry : fs::recursive_directory_iterator(mFolder / "root"))
      if (entry.path().extension() == ".presetsdb") return entry.path();
    return {};
  }
  trx_test::CommandResult run(const std::string& context, const std::string& theme,
                              const std::string& script,
                              const std::string& fixture = "preset-selector",
                              const std::string& size = "240x172") {
    // The data folder's own setup is the themed fixture; given again with --setup it would
    // load a second selector, without the list, over the first.
    trx_gui_test::writeThemedSetup(mFolder / "data/Scripts/Trommelux.txt", theme,
                                   trx_gui_test::fixtureFolder() / (fixture + ".txt"));
    std::ofstream(mFolder / "sel.script") << script;
    return trx_gui_test::runDriver(
        {"--context", context, "--engine", "--size", size, "--script", (mFolder / "sel.script").string(), "--root", (mFolder / "root").string(),
         "--data", (mFolder / "data").string(), "--log", (mFolder / "log").string()});
  }
};

TEST_F(PresetSelectorPicture, MarkedJunkAndSelectedRowsDrawAsTheirGoldenPictures) {
  // The marks are stored as the library keeps them once a first run has built it:
  // Acid favourite 1, Deep favourite 12 (beyond the icons), Junk Loop junk.
  // Junk is shown from the selector's menu, opened over the empty folder above Bass; the choice
  // is kept with the preferences for the later runs.
  const auto built = run("memory", "Dark",
                         "waitlibrary\nselector Sel\nfolder \\Local\ntick\nmenu 'Show Junk'\n"
                         "click 60 100 context\n");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  const std::string chosen = trx_test::readFileText(mFolder / "log");
  ASSERT_NE(chosen.find(" Show Junk\n", chosen.find("menu chosen ")), std::string::npos) << chosen;
  ASSERT_FALSE(database().empty());
  const auto marked = trx_test::runCommand(
      {"sqlite3", database().string(),
       "INSERT INTO tagMap SELECT presetID, 1 FROM presets WHERE name='Acid';"
       "INSERT INTO tagMap SELECT presetID, 12 FROM presets WHERE name='Deep';"
       "INSERT INTO tagMap SELECT presetID, 0 FROM presets WHERE name='Junk Loop';"});
  ASSERT_EQ(marked.exitCode, 0) << marked.output;

  // Bottom (row 1) chosen by a click.
  const std::string script =
      "waitlibrary\nselector Sel\nfolder \\Local\\Bass\ntick\nclick 60 28\ntick 4\n" +
      picturesAtBothScales(mFolder, "sel");
  for (const char* theme : {"Dark", "Light"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result = run(c.context, theme, script);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      const std::string log = trx_test::readFileText(mFolder / "log");
      EXPECT_EQ(log.find("Installation Issue"), std::string::npos) << log;
      trx_gui_test::expectGoldenAtBothScales(mFolder, "sel",
                                             goldenName("preset-selector", c.context, theme), c);
    }
  }
}

// The browser frame over the same library: the folder tree and the preset list side by side in
// their columns, "DIRECTORY" on, the selected folder's path and the indicator's "ready".
TEST_F(PresetSelectorPicture, TheBrowserFrameDrawsAsItsGoldenPictures) {
  const std::string script =
      "waitlibrary\nselector _PresetSelectorView\nfolder \\Local\\Bass\ntick 2\n" +
      picturesAtBothScales(mFolder, "frame");
  for (const char* theme : {"Dark", "Light"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result = run(c.context, theme, script, "preset-frame", "320x200");
      ASSERT_EQ(result.exitCode, 0) << result.output;
      trx_gui_test::expectGoldenAtBothScales(mFolder, "frame",
                                             goldenName("preset-frame", c.context, theme), c);
    }
  }
}

class PresetSaverPicture : public trx_gui_test::DriverFolderTest {
 protected:
  PresetSaverPicture() : DriverFolderTest("saver-picture") {}
};

TEST_F(PresetSaverPicture, EmptyAndNamedSaversDrawAsTheirGoldenPictures) {
  // "Warm Pad" and its NUL for the second saver; the first keeps its empty name.
  const std::string script =
      "chunk Lfo:MPreset 5761726d2050616400\ntick\n" + picturesAtBothScales(mFolder, "saver");
  for (const char* theme : {"Dark", "Light"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result =
          trx_gui_test::runThemedFixture(mFolder, "preset-saver", c.context, "200x60", script, theme);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      trx_gui_test::expectGoldenAtBothScales(mFolder, "saver",
                                             goldenName("preset-saver", c.context, theme), c);
    }
  }
}

}  // namespace
}  // namespace preset_pictures_driver_test_cpp
