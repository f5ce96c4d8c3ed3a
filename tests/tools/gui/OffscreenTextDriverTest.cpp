// Panes that draw offscreen keep their children's text where the pane is: a label at the top of
// such a pane draws the same text at the window's top and further down, through the offscreen
// view manager and the editor's own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace offscreen_text_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_gui_test::fixtureFolder;

// The light pixels (grey level above one half) of a rectangle of a picture.
long lightPixels(const fs::path& png, int x, int y, int w, int h) {
  const auto counted = trx_test::runCommand({"convert", png.string(), "-crop",
                                             std::to_string(w) + "x" + std::to_string(h) + "+" +
                                                 std::to_string(x) + "+" + std::to_string(y),
                                             "+repage", "-colorspace", "Gray", "-threshold", "50%",
                                             "-format", "%[fx:round(mean*w*h)]", "info:"});
  EXPECT_EQ(counted.exitCode, 0) << counted.output;
  return std::stol(counted.output);
}

class OffscreenTextDriver : public trx_gui_test::DriverFolderTest {
 protected:
  OffscreenTextDriver() : DriverFolderTest("offscreen-text") {}
};

TEST_F(OffscreenTextDriver, ALabelDrawsTheSameTextWhereverItsOffscreenPaneSits) {
  std::ofstream(mFolder / "text.script") << "tick\npng text.png\n";
  // The panes' corners: at the window's top, then 10, 40 and 80 units down.
  const int corners[4][2] = {{10, 0}, {220, 10}, {430, 40}, {640, 80}};
  for (const char* viewMan : {"offscreen", "agg"}) {
    SCOPED_TRACE(viewMan);
    const auto result = trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        "agg", "860x130", fixtureFolder() / "params.txt", fixtureFolder() / "offscreen-text.txt",
        mFolder / "text.script", {"--viewman", viewMan, "--log", (mFolder / "log").string()}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::vector<long> counts;
    for (const auto& corner : corners)
      counts.push_back(lightPixels(mFolder / "text.png", corner[0], corner[1], 200, 40));
    // The text's pixels: a few hundred at the top, and as many (antialiasing may differ by a
    // few) at every other place.
    ASSERT_GT(counts[0], 300);
    for (std::size_t i = 1; i < counts.size(); ++i)
      EXPECT_LE(std::labs(counts[i] - counts[0]), 10)
          << "pane at y " << corners[i][1] << ": " << counts[i] << " light pixels, " << counts[0]
          << " at the top";
  }
}

}  // namespace
}  // namespace offscreen_text_driver_test_cpp
