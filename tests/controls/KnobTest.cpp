// The knob: wheel steps by range, the outer ring's angles, quantised, snapped and custom-scaled
// drags, the Menu selector (its "none", out-of-range values and list), the pointer's angle and the
// modulation ring in pixels, its description lines and its hit test.
#include <gtest/gtest.h>

#include <cmath>

#include "AM_View_Knob.h"
#include "KnobTestSupport.h"

namespace knob_test_cpp {
namespace {

using knob_test::Desk;
using knob_test::FillGraphic;

namespace {

constexpr float kPi = 3.14159265358979f;

// A point at a scale angle (degrees clockwise from the scale's start at the lower left) and a
// distance from the knob's centre.
AM_Point atScaleAngle(const AM_View_Knob& knob, float degrees, float distance) {
  const float a = (degrees - 150.0f) * kPi / 180.0f;
  const AM_Rect& b = knob.bounds();
  return {b.x + b.width / 2 + distance * std::sin(a), b.y + b.height / 2 - distance * std::cos(a)};
}

// An editor with one parameter of a range and value, and a knob on it.
struct OneKnob {
  OneKnob(float minimum, float maximum, float value, AM_Rect bounds = {100, 100, 48, 48})
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          index = p.addParameter(m, "Val", "Value", k_float, minimum, maximum, value);
        }) {
    knob = desk.add<AM_View_Knob>("Knob", "K", bounds, index);
  }
  void property(const char* name, const char* value) {
    AM_View_Property::Property_string(*knob, name, value);
  }
  float value() { return desk.value(index); }
  AM_Point centre() const {
    const AM_Rect& b = knob->bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  std::int32_t index = 0;
  Desk desk;
  AM_View_Knob* knob = nullptr;
};

}  // namespace

TEST(Knob, TheWheelStepFollowsTheRange) {
  struct Case {
    float maximum, step;
  } cases[] = {{127, 1},   {131, 2}, {200, 4},   {1, 0.04f}, {10, 0.2f},
               {50, 0.4f}, {75, 1},  {1001, 10}, {4001, 40}, {15.9f, 0.2f}};
  for (const Case& c : cases) {
    OneKnob k(0, c.maximum, 0);
    ASSERT_NE(k.knob, nullptr);
    EXPECT_FLOAT_EQ(k.knob->wheelStep(), c.step) << c.maximum;
    // One plain wheel unit moves the value by that step.
    k.knob->mouseWheel(1.0f, 0);
    EXPECT_NEAR(k.value(), std::min(c.step, c.maximum), 0.006f) << c.maximum;
  }
}

TEST(Knob, ANewKnobIsNamedAfterItsTypeAndInstance) {
  OneKnob k(0, 100, 50);
  AM_ViewControl* fresh = k.desk.viewMan->createControl("Knob", nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(std::string(fresh->getName()).rfind("Knob ", 0), 0u) << fresh->getName();
  EXPECT_EQ(fresh->bounds().width, 48.0f);
  delete fresh;
}

TEST(Knob, TheOuterRingSetsTheValueByAngleAndItsBottomGapDragsFine) {
  struct Case {
    float angle;
    float after;      // the value after the press
    float afterDrag;  // after a further 10 px upwards
  } cases[] = {
      {330, 50, 50.1f},  // the gap: no jump, a fine drag
      {305, 100, 100},   // just past the end: the maximum
      {355, 0, 0},       // just before the start: the minimum
      {75, 25, 25},      // on the scale: follows the angle
      {225, 75, 75},
  };
  for (const Case& c : cases) {
    OneKnob k(0, 100, 50);
    k.property("radialExtent", "0.5");
    const AM_Point p = atScaleAngle(*k.knob, c.angle, 30);
    // The ring lies outside the knob but inside its reach: the knob is hit there.
    ASSERT_EQ(k.desk.viewMan->getRoot()->getControlInPoint(p, false, nullptr), k.knob);
    ASSERT_TRUE(k.desk.viewMan->handleMouseDown(p, 0));
    // Whole-pixel distances and a value cut to whole units: at most one below the exact angle;
    // the gap changes nothing at all.
    const bool gap = c.angle == 330;
    const float below = gap ? 0.0f : 0.5f, tolerance = gap ? 1e-4f : 0.51f;
    EXPECT_NEAR(k.value(), c.after - below, tolerance) << c.angle;
    // The angle drag keeps following the angle; the fine drag moves by hundredths.
    k.desk.viewMan->handleMouseDrag(c.angle == 330 ? AM_Point{p.x, p.y - 10} : p);
    k.desk.viewMan->handleMouseUp(p);
    EXPECT_NEAR(k.value(), c.afterDrag - below, tolerance) << c.angle;
  }
  // Without a ring the point outside the knob is not the knob's.
  OneKnob plain(0, 100, 50);
  EXPECT_NE(plain.desk.viewMan->getRoot()->getControlInPoint(atScaleAngle(*plain.knob, 150, 30),
                                                             false, nullptr),
            plain.knob);
}

TEST(Knob, QuantisedDragsEndOnTheLastWholeStep) {
  struct Case {
    const char* step;
    float end;
  } cases[] = {{"12", 96}, {"5", 100}};
  for (const Case& c : cases) {
    OneKnob k(0, 100, 0);
    k.property("quantize step", c.step);
    const AM_Point p = k.centre();
    k.desk.drag(p, {{p.x, p.y - 100}, {p.x, p.y - 250}, {p.x, p.y - 400}});
    EXPECT_FLOAT_EQ(k.value(), c.end) << c.step;
    // Each value reached lies on the step grid.
    EXPECT_FLOAT_EQ(std::fmod(k.value(), std::stof(c.step)), 0.0f);
  }
}

TEST(Knob, ACustomSnapHoldsTheValueForThreeDragEvents) {
  OneKnob k(0, 100, 48);
  k.property("customSnap", "10");
  const AM_Point p = k.centre();
  ASSERT_TRUE(k.desk.viewMan->handleMouseDown(p, 0));
  std::vector<float> seen;
  for (float dy : {4, 6, 8, 10, 12}) {
    k.desk.viewMan->handleMouseDrag({p.x, p.y - dy});
    seen.push_back(k.value());
  }
  k.desk.viewMan->handleMouseUp(p);
  EXPECT_EQ(seen, (std::vector<float>{50, 50, 50, 50, 54}));
}

TEST(Knob, ACustomScaleOfOneHundredthAlwaysDragsFine) {
  struct Case {
    const char* scale;
    float after;
  } cases[] = {{"0.01", 50.1f}, {"0.02", 50}, {"0.2", 52}};
  for (const Case& c : cases) {
    OneKnob k(0, 100, 50);
    k.property("customScale", c.scale);
    const AM_Point p = k.centre();
    k.desk.drag(p, {{p.x, p.y - 10}});
    EXPECT_NEAR(k.value(), c.after, 1e-4f) << c.scale;
  }
}

TEST(Knob, APlainDragMovesHalfAWheelStepPerPixelAndShiftDragsFine) {
  OneKnob k(0, 100, 50);
  const AM_Point p = k.centre();
  k.desk.drag(p, {{p.x, p.y - 20}});
  EXPECT_FLOAT_EQ(k.value(), 60.0f);
  k.desk.drag(p, {{p.x, p.y + 30}}, 1);
  EXPECT_NEAR(k.value(), 59.7f, 1e-4f);
  // Control-click: the default.
  k.desk.viewMan->handleMouseDown(p, 4);
  k.desk.viewMan->handleMouseUp(p);
  EXPECT_FLOAT_EQ(k.value(), 50.0f);
  // A double click too, with its undo record.
  k.desk.drag(p, {{p.x, p.y - 20}});
  k.knob->handleDoubleClick(p, 0);
  k.desk.viewMan->commitUndo();
  EXPECT_FLOAT_EQ(k.value(), 50.0f);
  EXPECT_TRUE(k.desk.viewMan->undo());
  EXPECT_FLOAT_EQ(k.value(), 60.0f);
}

TEST(Knob, TheWheelWhileTheButtonIsHeldShiftsTheDrag) {
  OneKnob k(0, 100, 50);
  const AM_Point p = k.centre();
  ASSERT_TRUE(k.desk.viewMan->handleMouseDown(p, 0));
  k.desk.viewMan->handleMouseDrag({p.x, p.y - 10});
  EXPECT_FLOAT_EQ(k.value(), 55.0f);
  // 0.2 px per unit: 10 units move the press by 2 px, one value.
  k.desk.viewMan->handleScrollWheel(p, 10.0f, 0);
  EXPECT_FLOAT_EQ(k.value(), 56.0f);
  k.desk.viewMan->handleMouseUp({p.x, p.y - 10});
}

namespace {

// A knob with a Menu selector "Saw", "none", "Square", "Noise" (0..3) at the value given, and a
// caption label.
struct MenuKnob {
  explicit MenuKnob(float menuValue)
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          index = p.addParameter(m, "Val", "Value", k_float, 0, 100, 30);
          menu = p.addParameter(m, "Wave", "Waveform", k_int, 0, 3, menuValue);
        }) {
    desk.viewInterface.names[menu] = {"Saw", "none", "Square", "Noise"};
    knob = desk.add<AM_View_Knob>("Knob", "K", {100, 100, 48, 48}, index, menu);
    AM_Rect r{0, 50, 48, 12};
    caption = desk.viewMan->createControl("Label", &r);
    knob->addChild(caption, AM_ViewControl::kAllLayers, true);
    setMenu(menuValue);
  }
  void setMenu(float v) {
    desk.provider.value(menu) = v;
    knob->setParameterValue(1, &v);
  }
  std::string captionText() {
    return dynamic_cast<AM_View_ITextControl*>(caption)->getControlText();
  }
  std::int32_t index = 0, menu = 0;
  Desk desk;
  AM_View_Knob* knob = nullptr;
  AM_ViewControl* caption = nullptr;
};

}  // namespace

