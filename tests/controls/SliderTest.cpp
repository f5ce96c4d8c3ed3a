// The slider: how a press and a drag map to values (relative on the handle, jumps beside it,
// hundredths on long travels), its relative step, iterative clicking, return to zero, attached
// panes, snapping to the points of a Snapping block from outside, menus, drawing and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AM_ShapeClasses.h"
#include "AM_View_Slider.h"
#include "LogCapture.h"
#include "SliderFamilyTestSupport.h"

namespace slider_test_cpp {
namespace {

using slider_test::Bench;

namespace {

constexpr std::uint32_t kAlt = 8, kContext = 2, kControl = 4, kShift = 1;
constexpr const char* kJumpLog = "click ain't in handle, we set a straight value";

// A Snapping block: records of (position, name) and a count.
std::vector<char> snapBlock(const std::vector<std::pair<float, std::string>>& points,
                            std::uint64_t count) {
  std::vector<char> block(SliderSnapPoints::kBlockSize, 0);
  for (std::size_t i = 0; i < points.size() && i < 16; ++i) {
    std::memcpy(block.data() + i * 24, &points[i].first, 4);
    std::memcpy(block.data() + i * 24 + 4, points[i].second.data(),
                std::min<std::size_t>(points[i].second.size(), 20));
  }
  std::memcpy(block.data() + 384, &count, 8);
  return block;
}

// A slider over a parameter, with an optional square handle graphic.
struct OneSlider {
  Bench bench;
  std::int32_t parameter = 0, snapping = -1, feedback = -1;
  AM_View_Slider* slider = nullptr;

