// The modulation assigner and a knob's matrix spot driven through trommelux-gui as a program: the
// handle dropped on a knob routes the source through the matrix "MM1", the knob's spot drag
// edits that destination's depth (held in its range, inside one host edit), the knob's "remove
// modulation" item resets the destination; and the active handle with a knob showing its depth,
// drawn in both themes' palettes against committed pictures at scale 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace mod_assigner_driver_test_cpp {
namespace {

namespace {

class ModAssignerDriver : public trx_gui_test::ThemedFixtureTest {
 protected:
  ModAssignerDriver() : ThemedFixtureTest("mod-assigner", "200x120") {}
  // The slider's panel over the knob panel's parameters (the same filter and matrix rows).
  trx_test::CommandResult runSlider(const std::string& script) {
    trx_gui_test::writeThemedSetup(mFolder / "setup.txt", "Dark",
                                   trx_gui_test::fixtureFolder() / "mod-slider.txt");
    std::ofstream(mFolder / "slider.script") << script;
    return trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        "memory", "200x120", trx_gui_test::fixtureFolder() / "mod-assigner.params",
        mFolder / "setup.txt", mFolder / "slider.script",
        {"--log", (mFolder / "log").string(), "--trace", (mFolder / "trace").string()}));
  }
  std::vector<std::string> traceLines() {
    return trx_gui_test::traceLinesOutsideWindow(mFolder / "trace");
  }
};

// What reached the host of MM1's Depth1 (parameter 7): its values and its edits, in order.
std::vector<std::string> depthLines(const std::vector<std::string>& lines) {
  std::vector<std::string> depth;
  for (const std::string& line : lines)
    if (line.rfind("view_setParameter 7 ", 0) == 0 || line == "edit begin 7" ||
        line == "edit end 7")
      depth.push_back(line);
  return depth;
}

// The trace holds the line.
bool traced(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The drop's trace: the first free row is prepared for source 1 and its first destination aimed
// at Cutoff.
void expectDropRoutedSourceOne(const std::vector<std::string>& lines, const std::string& output) {
  EXPECT_TRUE(traced(lines, "view_setParameter 4 MM1:Source 1")) << output;
  EXPECT_TRUE(traced(lines, "view_setParameter 6 MM1:Dest1 1"));
}

// Two spot drags and an undo: 20 px up with Shift (+0.1 per 10 px), then 25 px and 80 px up
// without (+1 per px, past the top of -50 .. 50), and the undo of the last drag as one step.
const std::vector<std::string> kSpotDragDepths = {"edit begin 7",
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
  expectDropRoutedSourceOne(lines, result.output);
  EXPECT_FALSE(traced(lines, "view_setParameter 20 MM2:Source 1"));
  // What the spot drags sent of the depth, in order: each drag inside an edit of its own, the
  // plain one held at the range's top, its undo back to 0.2 in one step.
  const std::vector<std::string> depth = depthLines(lines);
  const auto first = std::find(depth.begin(), depth.end(), "view_setParameter 7 MM1:Depth1 0.1");
  ASSERT_NE(first, depth.end()) << result.output;
  ASSERT_GE(depth.end() - first, long(kSpotDragDepths.size()) + 1);
  EXPECT_EQ(std::vector<std::string>(first - 1, first - 1 + long(kSpotDragDepths.size())),
            kSpotDragDepths);
  // The knob's menu reset the destination: Dest1 back to 0, Depth1 to 0.
  EXPECT_TRUE(traced(lines, "view_setParameter 6 MM1:Dest1 0"));
  EXPECT_TRUE(traced(lines, "view_setParameter 7 MM1:Depth1 0"));
}

TEST_F(ModAssignerDriver, ASliderTakesTheDropAndItsSpotDragIsOneClampedEdit) {
  // The handle dropped on the slider's middle; its spot (160, 100) then dragged as the knob's:
  // 10 px up twice with Shift, then 25 and 80 px up without, and that drag undone.
  const auto result = runSlider(
      "down 60 20\ndrag 100 40\ndrag 160 60\nup 160 60\n"
      "down 160 100 shift\ndrag 160 90\ndrag 160 80\nup 160 80\n"
      "down 160 100\ndrag 160 75\ndrag 160 20\nup 160 20\n"
      "key u alt\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> lines = traceLines();
  expectDropRoutedSourceOne(lines, result.output);
  // The drop starts the row at depth 0; then the drags and the undo as on the knob.
  std::vector<std::string> expected = {"edit begin 7", "view_setParameter 7 MM1:Depth1 0",
                                       "edit end 7"};
  expected.insert(expected.end(), kSpotDragDepths.begin(), kSpotDragDepths.end());
  EXPECT_EQ(depthLines(lines), expected) << result.output;
  // The spot's drags move the depth, never the slider's own value.
  const auto top = std::find(lines.begin(), lines.end(), "view_setParameter 7 MM1:Depth1 50");
  ASSERT_NE(top, lines.end());
  for (auto line = lines.begin(); line != top; ++line)
    EXPECT_NE(line->rfind("view_setParameter 1 ", 0), 0u) << *line;
}

// The press on the spot starts an edit of the depth only: the knob's own parameter (the cutoff,
// 1) gets no edit and no undo record, so undoing the drag writes the depth back and nothing else.
TEST_F(ModAssignerDriver, ASpotDragAndItsUndoLeaveTheKnobsOwnParameterAlone) {
  const auto result = run("memory",
                          "down 60 20\ndrag 50 40\ndrag 44 74\nup 44 74\n"
                          "down 63 55\ndrag 63 45\nup 63 45\n"
                          "key u alt\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> lines = traceLines();
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind("view_setParameter 1 ", 0), 0u) << line;
    EXPECT_NE(line, "edit begin 1");
  }
  // The drop's depth, the drag's one edit (10 px up: +10), its undo.
  const std::vector<std::string> drag = {"edit begin 7", "view_setParameter 7 MM1:Depth1 10",
                                         "edit end 7"};
  const auto dragged = std::search(lines.begin(), lines.end(), drag.begin(), drag.end());
  ASSERT_NE(dragged, lines.end()) << result.output;
  const std::vector<std::string> undone(dragged + long(drag.size()), lines.end());
  EXPECT_EQ(undone, (std::vector<std::string>{"edit begin 7", "view_setParameter 7 MM1:Depth1 0",
                                              "edit end 7"}));
}

TEST_F(ModAssignerDriver, BothThemesDrawAsTheirGoldenPicturesAtScaleOneAndTwo) {
  // LFO 1 routed to the cutoff at a depth of 30 %; the handle clicked (active) and hovered.
  const std::string script =
      "set MM1:Source 1\n"
      "set MM1:Dest1 1\n"
      "set MM1:Depth1 30\n"
      "click 60 20\n"
      "move 60 20\n"
      "tick\n" +
      trx_gui_test::picturesAtBothScales("mod-assigner");
  trx_gui_test::expectThemedGoldens(
      mFolder, "mod-assigner", "200x120", script, [](const std::string& log) {
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        EXPECT_NE(log.find("Knob Cut will now show Depth 1"), std::string::npos) << log;
      });
}

}  // namespace
}  // namespace mod_assigner_driver_test_cpp