TEST(Knob, AMenuAtNoneDrawsTheDefaultCaptionsDotsIgnoresTheWheelAndListsOnAClick) {
  MenuKnob k(1);
  EXPECT_FALSE(k.knob->menuActive());
  EXPECT_EQ(k.captionText(), "...");
  // The caption's text is the knob's: a description's "labeltext" does not replace it.
  k.caption->setProperty("labeltext", 0, "Written");
  EXPECT_EQ(k.captionText(), "...");
  // Value 30, default 30 from the record; the drawing shows the default even when the value moves.
  k.desk.provider.value(k.index) = 80;
  float eighty = 80;
  k.knob->setParameterValue(0, &eighty);
  EXPECT_FLOAT_EQ(k.knob->drawingPosition(), 0.3f);
  k.knob->mouseWheel(3.0f, 0);
  EXPECT_FLOAT_EQ(k.desk.value(k.index), 80.0f);
  EXPECT_FALSE(k.knob->acceptsKeyControl());

  // A plain click opens the list; choosing "Square" (item 3) switches the knob on again.
  k.desk.viewMan->menuChoices.push_back(3);
  k.desk.viewMan->handleMouseDown({124, 124}, 0);
  k.desk.viewMan->handleMouseUp({124, 124});
  ASSERT_FALSE(k.desk.viewMan->shownMenus.empty());
  const auto& items = k.desk.viewMan->shownMenus.back();
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items[1].text, "Saw");
  EXPECT_EQ(items[2].text, "none");
  EXPECT_TRUE(items[2].flags & AM_ViewMenuItem::kChecked);
  EXPECT_EQ(k.desk.viewMan->initialItems.back(), 2) << "the list opens at the current value";
  EXPECT_EQ(items[4].text, "Noise");
  EXPECT_FLOAT_EQ(k.desk.value(k.menu), 2.0f);
  EXPECT_TRUE(k.knob->menuActive());
  EXPECT_EQ(k.captionText(), "Square");
  EXPECT_FLOAT_EQ(k.knob->drawingPosition(), 0.8f);
}