  OneSlider(std::uint32_t type, float minimum, float maximum, float value, const AM_Rect& bounds,
            bool vertical, bool handle) {
    parameter = bench.add("Val", type, minimum, maximum, value);
    snapping = bench.provider.addParameter(bench.module, "Snap", "Snap", k_chunk, 0, 392, 0);
    feedback = bench.add("Fbk", k_meter, minimum, maximum, 0);
    bench.start();
    if (handle) {
      auto* square = new AM_RoundRect(bench.viewMan.get(), 0);
      square->setName("Square");
      square->setWidth(20);
      square->setHeight(20);
      bench.viewMan->addGraphic(square);
    }
    slider = bench.place<AM_View_Slider>("Slider", "S", bounds);
    slider->setProperty("direction", 0, vertical ? "vertical" : "horizontal");
    if (handle) slider->setGraphic(bench.viewMan->findGraphic("Square"), 2);
    bench.bind(slider, 0, parameter);
  }
  float value() { return bench.provider.value(parameter); }
};

}  // namespace

TEST(Slider, PressesDragRelativelyOnTheHandleAndJumpBesideIt) {
  struct Case {
    const char* what;
    float minimum, maximum, start;
    bool vertical;
    AM_Point press, dragTo;
    float afterPress, afterDrag;
    bool logged;
  };
  // Horizontal sliders are 200 x 20 with a 20-pixel handle (travel 180), vertical ones 20 x 200.
  const Case cases[] = {
      // Beside the handle (x 90..110) over 0..100: the value under the pointer, whole.
      {"horizontal 0..100 beside", 0, 100, 50, false, {20, 10}, {29, 10}, 6, 11, true},
      // On the handle: relative, 100 / 180 px gives 0.2 per pixel.
      {"horizontal 0..100 on handle", 0, 100, 50, false, {100, 10}, {140, 10}, 50, 58, false},
      // Over 0..3 beside the handle: the inner track's value, without the log line; the
      // parameter gets it as every value is sent, in hundredths.
      {"horizontal 0..3 beside", 0, 3, 1.5f, false, {20, 10}, {20, 10}, 0.1517f, 0.15f, false},
      // Vertical: relative wherever pressed (20 px up is +4).
      {"vertical 0..100", 0, 100, 50, true, {10, 20}, {10, 0}, 50, 54, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneSlider s(k_float, c.minimum, c.maximum, c.start,
                c.vertical ? AM_Rect{0, 0, 20, 200} : AM_Rect{0, 0, 200, 20}, c.vertical, true);
    trx_test::LogCapture log;
    s.bench.press(c.press.x, c.press.y);
    EXPECT_NEAR(s.slider->value(), c.afterPress, 1e-3);
    s.bench.drag(c.dragTo.x, c.dragTo.y);
    EXPECT_NEAR(s.value(), c.afterDrag, 1e-3);
    s.bench.release(c.dragTo.x, c.dragTo.y);
    EXPECT_EQ(log.contains(kJumpLog), c.logged);
  }
}

TEST(Slider, LongTravelsSetTheValueUnderThePointerInHundredths) {
  // 103 pixels over 0..1: the press does not jump, every drag event sets 1 - y / 103.
  OneSlider s(k_float, 0, 1, 0.25f, {0, 0, 24, 103}, true, false);
  s.bench.press(12, 50);
  EXPECT_FLOAT_EQ(s.slider->value(), 0.25f);
  for (float y : {30.0f, 80.0f, 2.0f}) {
    SCOPED_TRACE(y);
    s.bench.drag(12, y);
    EXPECT_NEAR(s.value(), std::floor((1.0f - y / 103.0f) * 100.0f + 0.5f) * 0.01f, 1e-6);
  }
  s.bench.release(12, 2);
}

TEST(Slider, IntegerParametersTakeTheValueUnderThePointer) {
  // 0..4 vertical over 200 pixels: five bands of 40, the top one 4.
  OneSlider s(k_int, 0, 4, 0, {0, 0, 20, 200}, true, false);
  const std::pair<float, float> cases[] = {{5, 4}, {45, 3}, {199, 0}, {-30, 4}, {260, 0}};
  for (const auto& [y, expected] : cases) {
    SCOPED_TRACE(y);
    s.bench.click(10, std::clamp(y, 0.0f, 199.0f));
    if (y < 0 || y > 199) {
      s.bench.press(10, 100);
      s.bench.drag(10, y);
      s.bench.release(10, y);
    }
    EXPECT_EQ(s.value(), expected);
  }
}

TEST(Slider, TheRelativeStepFollowsTheRangeOverTheTravel) {
  struct Case {
    float maximum, travel, step;
  };
  // Travel 100 without a handle graphic (e = 150); the series 2, 2.5, 5, 10, 20, 25, 50, ...
  const Case cases[] = {{1, 100, 0.005f}, {1000, 100, 10}, {150, 100, 1},   {100, 100, 1},
                        {151, 100, 2},    {40, 100, 0.2f}, {60, 100, 0.4f}, {1e6f, 100, 10000},
                        {1, 1, 1},        {1000, 0, 1000}};  // no travel counts as one pixel
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maximum) + " over " + std::to_string(c.travel));
    OneSlider s(k_float, 0, c.maximum, 0, {0, 0, 20, c.travel}, true, false);
    EXPECT_NEAR(s.slider->relativeStep(), c.step, c.step * 1e-5);
  }
}

TEST(Slider, AHandleThatFillsItsTrackOrATooShortTrackGivesTheRangeStart) {
  // 20 x 20 handle graphic on a 20-pixel track: one pixel of travel; on a 1-pixel track the
  // handle is longer than the track.
  for (float length : {20.0f, 1.0f}) {
    SCOPED_TRACE(length);
    OneSlider s(k_float, 2, 10, 5, {0, 0, length, 20}, false, true);
    const float v = s.slider->valueAtPoint({length / 2, 10});
    EXPECT_TRUE(std::isfinite(v));
    if (length < 20) {
      EXPECT_EQ(v, 2.0f);
    }
    EXPECT_TRUE(std::isfinite(s.slider->relativeStep()));
    s.bench.click(length / 2, 10);
    EXPECT_TRUE(std::isfinite(s.value()));
    EXPECT_GE(s.value(), 2.0f);
    EXPECT_LE(s.value(), 10.0f);
  }
}

