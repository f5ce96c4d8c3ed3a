// The preset selector and the preset saver as a musician sees them, drawn by trommelux-gui in
// both themes' palettes against committed pictures at scale 1 and 2: the selector over the
// product's library with a favourite, a later favourite mark (its colours, no icon), a junk row,
// a selected row and the scroll bar; the saver with an empty name ("none") and a named preset;
// the selector's and the savers' menus open over them; a menu item picked by its place in the
// picture.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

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
    for (const char* name : {"Acid", "Bottom", "Deep", "Fat", "Growl", "Hollow", "Junk Loop", "Low",
                             "Round", "Soft", "Sub", "Wide"})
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
    return trx_gui_test::runThemedOnEngine(mFolder, context, theme, fixture, size, "sel.script",
                                           script);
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

// The selector's menus open over it, drawn where the press opened them: the context menu of a
// row (marks with their icons, the junk filter, the actions) and, in design mode, the edit menu
// with its "Colours" submenu opened by a click on that row of the picture.
TEST_F(PresetSelectorPicture, TheContextAndEditMenusDrawAsTheirGoldenPictures) {
  const std::string start = "waitlibrary\nselector Sel\nfolder \\Local\\Bass\ntick\n";
  const struct {
    const char* picture;
    bool design;
    std::string script;
  } menus[] = {
      {"preset-selector-menu", false,
       start + "click 60 28 context\npng menu-1.png\nkey 27\nscale 2\ntick\n"
               "click 120 56 context\npng menu-2.png\n"},
      // The edit menu's rows from its top (y 0): the name 20, a separator 7, four column rows,
      // "Parameters", "Graphics", then "Colours" at 147 .. 167.
      {"preset-selector-edit-menu", true,
       start + "click 60 28 context\nclick 100 185\npng menu-1.png\nkey 27\nscale 2\ntick\n"
               "click 120 56 context\nclick 160 213\npng menu-2.png\n"},
  };
  // Room beside the selector for the menus (the data folder's setup sets the window's size).
  const std::string room = "CONTROL type='Pane' name='Room' bounds='240 0 200 560' parent='root'\n";
  for (const auto& menu : menus) {
    for (const char* theme : {"Dark", "Light"}) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(menu.picture) + " " + theme + " " + c.context);
        trx_gui_test::writeThemedSetup(mFolder / "data/Scripts/Trommelux.txt", theme,
                                       trx_gui_test::fixtureFolder() / "preset-selector.txt");
        std::ofstream(mFolder / "data/Scripts/Trommelux.txt", std::ios::app) << room;
        std::ofstream(mFolder / "sel.script") << menu.script;
        std::vector<std::string> arguments = {"--context",
                                              c.context,
                                              "--engine",
                                              "--size",
                                              "440x560",
                                              "--script",
                                              (mFolder / "sel.script").string(),
                                              "--root",
                                              (mFolder / "root").string(),
                                              "--data",
                                              (mFolder / "data").string(),
                                              "--log",
                                              (mFolder / "log").string()};
        if (menu.design) arguments.push_back("--design");
        const auto result = trx_gui_test::runDriver(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::string log = trx_test::readFileText(mFolder / "log");
        EXPECT_NE(log.find(menu.design ? "menu 3 1 Column [x]" : "menu 17 Mark as Junk"),
                  std::string::npos)
            << log;
        trx_gui_test::expectGoldenAtBothScales(mFolder, "menu",
                                               goldenName(menu.picture, c.context, theme), c);
      }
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
      const auto result = trx_gui_test::runThemedFixture(mFolder, "preset-saver", c.context,
                                                         "200x60", script, theme);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      trx_gui_test::expectGoldenAtBothScales(mFolder, "saver",
                                             goldenName("preset-saver", c.context, theme), c);
    }
  }
}