TEST(Knob, AMenuValueOutsideItsRangeNamesNothing) {
  for (float v : {-1.0f, 4.0f, 70000.0f, NAN}) {
    MenuKnob k(0);
    EXPECT_EQ(k.captionText(), "Saw");
    k.setMenu(v);
    EXPECT_EQ(k.captionText(), "...") << v;
    EXPECT_STREQ(k.knob->currentMenuName(), "...");
    EXPECT_FALSE(k.knob->menuActive());
    k.desk.viewMan->redrawAll();
  }
}

TEST(Knob, TheQuantisedPositionStaysFiniteWithFewerThanTwoSteps) {
  struct Case {
    float maximum;
    const char* step;
    float value, position;
  } cases[] = {{10, "6", 0, 0},
               {10, "6", 7, 1},
               {10, "6", 5, 0},
               {10, "20", 3, 0},
               {100, "12", 50, 4.0f / 7.0f},
               {100, "12", 100, 1},
               {10, "10", 5, 0}};
  for (const Case& c : cases) {
    OneKnob k(0, c.maximum, c.value);
    k.property("quantize step", c.step);
    const float p = k.knob->drawingPosition();
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_NEAR(p, c.position, 1e-5f) << c.maximum << " " << c.step << " " << c.value;
  }
}

namespace {

// Where the red pointer square's centre lies: the mean of the red pixels.
AM_Point redCentre(const AM_Context& screen, const AM_Rect& area) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = int(area.y); y < int(area.y + area.height); ++y)
    for (int x = int(area.x); x < int(area.x + area.width); ++x) {
      const std::uint32_t p = knob_test::pixel(screen, x, y);
      if (knob_test::red(p) > 200 && knob_test::green(p) < 50) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    }
  return n ? AM_Point{float(sx / n), float(sy / n)} : AM_Point{-1, -1};
}

}  // namespace

