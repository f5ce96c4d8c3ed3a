// The lit primitive: its ray tests against the three shapes, the cap and bevel normals, and
// scenes drawn through a real offscreen pane (lights added by the pane, shadows, overlaps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_ViewLight.h"
#include "AM_ViewPrimitive.h"
#include "EditorBench.h"

namespace view_primitive_test_cpp {
namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

constexpr AM_Vec3 kDown{0, 0, -1};

struct Scene : trx_test::EditorBench<> {
  Scene() : EditorBench({.width = 200, .height = 100, .registerTypes = &registerTypes}) {
    editRoot->setEditable(false);
  }
  // Parses the children of a 200 x 100 offscreen scene pane "S" at the origin and draws.
  void draw(const std::string& children) {
    parse(
        "CONTROL type='Pane' name='S' bounds='0 0 200 100' parent='root'\n"
        "PROPERTY control='S' name='colours' id='0' value='black'\n"
        "PROPERTY control='S' name='useOffscreen' id='0' value='YES'\n" +
        children);
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    viewMan->redrawAll();
  }
  // The screen pixel as 0xAARRGGBB.
  std::uint32_t pixel(int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, screen.buffer() + (std::size_t(y) * std::size_t(screen.stride()) + x) * 4, 4);
    return v;
  }
  AM_ViewPrimitive* primitive(const char* name) {
    return dynamic_cast<AM_ViewPrimitive*>(find(name));
  }
};

// A primitive control of the scene's (bounds 40 20 128 32 unless set), prepared.
AM_ViewPrimitive* shape(Scene& s, const char* name, std::int32_t baseShape,
                        const std::string& more = "", const char* bounds = "40 20 128 32") {
  s.parse("CONTROL type='ViewPrimitive' name='" + std::string(name) + "' bounds='" + bounds +
          "' parent='root'\n"
          "PROPERTY control='" +
          name + "' name='baseShape' id='0' value='" + std::to_string(baseShape) + "'\n" + more);
  AM_ViewPrimitive* p = s.primitive(name);
  p->prepare(s.screen);
  return p;
}

TEST(ViewPrimitive, RayTestsMeetEachShapeWhereItLies) {
  // Centre (104, 36, 10); sphere radius 0.5 x 128 = 64; cylinder radius 0.4 x 128 = 51.2; box
  // x 40 .. 168, y 23.2 .. 48.8, z 0 .. 10.
  Scene s;
  AM_ViewPrimitive* sphere = shape(s, "Ball", 0);
  AM_ViewPrimitive* cylinder = shape(s, "Drum", 1);
  AM_ViewPrimitive* box = shape(s, "Brick", 2);
  struct Case {
    const char* what;
    AM_ViewPrimitive* p;
    AM_Vec3 origin, direction;
    bool hit;
    AM_Vec3 point;  // checked on a hit
  } cases[] = {
      {"sphere top", sphere, {104, 36, 1000}, kDown, true, {104, 36, 74}},
      {"sphere beside", sphere, {104 + 65, 36, 1000}, kDown, false, {}},
      {"cylinder top", cylinder, {104 + 50, 36, 1000}, kDown, true, {154, 36, 10}},
      {"cylinder beside", cylinder, {104 + 52, 36, 1000}, kDown, false, {}},
      {"box top", box, {41, 24, 1000}, kDown, true, {41, 24, 10}},
      {"box beside", box, {39, 24, 1000}, kDown, false, {}},
      {"cylinder from above",
       cylinder,
       {104, 36, 50},
       normalised({0.1f, 0, -1}),
       true,
       {104 + 4, 36, 10}},
      // Low across the cylinder: through the side wall, entered where the wall is.
      {"cylinder wall",
       cylinder,
       {0, 36, 5},
       normalised({1, 0, -0.01f}),
       true,
       {104 - 51.2f, 36, 5 - 0.01f * (52.8f)}},
      {"box from above", box, {100, 30, 40}, kDown, true, {100, 30, 10}},  // not a camera ray
      {"box shadow ray into the side", box, {0, 30, 5}, normalised({1, 0, 0}), true, {40, 30, 5}},
      {"box shadow ray above", box, {0, 30, 15}, normalised({1, 0, 0}), false, {}},
  };
  cases[8].direction = normalised({0, 0.0001f, -1});
  for (const Case& c : cases) {
    AM_RayResult r;
    r.point = {9999, 9999, 9999};  // what an earlier pixel left there
    EXPECT_EQ(c.p->rayTest(c.origin, c.direction, r), c.hit) << c.what;
    if (c.hit) {
      EXPECT_NEAR(r.point.x, c.point.x, 0.05f) << c.what;
      EXPECT_NEAR(r.point.y, c.point.y, 0.05f) << c.what;
      EXPECT_NEAR(r.point.z, c.point.z, 0.05f) << c.what;
      EXPECT_LE(r.clearance, 0.0f) << c.what;
    } else {
      EXPECT_GT(r.clearance, 0.0f) << c.what;
    }
  }
}