// The savers' menus open below the press: a module's ("Copy", "Paste", "Save Oscillator
// Settings", "Show in Explorer"), a tuning saver's with the "Lockable" table's parameter items,
// and the main list's format menu with "Tag this Patch" while the tag pane is hidden and "Close
// Tags" while it shows.
TEST_F(PresetSaverPicture, TheModuleTuningAndFormatMenusDrawAsTheirGoldenPictures) {
  const struct {
    const char* picture;
    std::string script;
    const char* listed;
  } menus[] = {
      {"saver-module-menu", "click 20 16 context\n", "Save Oscillator Settings"},
      {"saver-tuning-menu", "click 140 16 context\n", "Lock"},
      {"saver-tag-menu", "hide TagPane\nclick 270 16 context\n", "Tag this Patch (disabled)"},
      {"saver-close-tags-menu", "click 270 16 context\n", "Close Tags"},
  };
  for (const auto& menu : menus) {
    // The same press at scale 2 lands at twice the pixels.
    std::string again = menu.script;
    for (const auto& [one, two] : {std::pair{"20 16", "40 32"}, std::pair{"140 16", "280 32"},
                                   std::pair{"270 16", "540 32"}})
      if (const std::size_t at = again.find(one); at != std::string::npos)
        again.replace(at, std::strlen(one), two);
    const std::string script =
        menu.script + "png menu-1.png\nkey 27\nscale 2\ntick\n" + again + "png menu-2.png\n";
    for (const char* theme : {"Dark", "Light"}) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(menu.picture) + " " + theme + " " + c.context);
        const auto result = trx_gui_test::runThemedFixture(mFolder, "saver-menus", c.context,
                                                           "480x200", script, theme);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::string log = trx_test::readFileText(mFolder / "log");
        EXPECT_NE(log.find(std::string(" ") + menu.listed + "\n"), std::string::npos) << log;
        trx_gui_test::expectGoldenAtBothScales(mFolder, "menu",
                                               goldenName(menu.picture, c.context, theme), c);
      }
    }
  }
}

// A click on a row of the pictured menu chooses that row's item, for both view managers: the
// module saver's "Copy" row (the second menu then offers "Paste"); a press outside the menu
// closes it with no choice and reaches nothing below it (the main saver's menu does not open);
// Escape closes it with no choice.
TEST_F(PresetSaverPicture, AMenuItemIsPickedByItsPlaceInThePicture) {
  // The module saver's menu opens at the press; its rows are 20 px high from there: "Copy" is
  // 16 .. 36 below a press at y 16. Each press lands elsewhere: the editor's view manager takes
  // a second press at the same place as a double click.
  const std::string script =
      "click 20 16 context\nclick 60 26\n"
      "click 21 17 context\nclick 270 16 context\n"
      "click 22 18 context\nkey 27\n"
      "click 23 19 context\n";
  const struct {
    const char* context;
    std::vector<std::string> more;
  } cases[] = {{"memory", {}}, {"agg", {}}, {"agg", {"--viewman", "agg"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.context) + (c.more.empty() ? "" : " viewman agg"));
    trx_gui_test::writeThemedSetup(mFolder / "setup.txt", "Dark",
                                   trx_gui_test::fixtureFolder() / "saver-menus.txt");
    std::ofstream(mFolder / "pick.script") << script;
    std::vector<std::string> more = c.more;
    more.insert(more.end(), {"--log", (mFolder / "log").string()});
    const auto result = trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        c.context, "480x200", trx_gui_test::fixtureFolder() / "saver-menus.params",
        mFolder / "setup.txt", mFolder / "pick.script", more));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> pastes;
    bool formatMenu = false;
    for (const std::string& line : trx_gui_test::fileLines(mFolder / "log")) {
      if (line.rfind("menu 2 Paste", 0) == 0) pastes.push_back(line);
      formatMenu = formatMenu || line.find("Tag this Patch") != std::string::npos ||
                   line.find("Close Tags") != std::string::npos;
    }
    // Four menus: before the copy, then three with the copy to paste.
    EXPECT_EQ(pastes, (std::vector<std::string>{"menu 2 Paste (disabled)", "menu 2 Paste",
                                                "menu 2 Paste", "menu 2 Paste"}));
    EXPECT_FALSE(formatMenu);
  }
}

}  // namespace
}  // namespace preset_pictures_driver_test_cpp