TEST(KnobPicture, ThePointerSquareSitsAtMinus150ZeroAndPlus150Degrees) {
  struct Case {
    float value, degrees;
  } cases[] = {{0, -150}, {50, 0}, {100, 150}};
  for (const Case& c : cases) {
    OneKnob k(0, 100, c.value, {100, 100, 100, 100});
    FillGraphic pointer(0xFF0000FFu);
    k.knob->setGraphic(&pointer, 2);
    k.desk.viewMan->redrawAll();
    const AM_Point at = redCentre(k.desk.screen, {100, 100, 100, 100});
    // r = width x 50 / 200 = 25 from the centre (150, 150), square of 10 px.
    const float a = c.degrees * kPi / 180.0f;
    EXPECT_NEAR(at.x, 150 + 25 * std::sin(a), 0.6f) << c.degrees;
    EXPECT_NEAR(at.y, 150 - 25 * std::cos(a), 0.6f) << c.degrees;
    ASSERT_FALSE(pointer.rects.empty());
    EXPECT_FLOAT_EQ(pointer.rects.back().width, 10.0f);
    k.knob->setGraphic(nullptr, 2);
  }
}

TEST(KnobPicture, TheForegroundTakesThePositionAndTheBackgroundOneUnlessAsked) {
  OneKnob k(0, 100, 25);
  FillGraphic back(0x202020FFu), fore(0x404040FFu);
  k.knob->setGraphic(&back, 0);
  k.knob->setGraphic(&fore, 1);
  k.desk.viewMan->redrawAll();
  EXPECT_FLOAT_EQ(back.values.back(), 1.0f);
  EXPECT_FLOAT_EQ(fore.values.back(), 0.25f);
  k.property("backgroundNeedsValue", "YES");
  k.desk.viewMan->redrawAll();
  EXPECT_FLOAT_EQ(back.values.back(), 0.25f);
  k.knob->setGraphic(nullptr, 0);
  k.knob->setGraphic(nullptr, 1);
}