TEST(ViewPrimitive, CapAndBevelGiveTheTopsNormals) {
  Scene s;
  AM_ViewPrimitive* dome =
      shape(s, "Dome", 1, "PROPERTY control='Dome' name='capStyle' id='0' value='0'\n");
  AM_ViewPrimitive* ripple =
      shape(s, "Ripple", 1, "PROPERTY control='Ripple' name='capStyle' id='0' value='1'\n");
  AM_ViewPrimitive* flat = shape(s, "Flat", 2);
  // Bevel 1 on a box 100 wide: 20 units from each edge (x 0 .. 100, y 20 .. 180).
  AM_ViewPrimitive* bevelled = shape(
      s, "Bevel", 2, "PROPERTY control='Bevel' name='bevel' id='0' value='1'\n", "0 0 100 200");
  struct Case {
    const char* what;
    AM_ViewPrimitive* p;
    float x, y;
    AM_Vec3 normal;
  } cases[] = {
      {"dome centre", dome, 104, 36, {0, 0, 1}},
      {"dome halfway", dome, 104 + 32, 36, {0.5f, 0, std::sqrt(0.75f)}},
      {"ripple centre", ripple, 104, 36, {0, 0, 1}},
      {"flat box", flat, 41, 24, {0, 0, 1}},
      // Halfway into the left bevel the top leans 45 degrees; in a corner both
      // edges tilt it and the height is halved again.
      {"bevel left", bevelled, 10, 100, {-std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
      {"bevel inside", bevelled, 21, 100, {0, 0, 1}},
      {"bevel corner", bevelled, 90, 170, {2 / 3.0f, 2 / 3.0f, 1 / 3.0f}},
  };
  for (const Case& c : cases) {
    AM_RayResult r;
    ASSERT_TRUE(c.p->rayTest({c.x, c.y, 1000}, kDown, r)) << c.what;
    EXPECT_NEAR(r.normal.x, c.normal.x, 1e-4f) << c.what;
    EXPECT_NEAR(r.normal.y, c.normal.y, 1e-4f) << c.what;
    EXPECT_NEAR(r.normal.z, c.normal.z, 1e-4f) << c.what;
  }
}

TEST(ViewPrimitive, ALightBrightensTheSphereAndAnOccluderLeavesOnlyAmbient) {
  // A sphere of radius 16 at (100, 50), a light 49 units right of it at depth 100, and a tall
  // box (x 120 .. 130, z up to 100) standing between them.
  const std::string ball =
      "CONTROL type='ViewPrimitive' name='Ball' bounds='84 34 32 32' parent='S'\n"
      "PROPERTY control='Ball' name='baseShape' id='0' value='0'\n";
  const std::string sun =
      "CONTROL type='ViewLight' name='Sun' bounds='84 34 32 32' parent='S'\n"
      "PROPERTY control='Sun' name='x' id='0' value='7'\n"
      "PROPERTY control='Sun' name='z' id='0' value='10'\n";
  const std::string wall =
      "CONTROL type='ViewPrimitive' name='Wall' bounds='120 30 10 40' parent='S'\n"
      "PROPERTY control='Wall' name='baseShape' id='0' value='2'\n"
      "PROPERTY control='Wall' name='extrusion' id='0' value='100'\n";
  struct Case {
    const char* what;
    std::string children;
    bool lit;
  } cases[] = {{"no light", ball, false},
               {"light", ball + sun, true},
               {"light behind the wall", ball + sun + wall, false},
               {"the wall before the light", wall + ball + sun, false}};
  for (const Case& c : cases) {
    Scene s;
    s.draw(c.children);
    // Ambient 0.1 of white is 26 in every colour byte.
    if (c.lit)
      EXPECT_GT(s.pixel(100, 50) & 0xFF, 0x60u) << c.what;
    else
      EXPECT_EQ(s.pixel(100, 50), 0xFF1A1A1Au) << c.what;
    EXPECT_EQ(s.pixel(10, 10), 0xFF000000u) << c.what;  // the pane's black around it
  }
}

TEST(ViewPrimitive, TheLaterOfTwoOverlappingPrimitivesWins) {
  Scene s;
  s.draw(
      "CONTROL type='ViewPrimitive' name='A' bounds='20 20 80 40' parent='S'\n"
      "PROPERTY control='A' name='baseShape' id='0' value='2'\n"
      "PROPERTY control='A' name='ambient' id='0' value='1'\n"
      "PROPERTY control='A' name='colours' id='2' value='red'\n"
      "CONTROL type='ViewPrimitive' name='B' bounds='60 30 80 40' parent='S'\n"
      "PROPERTY control='B' name='baseShape' id='0' value='2'\n"
      "PROPERTY control='B' name='ambient' id='0' value='1'\n"
      "PROPERTY control='B' name='colours' id='2' value='blue'\n");
  EXPECT_EQ(s.pixel(30, 40), 0xFFFF0000u);  // A alone
  EXPECT_EQ(s.pixel(80, 45), 0xFF0000FFu);  // both: B, drawn later
  EXPECT_EQ(s.pixel(130, 60), 0xFF0000FFu);
}

TEST(ViewPrimitive, LookPropertiesOutOfAnyRangeDrawWithoutFault) {
  // GUI descriptions set look properties without a range check: infinite and NaN geometry,
  // brightness and sizes must still give bytes (the sanitizers check every conversion).
  Scene s;
  s.draw(
      "CONTROL type='ViewPrimitive' name='Huge' bounds='10 10 100 50' parent='S'\n"
      "PROPERTY control='Huge' name='baseShape' id='0' value='0'\n"
      "PROPERTY control='Huge' name='radius' id='0' value='1e30'\n"
      "CONTROL type='ViewPrimitive' name='Nan' bounds='10 10 100 50' parent='S'\n"
      "PROPERTY control='Nan' name='baseShape' id='0' value='1'\n"
      "PROPERTY control='Nan' name='extrusion' id='0' value='nan'\n"
      "PROPERTY control='Nan' name='extent2' id='0' value='-inf'\n"
      "CONTROL type='ViewPrimitive' name='Flat' bounds='10 10 0 0' parent='S'\n"
      "PROPERTY control='Flat' name='baseShape' id='0' value='2'\n"
      "PROPERTY control='Flat' name='bevel' id='0' value='inf'\n"
      "PROPERTY control='Flat' name='capStyle' id='0' value='1'\n"
      "PROPERTY control='Flat' name='anisotropy_density' id='0' value='1e38'\n"
      "CONTROL type='ViewLight' name='Far' bounds='0 0 10 10' parent='S'\n"
      "PROPERTY control='Far' name='x' id='0' value='1e20'\n"
      "PROPERTY control='Far' name='size' id='0' value='-5'\n"
      "CONTROL type='ViewLight' name='Odd' bounds='0 0 10 10' parent='S'\n"
      "PROPERTY control='Odd' name='brightness' id='0' value='nan'\n"
      "PROPERTY control='Odd' name='softness' id='0' value='-1e9'\n"
      "PROPERTY control='Odd' name='size' id='0' value='0'\n");
  EXPECT_EQ(s.pixel(190, 90) >> 24, 0xFFu);  // the scene was drawn, opaque
}

TEST(ViewPrimitive, AContextWithoutAPixelBufferIsLeftAlone) {
  Scene s;
  AM_ViewPrimitive* p = shape(s, "Ball", 0);
  AM_MemoryContext empty;
  p->draw(&empty);
  EXPECT_EQ(empty.buffer(), nullptr);
}

}  // namespace
}  // namespace view_primitive_test_cpp
