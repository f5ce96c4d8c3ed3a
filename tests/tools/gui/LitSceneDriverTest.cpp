// Scene panes of lit primitives drawn through trommelux-gui as a program: spheres, a domed
// cylinder and boxes with bevel 0 and 1 under one and two lights, with and without occluders,
// against committed pictures at scale 1 and 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace lit_scene_driver_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_gui_test::fixtureFolder;

class LitSceneDriver : public trx_gui_test::DriverFolderTest {
 protected:
  LitSceneDriver() : DriverFolderTest("lit-scene") {}
};

TEST_F(LitSceneDriver, TheScenesEqualTheirGoldenPicturesAtScaleOneAndTwo) {
  const fs::path script = mFolder / "lit-scene.script";
  std::ofstream(script) << "tick\npng lit-scene-1.png\nscale 2\ntick\npng lit-scene-2.png\n";
  const auto result = trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
      "memory", "400x100", fixtureFolder() / "lit-scene.params", fixtureFolder() / "lit-scene.txt",
      script, {"--log", (mFolder / "log").string()}));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Shading runs in floating point: a build's rounding may move a byte of a few pixels.
  trx_gui_test::expectGoldenAtBothScales(mFolder, "lit-scene", "lit-scene-memory",
                                         trx_gui_test::GoldenCase{"memory", 20, 80});
  // Each pane collected its own lights and primitives.
  const std::string log = trx_test::readFileText(mFolder / "log");
  for (const char* line : {"One adds Light Key", "Two adds Light Cool",
                           "Three adds Primitive Float", "Four adds Primitive Tower"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace lit_scene_driver_test_cpp