namespace {

// The scale angle of a ring point of the knob (degrees from the start).
float scaleAngleOf(const AM_View_Knob& knob, AM_Point p) {
  const AM_Rect& b = knob.bounds();
  const float a = std::atan2(p.x - (b.x + b.width / 2), (b.y + b.height / 2) - p.y);
  return a * 180.0f / kPi + 150.0f;
}

}  // namespace

TEST(KnobPicture, TheRingSpansTheDepthHalvedWhenBipolarAndStopsAtTheEnd) {
  struct Case {
    float minimum, maximum, value, depth, endAngle;
  } cases[] = {
      {0, 1, 0.5f, 50, 300},   // 0.5 + 0.5 = the end
      {-1, 1, 0, 50, 225},     // bipolar: a quarter of the scale
      {0, 1, 0.5f, 100, 300},  // past the end: stops there
      {0, 100, 50, -20, 90},   // downwards
  };
  for (const Case& c : cases) {
    OneKnob k(c.minimum, c.maximum, c.value);
    k.knob->drawModulationRing(&k.desk.screen, c.depth, false, nullptr, nullptr);
    const std::int32_t n = k.knob->lastRingPointCount();
    ASSERT_GE(n, 2) << c.depth;
    EXPECT_NEAR(scaleAngleOf(*k.knob, k.knob->ringPoints()[0]), 150, 0.5f);
    EXPECT_NEAR(scaleAngleOf(*k.knob, k.knob->ringPoints()[n - 1]), c.endAngle, 0.5f)
        << c.minimum << " " << c.depth;
  }
  OneKnob none(0, 100, 50);
  none.knob->drawModulationRing(&none.desk.screen, 0, false, nullptr, nullptr);
  EXPECT_EQ(none.knob->lastRingPointCount(), 0);
}

TEST(KnobPicture, AWideKnobsFullDepthRingStaysInsideItsBuffer) {
  OneKnob k(0, 100, 0, {50, 50, 200, 200});
  AM_Colour outer(nullptr, "o", 0x00FF00FFu), inner(nullptr, "i", 0x0000FFFFu);
  k.knob->drawModulationRing(&k.desk.screen, 100, false, &outer, &inner);
  EXPECT_EQ(k.knob->lastRingPointCount(), AM_View_Knob::kRingPoints);
  EXPECT_NEAR(scaleAngleOf(*k.knob, k.knob->ringPoints()[AM_View_Knob::kRingPoints - 1]), 300,
              0.5f);
  // The ring is drawn: straight up from the centre, at radius 95, it is inner blue.
  const std::uint32_t top = knob_test::pixel(k.desk.screen, 150, 150 - 95);
  EXPECT_GT(knob_test::blue(top), 200);
}

