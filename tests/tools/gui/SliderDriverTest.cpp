// The slider family driven through trommelux-gui as a program: a panel of sliders, a fader box
// and a layer selector drawn by the memory context against committed pictures at scale 1 and 2,
// and pointer events of a script whose changes leave the editor in the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace slider_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::goldenFolder;
using trx_gui_test::pixelAt;

class SliderDriver : public trx_gui_test::DriverFolderTest {
 protected:
  SliderDriver() : DriverFolderTest("slider") {}
  // Runs a script over the panel; the exit code and output.
  trx_test::CommandResult run(const std::string& script) {
    return runFixture("slider-family", "memory", "220x140", "panel.script", script,
                      {"--trace", (mFolder / "panel.trace").string()});
  }
};

}  // namespace

TEST_F(SliderDriver, ThePanelEqualsItsGoldenPicturesAtScaleOneAndTwo) {
  const auto result = run("tick\npng one.png\nscale 2\ntick\npng two.png\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The memory context draws pixel for pixel the same in every build.
  for (const auto& [png, golden] :
       {std::pair{"one.png", "slider-family-1.png"}, std::pair{"two.png", "slider-family-2.png"}}) {
    SCOPED_TRACE(png);
    const auto compare = trx_test::runCommand({"compare", "-metric", "AE", (mFolder / png).string(),
                                               (goldenFolder() / golden).string(), "null:"});
    EXPECT_EQ(compare.output, "0") << "differing pixels; the picture is " << (mFolder / png);
  }
  // What the picture means, at scale 1: the level bar fills the lower three quarters, the pan
  // bar grows left from the middle, step 18 highlights fader 3 (of 16), the bipolar fader 4
  // hangs below its middle, the selector highlights page 2 of four.
  struct Probe {
    int x, y;
    const char* colour;
  };
  const Probe probes[] = {
      {20, 40, "00FF00FF"},   {20, 30, "404040FF"},   // level 0.75 from y 108 up to y 34
      {90, 20, "0000FFFF"},   {110, 20, "404040FF"},  // pan -0.5: x 75..100 of 50..150
      {75, 50, "FF0000FF"},   {65, 90, "00FF00FF"},   // fader 3 full, red; fader 2 lower half
      {85, 78, "00FF00FF"},   {85, 62, "404040FF"},   // fader 4 at -0.5: y 70 down to 84
      {130, 123, "FF0000FF"}, {80, 123, "404040FF"},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(pixelAt(mFolder / "one.png", p.x, p.y), p.colour);
  }
}

TEST_F(SliderDriver, DragsAndClicksLeaveTheEditorAsParameterChanges) {
  // The vertical slider drags relatively: 20 px up over a travel of 100 is +0.1. A click at the
  // top of fader 2 sets it to its maximum; the selector's last quarter sends page 3.
  const auto result =
      run("down 20 80\ndrag 20 60\nup 20 60\n"
          "click 64 41\n"
          "click 180 123\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> trace = trx_gui_test::fileLines(mFolder / "panel.trace");
  auto has = [&](const std::string& line) {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  };
  EXPECT_TRUE(has("view_setParameter 0 Mod:Lvl 0.85")) << ::testing::PrintToString(trace);
  EXPECT_TRUE(has("view_setParameter 4 Mod:F2 1")) << ::testing::PrintToString(trace);
  EXPECT_TRUE(has("view_setParameter 7 Mod:Pg 3")) << ::testing::PrintToString(trace);
}

}  // namespace
}  // namespace slider_driver_test_cpp
