// The fader box: which fader a step highlights, the cells a press, drag and release set, the
// bars it draws (the highlighted one at zero, a bipolar one from the middle) and its direction
// line.
#include <gtest/gtest.h>

#include "AM_View_FaderBox.h"
#include "SliderFamilyTestSupport.h"

namespace fader_box_test_cpp {
namespace {

using slider_test::Bench;

namespace {

// A box of 16 faders over 0..1 at (0, 0, 161, 103) bound to parameters "F1".."F16" and a step
// meter "Stp"; inner area (1, 1, 159, 101), cells 9.9375 wide from x 1.5, 8.9375 of them filled.
struct Box {
  Bench bench;
  std::int32_t step = 0, first = 0;
  AM_View_FaderBox* box = nullptr;

  explicit Box(float minimum = 0.0f, float maximum = 1.0f) {
    step = bench.add("Stp", k_meter, -100, 100, 0);
    first = bench.add("F1", k_float, minimum, maximum, 0);
    for (int i = 2; i <= 16; ++i)
      bench.add(("F" + std::to_string(i)).c_str(), k_float, minimum, maximum, 0);
    bench.start();
    box = bench.place<AM_View_FaderBox>("FaderBox16", "Box", {0, 0, 161, 103});
    bench.bind(box, 0, step);
    for (int i = 0; i < 16; ++i) bench.bind(box, i + 1, first + i);
  }
  float parameter(int fader) { return bench.provider.value(first + fader); }
  // The centre of cell i along the row.
  static float cellCentre(int i) { return 1.5f + float(i) * 9.9375f + 4.0f; }
};

}  // namespace

TEST(FaderBox, TheStepParameterPicksTheHighlightedFaderAndNegativeStepsNone) {
  Box b;
  struct Case {
    float step;
    int hilite;
  };
  const Case cases[] = {{3.7f, 3},   {17.0f, 1},  {16.0f, 0}, {-1.0f, -1},
                        {-5.0f, -1}, {15.9f, 15}, {-0.5f, 0}, {1e30f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    b.bench.provider.value(b.step) = c.step;
    b.bench.viewMan->onTimer();
    EXPECT_EQ(b.box->hiliteStep(), c.hilite);
  }
}

TEST(FaderBox, PressDragAndReleaseSetTheFaderUnderThePointerButNotInTheGaps) {
  Box b;
  // The press in fader 2 at three quarters of the inner height sets it to 0.75 (y from 1 to 102).
  const float quarter = 1.0f + 101.0f * 0.25f;
  ASSERT_TRUE(b.bench.press(Box::cellCentre(2), quarter));
  EXPECT_FLOAT_EQ(b.parameter(2), 0.75f);
  // A drag above the box holds the maximum; the release over fader 5 sets that one too.
  b.bench.drag(Box::cellCentre(2), -40.0f);
  EXPECT_FLOAT_EQ(b.parameter(2), 1.0f);
  b.bench.release(Box::cellCentre(5), 102.0f);
  EXPECT_FLOAT_EQ(b.parameter(5), 0.0f);
  b.bench.engineSets(b.first + 5, 0.5f);
  b.bench.click(Box::cellCentre(5), 1.0f);
  EXPECT_FLOAT_EQ(b.parameter(5), 1.0f);
  // The one-pixel gap after cell 3 (x 40.80 .. 41.24) and the inset ring belong to no fader.
  for (float x : {41.0f, 0.5f, 160.5f}) {
    SCOPED_TRACE(x);
    const auto sent = b.bench.viewInterface.sent.size();
    b.bench.click(x, 20.0f);
    EXPECT_EQ(b.bench.viewInterface.sent.size(), sent);
    EXPECT_EQ(b.box->faderAt({x, 20.0f}), -1);
  }
  // A context click is not the box's.
  EXPECT_FALSE(b.box->mouseDown({Box::cellCentre(7), 50.0f}, 2));
  EXPECT_FLOAT_EQ(b.parameter(7), 0.0f);
}

TEST(FaderBox, TheHighlightedFaderAtZeroShowsAOnePixelBarInTheHighlightColour) {
  Box b;
  b.box->setColour(b.bench.colour("black"), 0);
  b.box->setColour(nullptr, 1);
  b.box->setColour(b.bench.colour("green"), 2);
  b.box->setColour(b.bench.colour("red"), 3);
  b.bench.engineSets(b.first + 1, 0.5f);
  b.bench.provider.value(b.step) = 4.0f;
  b.bench.viewMan->onTimer();
  b.bench.draw();
  const std::uint32_t red = b.bench.colourPixel("red"), green = b.bench.colourPixel("green");
  // Fader 4 (bar area x 42.25 .. 49.19, y 2 .. 101): only the bottom row, in red.
  EXPECT_EQ(b.bench.pixel(45, 100), red);
  EXPECT_NE(b.bench.pixel(45, 99), red);
  // Fader 3 at zero shows nothing; fader 1 at 0.5 fills the lower half in green.
  EXPECT_NE(b.bench.pixel(35, 100), green);
  EXPECT_EQ(b.bench.pixel(15, 60), green);
  EXPECT_NE(b.bench.pixel(15, 45), green);
}

TEST(FaderBox, ABipolarFaderDrawsFromTheMiddleBothWays) {
  Box b(-1.0f, 1.0f);
  b.box->setColour(b.bench.colour("black"), 0);
  b.box->setColour(nullptr, 1);
  b.box->setColour(b.bench.colour("green"), 2);
  b.bench.engineSets(b.first + 0, 0.5f);
  b.bench.engineSets(b.first + 1, -0.5f);
  b.bench.engineSets(b.first + 2, 0.0f);
  b.bench.draw();
  const std::uint32_t green = b.bench.colourPixel("green");
  // Bar area y 2 .. 101, zero line 51.5; a quarter of 99 is 24.75.
  struct Probe {
    int x, y;
    bool filled;
  };
  const Probe probes[] = {{5, 40, true},   {5, 60, false},  {5, 25, false},   // +0.5 grows up
                          {15, 60, true},  {15, 40, false}, {15, 78, false},  // -0.5 down
                          {25, 45, false}, {25, 58, false}};                  // 0: nothing
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(b.bench.pixel(p.x, p.y) == green, p.filled);
  }
}

TEST(FaderBox, HorizontalFadersAreStackedAndTheDirectionIsWrittenAndRead) {
  Box b;
  std::string lines;
  b.box->writeSetupLines(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='Box' name='direction' id='0' value='vertical'"),
            std::string::npos);
  b.box->setProperty("direction", 0, "horizontal");
  ASSERT_FALSE(b.box->isVertical());
  lines.clear();
  b.box->writeSetupLines(&lines);
  EXPECT_NE(lines.find("name='direction' id='0' value='horizontal'"), std::string::npos);
  // Rows of 101 / 16 = 6.3125 from y 1.5; the press at a quarter of the width sets fader 3.
  const float y = 1.5f + 3.0f * 6.3125f + 2.0f;
  b.bench.click(1.0f + 159.0f * 0.25f, y);
  EXPECT_FLOAT_EQ(b.parameter(3), 0.25f);
  EXPECT_EQ(b.box->faderAt({80.0f, 1.5f + 6.3125f - 0.5f}), -1);  // the gap after row 0
  b.box->setProperty("direction", 0, "vertical");
  EXPECT_TRUE(b.box->isVertical());
}

}  // namespace
}  // namespace fader_box_test_cpp
