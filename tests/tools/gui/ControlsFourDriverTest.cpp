// The radius dial, the RGB encoder, the recording knob and a preferences page of two groups
// driven through trommelux-gui as a program: drawn against committed pictures at scale 1 and 2,
// and a size chosen on the page asking the window for its new size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace controls_four_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;
using trx_gui_test::fixtureFolder;
using trx_test::readFileText;

class ControlsFourDriver : public trx_gui_test::DriverFolderTest {
 protected:
  ControlsFourDriver() : DriverFolderTest("controls-four") {
    fs::copy_file(fixtureFolder() / "controls-four.script", mFolder / "controls-four.script",
                  fs::copy_options::overwrite_existing);
  }
  trx_test::CommandResult run(const std::string& context, const fs::path& script,
                              std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"--trace", (mFolder / "trace").string()});
    return trx_gui_test::runDriver(
        trx_gui_test::fixtureArguments(context, "420x220", fixtureFolder() / "controls-four.params",
                                       fixtureFolder() / "controls-four.txt", script, more));
  }
};

}  // namespace

TEST_F(ControlsFourDriver, ThePanelEqualsItsGoldenPicturesAtScaleOneAndTwo) {
  // The memory context draws pixel for pixel the same in every build (boxes, no text); AGG's
  // shapes and text may differ by rounding: at most 100 pixels of the 420 x 220 picture and 400
  // of the 840 x 440 one.
  for (const trx_gui_test::GoldenCase& c :
       {trx_gui_test::GoldenCase{"memory", 0, 0}, trx_gui_test::GoldenCase{"agg", 100, 400}}) {
    SCOPED_TRACE(c.context);
    const auto result = run(c.context, mFolder / "controls-four.script");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    trx_gui_test::expectGoldenAtBothScales(mFolder, "controls-four",
                                           "controls-four-" + std::string(c.context), c);
    // The scale asked the window for twice the editor's size.
    EXPECT_NE(readFileText(mFolder / "trace").find("window 840x440\n"), std::string::npos);
  }
}

TEST_F(ControlsFourDriver, ASizeChosenOnThePageResizesTheWindowAndIsStored) {
  // The value cells of the page at (90, 10): "Graphics Gamma" and "Size", the first group's rows.
  const fs::path script = mFolder / "choose.script";
  std::ofstream(script) << "pref AllViews DefaultUISize 100%\n"
                           "pref AllViews 'Graphics Gamma' neutral\n"
                           "show Prefs\n"
                           "tick\n"
                           "menu dark\n"
                           "click 260 36\n"
                           "menu 120%\n"
                           "click 260 52\n";
  const auto result = run("memory", script, {"--log", (mFolder / "log").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string trace = readFileText(mFolder / "trace");
  EXPECT_NE(trace.find("window 504x264\n"), std::string::npos) << trace;
  const std::string log = readFileText(mFolder / "log");
  EXPECT_NE(log.find("graphics Gamma dark"), std::string::npos) << log;
  EXPECT_NE(log.find("menu chosen 6 120%"), std::string::npos) << log;
}

}  // namespace
}  // namespace controls_four_driver_test_cpp