TEST(Slider, IterativeOnlyButtonsTogglesTwoStateParametersOnClicksAndDoubleClicks) {
  OneSlider s(k_int, 0, 1, 0, {0, 0, 20, 100}, true, false);
  std::vector<const AM_ViewPreferenceDescription*> registered;
  s.bench.viewMan->getRoot()->registerPreferenceListeners(true, registered);
  s.bench.viewMan->setPreference("Slider", "Iterative Mode", "Only Buttons", 0, 1, true);
  ASSERT_EQ(s.slider->iterativeMode(), AM_View_Slider::kIterativeOnlyButtons);
  s.bench.click(10, 90);  // the lower half would mean 0: iterative ignores where
  EXPECT_EQ(s.value(), 1.0f);
  s.bench.click(10, 10);
  EXPECT_EQ(s.value(), 0.0f);
  s.bench.viewMan->handleMouseDoubleClick({10, 10}, 0);
  EXPECT_EQ(s.value(), 1.0f);
  // A wider integer range is not stepped with "Only Buttons", but is with "All".
  OneSlider wide(k_int, 0, 3, 0, {0, 0, 20, 100}, true, false);
  wide.slider->preferenceChanged("Iterative Mode", "Only Buttons");
  wide.bench.click(10, 5);
  EXPECT_EQ(wide.value(), 3.0f);
  wide.slider->preferenceChanged("Iterative Mode", "All");
  wide.bench.click(10, 5);
  EXPECT_EQ(wide.value(), 0.0f);  // past the maximum: the minimum
  wide.slider->preferenceChanged("Iterative Mode", "Off");
  EXPECT_EQ(wide.slider->iterativeMode(), AM_View_Slider::kIterativeOff);
}

TEST(Slider, ReturnToZeroRestoresTheDefaultAndIgnoresTheWheel) {
  OneSlider s(k_float, 0, 100, 30, {0, 0, 20, 200}, true, false);
  s.bench.engineSets(s.parameter, 30);
  s.slider->setProperty("wantRTZ", 0, "YES");
  s.bench.press(10, 100);
  s.bench.drag(10, 50);
  EXPECT_GT(s.value(), 30.0f);
  s.bench.release(10, 50);
  EXPECT_EQ(s.value(), 30.0f);  // the parameter's default
  s.bench.viewMan->handleScrollWheel({10, 100}, 1, 0);
  EXPECT_EQ(s.value(), 30.0f);
}

TEST(Slider, TheWheelStepsByOneOrByHundredthsForSmallRanges) {
  struct Case {
    float maximum;
    std::uint32_t modifiers;
    float delta, step;
    bool upsideDown;
  };
  const Case cases[] = {{100, 0, 1, 1, false},
                        {100, kShift, 1, 0.01f, false},
                        {1, 0, 1, 0.01f, false},
                        {100, 0, -1, -1, false},
                        {100, 0, 1, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maximum) + " " + std::to_string(c.modifiers));
    OneSlider s(k_float, 0, c.maximum, c.maximum / 2, {0, 0, 20, 200}, true, false);
    if (c.upsideDown) s.slider->setProperty("order", 0, "upsideDown");
    s.bench.engineSets(s.parameter, c.maximum / 2);
    s.bench.viewMan->handleScrollWheel({10, 100}, c.delta, c.modifiers);
    EXPECT_NEAR(s.value(), c.maximum / 2 + c.step, 1e-5);
  }
}

TEST(Slider, ControlClickSetsTheDefaultAndDoubleClickToo) {
  OneSlider s(k_float, 0, 100, 40, {0, 0, 20, 200}, true, false);
  s.bench.engineSets(s.parameter, 70);
  s.bench.click(10, 10, kControl);
  EXPECT_EQ(s.value(), 40.0f);
  s.bench.engineSets(s.parameter, 70);
  s.bench.viewMan->handleMouseDoubleClick({10, 10}, 0);
  EXPECT_EQ(s.value(), 40.0f);
}

