// The folder tree view driven through trommelux-gui as a program over the product's library: a
// three-level tree with folder icons, a count and the scroll bar, opened and chosen by clicks,
// drawn in both themes' palettes against committed pictures at scale 1 and 2.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace preset_tree_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class PresetTreeDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  PresetTreeDriver() : LibraryDriverTest("preset-tree") {
    for (const char* file :
         {"Bass/Deep/Sub/One.qvp", "Bass/Deep/Two.qvp", "Bass/Soft/Three.qvp", "Keys/Four.qvp"})
      writePreset(file, "#AM=Trommelux\n#cm=main\n");
  }
  trx_test::CommandResult run(const std::string& context, const std::string& theme,
                              const std::string& script) {
    // The editor's own setup of the data folder is the themed fixture.
    const fs::path setup = data() / "Scripts/Trommelux.txt";
    trx_gui_test::writeThemedSetup(setup, theme, trx_gui_test::fixtureFolder() / "preset-tree.txt");
    std::ofstream(mFolder / "tree.script") << script;
    return trx_gui_test::runDriver(
        {"--context", context, "--engine", "--size", "240x172", "--setup", setup.string(),
         "--script", (mFolder / "tree.script").string(), "--root", root().string(), "--data",
         data().string(), "--log", (mFolder / "log").string()});
  }
};

TEST_F(PresetTreeDriver, BothThemesDrawAsTheirGoldenPicturesAtScaleOneAndTwo) {
  // Bass opened by its triangle (depth 2: x 4 + 16 .. 4 + 28), Deep below it chosen by its name.
  const std::string script =
      "waitlibrary\n"
      "click 24 28\n"
      "tick\n"
      "click 60 44\n"
      "tick 4\n" +
      trx_gui_test::picturesAtBothScales((mFolder / "tree").string());
  trx_gui_test::expectThemedRunGoldens(
      mFolder, {{"tree", "preset-tree"}}, {"agg", 60, 240},
      [&](const char* context, const char* theme) { return run(context, theme, script); },
      [](const std::string& log) {
        EXPECT_EQ(log.find("Installation Issue"), std::string::npos) << log;
      });
}

}  // namespace
}  // namespace preset_tree_driver_test_cpp
