// The modulation assigner and a knob's matrix spot driven through trommelux-gui as a program: the
// handle dropped on a knob routes the source through the matrix "MM1", the knob's spot drag
// edits that destination's depth (held in its range, inside one host edit), the knob's "remove
// modulation" item resets the destination; and the active handle with a knob showing its depth,
// drawn in both themes' palettes against committed pictures at scale 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace mod_assigner_driver_test_cpp {
namespace {

namespace {

class ModAssignerDriver : public trx_gui_test::DriverFolderTest {
 protected:
  ModAssignerDriver() : DriverFolderTest("mod-assigner") {}
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              const std::string& theme = "Dark") {
    return trx_gui_test::runThemedFixture(mFolder, "mod-assigner", context, "200x120", script,
                                          theme);
  }
  std::vector<std::string> traceLines() {
    return trx_gui_test::traceLinesOutsideWindow(mFolder / "trace");
  }
};

// Parameter indices of the fixture: Cut 1; MM1 Source 4, Via 5, Dest1 6, Depth1 7.
constexpr const char* kDropAndDrag =
    // The handle's middle (60, 20) dragged onto the cutoff knob and let go.
    "down 60 20\n"
    "drag 50 40\n"
    "drag 44 74\n"
    "up 44 74\n"
    // The knob's spot (63.2, 54.8) dragged 10 px up twice with Shift (+0.1 each) ...
    "down 63 55 shift\n"
    "drag 63 45\n"
    "drag 63 35\n"
    "up 63 35\n"
    // ... then 55 px up without: +55 on a depth of -50 .. 50; undone as one step.
    "down 63 55\n"
    "drag 63 30\n"
    "drag 63 0\n"
    "up 63 0\n"
    "key u alt\n";

}  // namespace

TEST_F(ModAssignerDriver, ADropRoutesTheSourceAndTheSpotDragSendsTheDepthInOneEdit) {
  const auto result = run("memory", std::string(kDropAndDrag) +
                                        "menu 'remove modulation/1 (MM1:1)'\n"
                                        "click 44 74 context\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> lines = traceLines();
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The first free row is prepared for source 1 and its first destination aimed at Cutoff.
  EXPECT_TRUE(has("view_setParameter 4 MM1:Source 1")) << result.output;
  EXPECT_TRUE(has("view_setParameter 6 MM1:Dest1 1"));
  EXPECT_FALSE(has("view_setParameter 20 MM2:Source 1"));
  // What the spot drags sent of the depth, in order: each drag inside an edit of its own, the
  // plain one held at the range's top, its undo back to 0.2 in one step.
  std::vector<std::string> depth;
  for (const std::string& line : lines)
    if (line.rfind("view_setParameter 7 ", 0) == 0 || line == "edit begin 7" ||
        line == "edit end 7")
      depth.push_back(line);
  const auto first = std::find(depth.begin(), depth.end(), "view_setParameter 7 MM1:Depth1 0.1");
  ASSERT_NE(first, depth.end()) << result.output;
  const std::vector<std::string> expected = {"edit begin 7",
                                             "view_setParameter 7 MM1:Depth1 0.1",
                                             "view_setParameter 7 MM1:Depth1 0.2",
                                             "edit end 7",
                                             "edit begin 7",
                                             "view_setParameter 7 MM1:Depth1 25.2",
                                             "view_setParameter 7 MM1:Depth1 50",
                                             "edit end 7",
                                             "edit begin 7",
                                             "view_setParameter 7 MM1:Depth1 0.2",
                                             "edit end 7"};
  ASSERT_GE(depth.end() - first, long(expected.size()) + 1);
  EXPECT_EQ(std::vector<std::string>(first - 1, first - 1 + long(expected.size())), expected);
  // The knob's menu reset the destination: Dest1 back to 0, Depth1 to 0.
  EXPECT_TRUE(has("view_setParameter 6 MM1:Dest1 0"));
  EXPECT_TRUE(has("view_setParameter 7 MM1:Depth1 0"));
}

TEST_F(ModAssignerDriver, BothThemesDrawAsTheirGoldenPicturesAtScaleOneAndTwo) {
  // LFO 1 routed to the cutoff at a depth of 30 %; the handle clicked (active) and hovered.
  const std::string script =
      "set MM1:Source 1\n"
      "set MM1:Dest1 1\n"
      "set MM1:Depth1 30\n"
      "click 60 20\n"
      "move 60 20\n"
      "tick\n"
      "png mod-assigner-1.png\n"
      "scale 2\n"
      "tick\n"
      "png mod-assigner-2.png\n";
  trx_gui_test::expectThemedGoldens(
      mFolder, "mod-assigner", "200x120", script, [](const std::string& log) {
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        EXPECT_NE(log.find("Knob Cut will now show Depth 1"), std::string::npos) << log;
      });
}

}  // namespace
}  // namespace mod_assigner_driver_test_cpp