TEST(Slider, AttachedPanesFollowTheLayersTheyAllHave) {
  OneSlider s(k_float, 0, 1, 0, {300, 0, 20, 200}, true, false);
  auto* four = s.bench.pane("Four", {0, 0, 100, 100}, {"a", "b", "c", "d"});
  auto* three = s.bench.pane("Three", {0, 100, 100, 100}, {"x", "y", "z"});
  s.slider->setProperty("clientpane", 0, "Four");
  s.slider->setProperty("clientpane", 1, "Three");
  ASSERT_EQ(s.slider->paneSwitch().highestLayer, 2);
  const std::pair<float, int> cases[] = {{0, 0}, {0.3f, 1}, {0.74f, 1}, {0.76f, 2}, {1, 2}};
  for (const auto& [value, layer] : cases) {
    SCOPED_TRACE(value);
    float v = value;
    s.slider->setValue(0, &v);
    EXPECT_EQ(four->getCurrentLayer(), layer);
    EXPECT_EQ(three->getCurrentLayer(), layer);
  }
  std::string lines;
  s.slider->outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='S' name='clientpane' id='0' value='Four'"
                       "\nPROPERTY control='S' name='clientpane' id='1' value='Three'"),
            std::string::npos)
      << lines;
}

TEST(Slider, SnapTargetsAreTheNearerNeighbourOrARangeEnd) {
  SliderSnapPoints snap;
  const std::vector<char> block = snapBlock({{0.2f, "low"}, {0.6f, "high"}}, 2);
  snap.read(block.data(), block.size());
  ASSERT_EQ(snap.count(), 2);
  EXPECT_STREQ(snap.at(0)->name, "high");  // largest position first
  const std::pair<float, float> cases[] = {{4.5f, 6}, {4.0f, 2}, {9.0f, 10}, {1.0f, 0},
                                           {6.0f, 6}, {2.0f, 2}, {0.0f, 0},  {10.0f, 10}};
  for (const auto& [value, target] : cases) {
    SCOPED_TRACE(value);
    EXPECT_FLOAT_EQ(snap.snap(value, 0, 10), target);
  }
  SliderSnapPoints none;
  EXPECT_EQ(none.snap(4.5f, 0, 10), 4.5f);
}

