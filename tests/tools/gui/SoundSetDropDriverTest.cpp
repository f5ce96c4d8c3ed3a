// trommelux-gui on the product's library: a sound set (a zip made by python3 zipfile) dragged
// onto the editor and dropped is installed, the library holds its presets and is ready again
// (sqlite3); one for another product is refused with the drop description saying so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace sound_set_drop_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class SoundSetDropDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  SoundSetDropDriver() : LibraryDriverTest("soundset-drop") {}
  // The product's data folder below the root, where a sound set is installed.
  fs::path installed() const { return root() / "plugins/Trommelux.data"; }
  // A sound set of the product ("Trommelux") or another, with a preset and a module preset.
  fs::path soundSet(const std::string& title, const std::string& product) {
    const fs::path archive = mFolder / (title + ".qorv-soundset");
    const auto result = trx_test::runPython(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('config.json', '{\"type\": \"qorv-soundset\", \"main_product\": \"%s\", "
        "\"title\": \"%s\", \"sub_product\": [\"%s\"]}' % (sys.argv[3], sys.argv[2], "
        "sys.argv[3]))\n"
        "    z.writestr('Presets/%s/%s/Pad.qvp' % (sys.argv[3], sys.argv[2]),\n"
        "               '/*@Meta\\n\\n*/\\n#AM=Trommelux\\n#cm=main\\n')\n"
        "    z.writestr('Modules/Filters/Ladder.qvp', 'module preset')\n",
        {archive.string(), title, product});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return archive;
  }
  trx_test::CommandResult run(const std::string& script) {
    return runOnEngine("drop.script", script, {.trace = "drop.trace"});
  }
  std::string sql(const std::string& statement) {
    return trx_test::runCommand(
               {"sqlite3", (installed() / "PresetDatabase/Trommelux_Presets.presetsdb").string(),
                statement})
        .output;
  }
  std::vector<std::string> dropLines() {
    std::vector<std::string> lines;
    for (const std::string& line : trx_gui_test::fileLines(mFolder / "drop.trace"))
      if (line.starts_with("drag") || line.starts_with("drop") || line.starts_with("jobs"))
        lines.push_back(line);
    return lines;
  }
};

TEST_F(SoundSetDropDriver, ADroppedSoundSetIsInstalledIntoTheLibrary) {
  soundSet("Strings", "Trommelux");
  soundSet("Alien", "Other");
  const auto result =
      run("waitjobs\n"  // the library's first scan
          "dragfiles 10 10 Alien.qorv-soundset 7\ndrop 10 10\n"
          "dragfiles 10 10 Strings.qorv-soundset 7\ndrop 10 10\nwaitjobs\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(dropLines(), (std::vector<std::string>{
                             "jobs done", "dragfeedback 0 'Alien' not compatible", "drop refused",
                             "dragfeedback 2 install 'Strings'", "drop taken", "jobs done"}));
  EXPECT_TRUE(fs::exists(installed() / "UserPresets/Trommelux/Strings/Pad.qvp"));
  EXPECT_TRUE(fs::exists(installed() / "Modules/Filters/Ladder.qvp"));
  EXPECT_FALSE(fs::exists(installed() / "UserPresets/Other"));
  EXPECT_EQ(sql("SELECT scan FROM globals;"), "0\n");
  EXPECT_EQ(sql("SELECT name FROM presets WHERE name='Pad';"), "Pad\n");
}

}  // namespace
}  // namespace sound_set_drop_driver_test_cpp
