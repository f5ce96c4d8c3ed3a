// The spline EQ driven through trommelux-gui as a program: one view at its defaults and one with
// bands raised and lowered, in both themes' palettes, against committed pictures at scale 1 and
// 2; and a handle drag cut off by the closing editor, read from the host-call trace.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace spline_eq_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::fixtureFolder;

// Both views' bands at the view's own 100, 500, 2000 and 10000 Hz (port values note - 33); the
// second's bell 2 moved to 1 kHz, raised by 9 dB with Q 40, its low shelf at -6 dB and bell 3 at
// -4 dB, everything lifted by a global 2 dB.
const char* kSettings =
    "set EQ1:F1 10.3\nset EQ1:F2 38.18\nset EQ1:F3 62.18\nset EQ1:F4 89.9\nset EQ1:Q2 20.1\n"
    "set EQ2:F1 10.3\nset EQ2:F2 50.18\nset EQ2:F3 62.18\nset EQ2:F4 89.9\nset EQ2:Q2 40\n"
    "set EQ2:G1 -6\nset EQ2:G2 9\nset EQ2:G3 -4\nset EQ2:GG 2\n";

class SplineEQDriver : public trx_gui_test::DriverFolderTest {
 protected:
  SplineEQDriver() : DriverFolderTest("spline-eq") {}
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              const std::string& theme = "Dark") {
    return trx_gui_test::runThemedFixture(mFolder, "spline-eq", context, "470x135",
                                          kSettings + script, theme);
  }

  std::vector<std::string> traceLines() {
    return trx_gui_test::traceLinesOutsideWindow(mFolder / "trace");
  }
};

}  // namespace

TEST_F(SplineEQDriver, BothThemesDrawAsTheirGoldenPicturesAtScaleOneAndTwo) {
  const std::string script = "tick\n" + trx_gui_test::picturesAtBothScales("spline-eq");
  // The memory context draws pixel for pixel the same in every build; AGG's shapes may differ
  // by rounding.
  trx_gui_test::expectThemedRunGoldens(
      mFolder, {{"spline-eq", "spline-eq"}}, {"agg", 60, 240},
      [&](const char* context, const char* theme) { return run(context, script, theme); },
      [](const std::string&) {});
}

TEST_F(SplineEQDriver, AHandleDragCutOffByTheClosingEditorSentEveryMoveInsideItsEdits) {
  // The first view's 2 kHz bell (its handle near 147, 67) dragged up and left in two events, then
  // the editor closes: each event sent frequency and gain, and both edits ended.
  const auto result = run("memory",
                          "tick\n"
                          "down 147 67\n"
                          "drag 140 50\n"
                          "drag 130 40\n"
                          "close\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The gain of a pointer row y is (y - 17 - 101) 24 / -101 - 12 (plot from y 17, 101 high).
  std::vector<std::string> calls;
  for (std::string line : traceLines()) {
    if (line.rfind("view_setParameter 2 ", 0) == 0) line = line.substr(0, line.rfind(' '));
    if (line.rfind("view_setParameter ", 0) == 0 || line.rfind("edit ", 0) == 0)
      calls.push_back(line);
  }
  const std::vector<std::string> expected = {"edit begin 2",
                                             "view_setParameter 2 EQ1:F3",
                                             "edit begin 5",
                                             "view_setParameter 5 EQ1:G3 4.16",
                                             "view_setParameter 2 EQ1:F3",
                                             "view_setParameter 5 EQ1:G3 6.53",
                                             "edit end 2",
                                             "edit end 5"};
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace spline_eq_driver_test_cpp