TEST(Slider, HostileSnappingBlocksAreReadWithinTheirBytes) {
  struct Case {
    const char* what;
    std::vector<char> block;
    std::int32_t count;
  };
  std::vector<std::pair<float, std::string>> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.emplace_back(float(i) / 16.0f, std::string(20, 'A' + i));
  std::vector<char> nan = snapBlock({{0.5f, "ok"}, {std::nanf(""), "nan"}, {INFINITY, "inf"}}, 3);
  const Case cases[] = {
      {"count 2^63, names without terminator", snapBlock(sixteen, 1ull << 63), 16},
      {"count -1", snapBlock(sixteen, ~0ull), 16},
      {"count 3", snapBlock(sixteen, 3), 3},
      {"short block", std::vector<char>(391, 0x7f), 0},
      {"non-finite positions", nan, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size copy, so reading past the block is an ASan report.
    auto* bytes = new char[c.block.size()];
    std::memcpy(bytes, c.block.data(), c.block.size());
    SliderSnapPoints snap;
    snap.read(bytes, c.block.size());
    delete[] bytes;
    ASSERT_EQ(snap.count(), c.count);
    for (std::int32_t i = 0; i < snap.count(); ++i) {
      EXPECT_LE(std::strlen(snap.at(i)->name), 20u);
      EXPECT_GE(snap.at(i)->position, 0.0f);
      EXPECT_LE(snap.at(i)->position, 1.0f);
      if (i > 0) {
        EXPECT_GE(snap.at(i - 1)->position, snap.at(i)->position);
      }
    }
  }
}

TEST(Slider, AltDragsOfAHorizontalSliderSnapAndTheContextMenuSetsPoints) {
  // 0..10 over 200 pixels without a handle: x / 20 is the value under the pointer.
  OneSlider s(k_float, 0, 10, 5, {0, 0, 200, 20}, false, false);
  s.bench.bind(s.slider, 2, s.snapping);
  const std::vector<char> block = snapBlock({{0.2f, "low"}, {0.6f, "high"}}, 2);
  s.bench.engineSetsChunk(s.snapping, block.data(), block.size());
  const std::pair<float, float> drags[] = {{90, 6}, {30, 2}, {10, 0}, {190, 10}, {150, 6}};
  s.bench.press(100, 10, kAlt);
  for (const auto& [x, value] : drags) {
    SCOPED_TRACE(x);
    s.bench.drag(x, 10);
    EXPECT_FLOAT_EQ(s.value(), value);
  }
  s.bench.release(150, 10);
  // Without alt the same drag does not snap.
  s.bench.press(100, 10);
  s.bench.drag(90, 10);
  s.bench.release(90, 10);
  EXPECT_FLOAT_EQ(s.value(), 5.0f);  // floor(4.5 + 0.5)
  // The context menu lists the points in ascending order; "set to high" sets 6.
  s.bench.viewMan->menuChoices.push_back(0);
  s.bench.click(50, 10, kContext);
  ASSERT_FALSE(s.bench.viewMan->shownMenus.empty());
  const std::int32_t low = s.bench.viewMan->itemIndex("set to low");
  const std::int32_t high = s.bench.viewMan->itemIndex("set to high");
  ASSERT_GT(low, 0);
  EXPECT_EQ(high, low + 1);
  s.bench.viewMan->menuChoices.push_back(high);
  s.bench.click(50, 10, kContext);
  EXPECT_FLOAT_EQ(s.value(), 6.0f);
}

TEST(Slider, IntegerValueInfoNamesOnlyValuesOfTheTable) {
  OneSlider s(k_int, 0, 1e6f, 0, {0, 0, 20, 200}, true, false);
  for (float v : {3.0f, 999999.0f}) {
    SCOPED_TRACE(v);
    s.slider->setValue(0, &v);
    AM_InfoRecord* info = s.bench.viewMan->getStateRecord(0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->tag, "Val");
    EXPECT_STREQ(info->text, std::to_string(int(v)).c_str());
  }
}

TEST(Slider, TheFeedbackParameterIsDrawnAsTheValueBar) {
  OneSlider s(k_float, -1, 1, 0, {0, 0, 20, 102}, true, false);
  s.slider->setColour(s.bench.colour("black"), 0);
  s.slider->setColour(nullptr, 1);
  s.slider->setColour(s.bench.colour("green"), 2);
  const std::uint32_t green = s.bench.colourPixel("green");
  // Bipolar: 0.5 grows up from the middle (y 51) to y 26.
  s.bench.engineSets(s.parameter, 0.5f);
  s.bench.draw();
  EXPECT_EQ(s.bench.pixel(10, 40), green);
  EXPECT_NE(s.bench.pixel(10, 60), green);
  EXPECT_NE(s.bench.pixel(10, 20), green);
  // A bound Feedback parameter is read at the timer step and drawn instead.
  s.bench.bind(s.slider, 1, s.feedback);
  s.bench.viewMan->rebuildTimerChain();
  s.bench.provider.value(s.feedback) = -0.5f;
  s.bench.viewMan->onTimer();
  s.bench.draw();
  EXPECT_EQ(s.bench.pixel(10, 60), green);
  EXPECT_NE(s.bench.pixel(10, 40), green);
}

TEST(Slider, DesignMenuAndLinesTurnTheDirection) {
  OneSlider s(k_float, 0, 1, 0, {0, 0, 20, 100}, true, false);
  s.bench.pane("Pages", {100, 0, 100, 100}, {"a", "b"});
  std::string lines;
  s.slider->writeSetupLines(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='S' name='direction' id='0' value='vertical'"),
            std::string::npos);
  EXPECT_EQ(lines.find("name='order'"), std::string::npos);
  // "upsideDown" from the design menu, then "Attach Pane" / "Pages".
  auto& v = *s.bench.viewMan;
  s.slider->buildEditMenu({10, 10}, true);  // answered with none: the items are listed
  const std::int32_t upside = v.itemIndex("upsideDown");
  const std::int32_t pages = v.itemIndex("Pages");
  ASSERT_GT(upside, 0);
  ASSERT_GT(pages, 0);
  EXPECT_GT(v.itemIndex("generic"), 0);  // the formatters
  v.menuChoices.push_back(upside);
  s.slider->buildEditMenu({10, 10}, true);
  EXPECT_TRUE(s.slider->isUpsideDown());
  v.menuChoices.push_back(pages);
  s.slider->buildEditMenu({10, 10}, true);
  ASSERT_NE(s.slider->paneSwitch().first(), nullptr);
  EXPECT_STREQ(s.slider->paneSwitch().first()->getName(), "Pages");
  lines.clear();
  s.slider->writeSetupLines(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='S' name='order' id='0' value='upsideDown'"),
            std::string::npos);
  s.slider->setProperty("direction", 0, "sideways");
  EXPECT_FALSE(s.slider->isVertical());
}

TEST(Slider, AControlLinkOfferListsTheSliderCheckedWhenLinked) {
  OneSlider s(k_float, 0, 1, 0, {0, 0, 20, 100}, true, false);
  auto& v = *s.bench.viewMan;
  for (AM_ViewControl* linked :
       {static_cast<AM_ViewControl*>(nullptr), static_cast<AM_ViewControl*>(s.slider)}) {
    SCOPED_TRACE(linked ? "linked" : "not linked");
    v.beginMenu(s.bench.editRoot, {0, 0}, 0);
    const std::int32_t submenu = v.addSubMenu(0, "Linked Control 1", 0, false);
    s.slider->receive(nullptr, 190, submenu, linked);
    v.showMenu();
    const std::int32_t item = v.itemIndex("S");
    ASSERT_GT(item, 0);
    const AM_ViewMenuItem& entry = v.shownMenus.back().at(std::size_t(item));
    EXPECT_EQ(entry.value, (submenu << 16) | 16);
    EXPECT_EQ(entry.submenu(), submenu);
    EXPECT_EQ((entry.flags & AM_ViewMenuItem::kChecked) != 0, linked != nullptr);
  }
}

TEST(Slider, ShortSnappingChunksAreDeliveredAndReadSafely) {
  // Chunks of 1 to 391 bytes from the engine: no points, and nothing reads past them (ASan).
  for (float size : {1.0f, 3.0f, 391.0f}) {
    SCOPED_TRACE(size);
    Bench bench;
    const std::int32_t value = bench.add("Val", k_float, 0, 10, 5);
    const std::int32_t snap =
        bench.provider.addParameter(bench.module, "Snap", "Snap", k_chunk, 0, size, 0);
    bench.start();
    auto* slider = bench.place<AM_View_Slider>("Slider", "S", {0, 0, 200, 20});
    slider->setProperty("direction", 0, "horizontal");
    bench.bind(slider, 0, value);
    bench.bind(slider, 2, snap);
    const std::vector<char> bytes(std::size_t(size), 0x7f);
    bench.engineSetsChunk(snap, bytes.data(), bytes.size());
    bench.press(100, 10, kAlt);
    bench.drag(90, 10);
    bench.release(90, 10);
    EXPECT_EQ(slider->snapPoints().count(), 0);
    EXPECT_EQ(bench.provider.value(value), 5.0f);  // floor(4.5 + 0.5), not snapped
  }
}

TEST(Slider, TheModulationLineRisesFromTheHandleWithinTheTravel) {
  // A 20 x 20 handle at the bottom of a 20 x 200 slider (centre y 190); half depth of a travel
  // of 180 reaches y 100, full depth stops at y 10.
  OneSlider s(k_float, 0, 1, 0, {0, 0, 20, 200}, true, true);
  s.bench.engineSets(s.parameter, 0);
  AM_Colour* red = s.bench.colour("red");
  const std::uint32_t redPixel = s.bench.colourPixel("red");
  struct Case {
    float depth;
    int litY, darkY;
  };
  // Downwards the line is held at the handle's centre.
  const Case cases[] = {{50, 120, 90}, {100, 20, 5}, {-50, -1, 150}, {0, -1, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    s.bench.screen.clear();
    s.slider->drawModulationRing(&s.bench.screen, c.depth, false, red, red);
    if (c.litY >= 0) {
      EXPECT_EQ(s.bench.pixel(10, c.litY), redPixel);
    }
    EXPECT_NE(s.bench.pixel(10, c.darkY), redPixel);
  }
}

}  // namespace
}  // namespace slider_test_cpp
