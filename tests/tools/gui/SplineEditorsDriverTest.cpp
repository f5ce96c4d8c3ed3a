// The ordered and the free spline editor driven through trommelux-gui as a program, in both
// themes' palettes against committed pictures at scale 1 and 2: their first curves, a point of
// the ordered editor and a knot of the free one selected by a click (the selected segments'
// lines and handles), the free editor's zoom slider and its tool palette.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "GuiDriverTestSupport.h"

namespace spline_editors_driver_test_cpp {
namespace {

class SplineEditorsDriver : public trx_gui_test::DriverFolderTest {
 protected:
  SplineEditorsDriver() : DriverFolderTest("spline-editors") {}
};

TEST_F(SplineEditorsDriver, SelectedPointsAndKnotsDrawAsTheirGoldenPictures) {
  // The free editor's top knot and the ordered editor's second lower point.
  const std::string script =
      "tick\nclick 316 18\ntick\nclick 65 101\ntick\npng spline-editors-1.png\nscale 2\ntick\n"
      "png spline-editors-2.png\n";
  using Case = trx_gui_test::GoldenCase;
  for (const char* theme : {"Dark", "Light"}) {
    for (const Case& c : {Case{"memory", 0, 0}, Case{"agg", 60, 240}}) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result = trx_gui_test::runThemedFixture(mFolder, "spline-editors", c.context,
                                                         "470x150", script, theme);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      std::string golden = "spline-editors-" + std::string(c.context) + "-" + theme;
      for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      trx_gui_test::expectGoldenAtBothScales(mFolder, "spline-editors", golden, c);
    }
  }
}

}  // namespace
}  // namespace spline_editors_driver_test_cpp
