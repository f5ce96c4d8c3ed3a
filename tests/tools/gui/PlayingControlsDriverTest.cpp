// The standard controls in trommelux-gui run as a program: clicks on an on-screen keyboard reach
// the parameter trace as note and velocity, in the order the engine must see them; a meter on
// the engine's key meter draws beside it without sending anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace playing_controls_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;
using trx_gui_test::fileLines;
using trx_gui_test::fixtureFolder;

class PlayingControls : public trx_gui_test::DriverFolderTest {
 protected:
  PlayingControls() : DriverFolderTest("keys") {}
};

}  // namespace

TEST_F(PlayingControls, TwoClicksTraceNoteOnOffOnInOrder) {
  const fs::path script = mFolder / "keys.script";
  // D (38) then E (40) low on their white keys (velocity 128 - 100 x 127 / 108); the engine then
  // sets the key meter.
  std::ofstream(script) << "click 21 100\nclick 41 100\nset VCC:KMtr 100\ntick 2\npng keys.png\n";
  const fs::path trace = mFolder / "keys.trace";
  const auto result =
      trx_test::runCommand({trx_test::testPath("TRX_GUI_PROGRAM"), "--context", "memory", "--size",
                            "720x120", "--params", (fixtureFolder() / "keyboard.params").string(),
                            "--setup", (fixtureFolder() / "keyboard.txt").string(), "--script",
                            script.string(), "--trace", trace.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(fileLines(trace),
            (std::vector<std::string>{
                "view_setParameter 0 VCC:RNote 38", "view_setParameter 1 VCC:RVel 11",
                "view_setParameter 0 VCC:RNote 38", "view_setParameter 1 VCC:RVel 0",
                "view_setParameter 0 VCC:RNote 40", "view_setParameter 1 VCC:RVel 11"}));
  EXPECT_TRUE(fs::exists(mFolder / "keys.png"));
}

TEST_F(PlayingControls, APanelOfThePlayingControlsEqualsItsGoldenPictures) {
  const fs::path script = mFolder / "panel.script";
  std::ofstream(script) << "tick 30\npng one.png\nscale 2\ntick 6\npng two.png\n";
  const auto result = trx_test::runCommand(
      {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", "memory", "--size", "740x250",
       "--params", (fixtureFolder() / "playing.params").string(), "--setup",
       (fixtureFolder() / "playing.txt").string(), "--script", script.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* png : {"one.png", "two.png"}) {
    SCOPED_TRACE(png);
    const fs::path golden = fixtureFolder() / ".." / "golden" / (std::string("playing-") + png);
    if (std::getenv("TRX_UPDATE_GOLDEN"))
      fs::copy_file(mFolder / png, golden, fs::copy_options::overwrite_existing);
    // Antialiasing may differ by build type in a handful of edge pixels.
    trx_test::expectGolden(mFolder / png, golden, 20);
  }
}

}  // namespace
}  // namespace playing_controls_driver_test_cpp