TEST(Knob, ItsOwnPropertyLinesAreWrittenWhenNotDefaultAndReadBack) {
  OneKnob k(0, 100, 50);
  std::string lines;
  k.knob->writeSetupLines(&lines);
  EXPECT_EQ(lines.find("pointerSize"), std::string::npos);
  EXPECT_EQ(lines.find("touchSelect"), std::string::npos);
  k.knob->setProperty("touchSelect", 0, "NO");
  k.knob->setProperty("pointerSize", 0, "12.5");
  k.knob->setProperty("pointerRadius", 0, "40");
  k.knob->setProperty("mouseTravelInPercentageOfUISize", 0, "25");
  lines.clear();
  k.knob->writeSetupLines(&lines);
  const char* expected[] = {
      "\nPROPERTY control='K' name='touchSelect' id='0' value='NO'",
      "\nPROPERTY control='K' name='pointerSize' id='0' value='12.50'",
      "\nPROPERTY control='K' name='pointerRadius' id='0' value='40.00'",
      "\nPROPERTY control='K' name='mouseTravelInPercentageOfUISize' id='0' value='25'"};
  std::size_t at = 0;
  for (const char* e : expected) {
    const std::size_t found = lines.find(e, at);
    ASSERT_NE(found, std::string::npos) << e;
    at = found;
  }
  // 25 % of the 300-px editor for the whole range: 75 px for 100, 15 px for 20.
  const AM_Point p = k.centre();
  k.desk.drag(p, {{p.x, p.y - 15}});
  EXPECT_NEAR(k.value(), 70.0f, 0.01f);
  // Modulo needs a length: 0 leaves it off.
  k.knob->setProperty("modulo", 0, "0");
  EXPECT_FALSE(k.knob->propertyAt(12)->value && *static_cast<bool*>(k.knob->propertyAt(12)->value));
  EXPECT_EQ(k.knob->propertyCount(), 16);
  EXPECT_STREQ(k.knob->propertyAt(0)->name, "MatrixSpot X");
  EXPECT_STREQ(k.knob->propertyAt(15)->name, "MatrixRingWidth");
}

TEST(Knob, ItsContextMenuListsTheParameterItemsAndTheModulationToRemove) {
  Desk desk([](view_test::TestProvider& p, std::int32_t m) {
    p.addParameter(m, "Vol", "Volume", k_float, 0, 100, 50);
    const std::int32_t target = p.addParameter(m, "Cut", "Cutoff", k_float, 0, 100, 50);
    knob_test::addMatrix(p, target, 20);
  });
  auto* knob = desk.add<AM_View_Knob>("Knob", "K", {100, 100, 48, 48}, 1);
  ASSERT_NE(knob, nullptr);
  desk.viewMan->handleMouseDown({124, 124}, 2);
  desk.viewMan->handleMouseUp({124, 124});
  ASSERT_FALSE(desk.viewMan->shownMenus.empty());
  bool removeFound = false;
  for (const AM_ViewMenuItem& item : desk.viewMan->shownMenus.back())
    removeFound = removeFound || item.text == "remove modulation";
  EXPECT_TRUE(removeFound);
  // An unbound knob opens nothing.
  auto* bare = desk.add<AM_View_Knob>("Knob", "Bare", {200, 100, 48, 48});
  const std::size_t shown = desk.viewMan->shownMenus.size();
  EXPECT_FALSE(bare->mouseDown({224, 124}, 2));
  EXPECT_EQ(desk.viewMan->shownMenus.size(), shown);
}

TEST(Knob, ItsMatrixSpotTakesTheDragWheelAndDoubleClickBeforeTheKnob) {
  std::int32_t target = 0, depth = 0;
  Desk desk([&](view_test::TestProvider& p, std::int32_t m) {
    p.addParameter(m, "Vol", "Volume", k_float, 0, 100, 50);
    target = p.addParameter(m, "Cut", "Cutoff", k_float, 0, 100, 50);
    depth = knob_test::addMatrix(p, target, 20);
  });
  auto* knob = desk.add<AM_View_Knob>("Knob", "K", {100, 100, 48, 48}, target);
  knob->receive(nullptr, AM_View_ModClient::kShowModulationDepth, target,
                const_cast<ParameterInfo*>(desk.info(depth)));
  ASSERT_EQ(knob->shownDepth(), desk.info(depth));
  const AM_Point spot{143.2f, 104.8f};
  // 10 px up on the spot: the depth, not the knob.
  desk.drag(spot, {{spot.x, spot.y - 10}});
  EXPECT_FLOAT_EQ(desk.value(depth), 30.0f);
  EXPECT_FLOAT_EQ(desk.value(target), 50.0f);
  desk.drag(spot, {{spot.x, spot.y - 10}}, 1);
  EXPECT_NEAR(desk.value(depth), 30.1f, 1e-4f);
  knob->handleDoubleClick(spot, 0);
  desk.viewMan->commitUndo();
  EXPECT_FLOAT_EQ(desk.value(depth), 0.0f);
  EXPECT_EQ(desk.records("Reset Parameter"), 1);
  // Off the spot the knob drags as usual; the ring is drawn over it with the depth.
  desk.drag({124, 124}, {{124, 114}});
  EXPECT_FLOAT_EQ(desk.value(target), 55.0f);
  desk.provider.value(depth) = 40;
  knob->drawTopOverlay(&desk.screen);
  EXPECT_GE(knob->lastRingPointCount(), 2);
  EXPECT_FLOAT_EQ(knob->lastShownDepth(), 40.0f);
}

