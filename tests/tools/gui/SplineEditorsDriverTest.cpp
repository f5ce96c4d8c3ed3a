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
  trx_gui_test::expectThemedGoldens(mFolder, "spline-editors", "470x150", script,
                                    [](const std::string&) {});
}

}  // namespace
}  // namespace spline_editors_driver_test_cpp