namespace {

// Records the matrix-source announcements that reach the controls.
class SourceSpy : public AM_ViewControl {
 public:
  using AM_ViewControl::AM_ViewControl;
  const char* getTypeName() const override { return "SourceSpy"; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == AM_View_ModClient::kShowModulationDepth && !data) sources.push_back(argument);
    AM_ViewControl::receive(sender, code, argument, data);
  }
  std::vector<std::int32_t> sources;
};

}  // namespace

TEST(Knob, APressOnAMatrixSlotsKnobAnnouncesTheSlotsSource) {
  struct Case {
    float source;
    std::vector<std::int32_t> announced;
  } cases[] = {{3, {3}}, {0, {}}};
  for (const Case& c : cases) {
    std::int32_t depth = 0, dest = 0;
    Desk desk([&](view_test::TestProvider& p, std::int32_t m) {
      p.addParameter(m, "Vol", "Volume", k_float, 0, 100, 50);
      depth = knob_test::addMatrix(p, 0, 20);
      dest = depth - 1;
      p.value(dest - 2) = c.source;  // "Source"
    });
    auto* knob = desk.add<AM_View_Knob>("Knob", "Depth", {100, 100, 48, 48}, depth);
    auto* spy = new SourceSpy(desk.viewMan.get(), AM_Rect{0, 0, 10, 10});
    desk.viewMan->getRootView()->addChild(spy, AM_ViewControl::kAllLayers, false);
    desk.drag({124, 124}, {});
    EXPECT_EQ(spy->sources, c.announced) << c.source;
    // A knob on a parameter outside a matrix announces nothing.
    auto* plain = desk.add<AM_View_Knob>("Knob", "Plain", {200, 100, 48, 48}, 0);
    ASSERT_NE(plain, nullptr);
    spy->sources.clear();
    desk.drag({224, 124}, {});
    EXPECT_TRUE(spy->sources.empty());
    (void)knob;
  }
}

TEST(Knob, AHugeMenuRangeIsCutAndItsListStopsWhereTheMenuIsFull) {
  std::int32_t index = 0, menu = 0;
  Desk desk([&](view_test::TestProvider& p, std::int32_t m) {
    index = p.addParameter(m, "Val", "Value", k_float, 0, 100, 50);
    menu = p.addParameter(m, "Sel", "Selector", k_int, 0, 5e6f, 3);
  });
  auto* knob = desk.add<AM_View_Knob>("Knob", "K", {100, 100, 48, 48}, index, menu);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->menuNameCount(), 65536);
  float three = 3;
  knob->setParameterValue(1, &three);
  EXPECT_STREQ(knob->currentMenuName(), "3");
  desk.viewMan->handleMouseDown({124, 124}, 2);
  desk.viewMan->handleMouseUp({124, 124});
  ASSERT_FALSE(desk.viewMan->shownMenus.empty());
  EXPECT_LE(desk.viewMan->shownMenus.back().size(), 8192u);
  EXPECT_EQ(desk.viewMan->shownMenus.back()[1].text, "0");
}

}  // namespace
}  // namespace knob_test_cpp
