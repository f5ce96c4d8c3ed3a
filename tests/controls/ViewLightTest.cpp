// The scene light: where it sits, what it answers with no occluder, and which occluders darken a
// point (stand-in occluders report a fixed hit, so each case shows one rule of the light).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AM_ViewLight.h"
#include "DisplayControlsTestSupport.h"

namespace view_light_test_cpp {
namespace {

// An occluder whose every ray test answers the same hit, point and clearance.
struct FixedOccluder : AM_IViewPrimitive {
  // The parameters share the members' names; in the initialiser list the outer name is the member
  // and the inner one the parameter.
  FixedOccluder(bool hits, AM_Vec3 point, float clearance)
      : hits(hits), point(point), clearance(clearance) {}
  void prepare(AM_Context&) override {}
  // Both rays are ignored and the point and clearance are filled in even for a miss. The light
  // therefore has to judge for itself whether the reported point lies between it and the lit
  // point, and how closely a missed ray passed.
  bool rayTest(AM_Vec3, AM_Vec3, AM_RayResult& result) override {
    result.point = point;
    result.clearance = clearance;
    return hits;
  }
  bool hits;
  AM_Vec3 point;
  float clearance;
};

// An unlit answer carries intensity 0, so a test that compares only the intensity also notices a
// light that is wrongly on or off.
struct Answer {
  bool lit;
  float intensity;
};

enum class Mode { kIlluminate, kHard, kArea };

// Calls one of the light's three entry points with the same arguments. The lit primitive is the
// one left out of the shadow test; with the default null every occluder in the context counts.
Answer ask(AM_ViewLight& light, AM_Context& context, Mode mode, AM_Vec3 point,
           const AM_IViewPrimitive* lit = nullptr) {
  AM_Vec3 direction;
  float intensity = 0.0f;
  bool on = false;
  switch (mode) {
    case Mode::kIlluminate:
      on = light.illuminate(context, lit, point, direction, intensity);
      break;
    case Mode::kHard:
      on = light.illuminateHard(context, lit, point, direction, intensity);
      break;
    case Mode::kArea:
      on = light.illuminateArea(context, lit, point, direction, intensity);
      break;
  }
  // Checked on unlit answers too, so a direction made NaN by normalising a zero length fails in
  // whichever test asked for it.
  EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y) &&
              std::isfinite(direction.z) && std::isfinite(intensity));
  return {on, on ? intensity : 0.0f};
}

void setProperty(AM_ViewLight& light, const char* name, const char* value) {
  AM_View_Property::Property_string(light, name, value);
}

// The light is made through the editor, so e has to stay declared before it. Its bounds of 128 x
// 32 at the origin put the centre at {64, 16}, which the expected positions and the lit points
// below build on.
class ViewLight : public testing::Test {
 protected:
  ViewLight() : context(64, 64), light(e.add<AM_ViewLight>({0, 0, 128, 32})) {}
  display_test::Editor e;
  AM_MemoryContext context;
  AM_ViewLight* light;
};

// Each property is squared with its sign kept, then added to the centre, or to 0 for z. For
// example x 2.5 gives 64 + 6.25 = 70.25, y -4 gives 16 - 16 = 0 and z -3 gives -9.
TEST_F(ViewLight, PositionMovesBySignedSquaresFromTheCentre) {
  struct Case {
    const char *x, *y, *z;
    AM_Vec3 position;
  } cases[] = {{"0", "0", "0", {64, 16, 0}},
               {"-3", "0", "2", {55, 16, 4}},  // 9 px left, depth 4
               {"2.5", "-4", "-3", {70.25f, 0, -9}}};
  // Every row sets all three properties, because the light is shared and would otherwise keep
  // values from the row before.
  for (const Case& c : cases) {
    setProperty(*light, "x", c.x);
    setProperty(*light, "y", c.y);
    setProperty(*light, "z", c.z);
    const AM_Vec3 p = light->position();
    EXPECT_FLOAT_EQ(p.x, c.position.x) << c.x;
    EXPECT_FLOAT_EQ(p.y, c.position.y) << c.y;
    EXPECT_FLOAT_EQ(p.z, c.position.z) << c.z;
  }
}

// Hard and area light ignore the size. The soft light is full while size squared is at most 1000;
// above that its strength is the mean of 1000 / size squared and 1, times the brightness. Size 40
// gives (0.625 + 1) / 2 = 0.8125, and size 100 at brightness 3 gives 0.55 x 3 = 1.65.
TEST_F(ViewLight, WithoutOccludersHardAndAreaGiveBrightnessAndSoftFallsForLargeSizes) {
  struct Case {
    const char* size;
    const char* brightness;
    float hardAndArea, illuminate;
  } cases[] = {
      {"1", "1", 1.0f, 1.0f},     // size 1 is the hard light itself
      {"2", "2.5", 2.5f, 2.5f},   // soft, size^2 4 <= 1000
      {"31.6", "1", 1.0f, 1.0f},  // 998.56 <= 1000
      {"40", "1", 1.0f, (1000.0f / 1600.0f + 1.0f) * 0.5f},
      {"100", "3", 3.0f, (0.1f + 1.0f) * 3.0f * 0.5f},
  };
  const AM_Vec3 point{64, 16, -20};
  for (const Case& c : cases) {
    setProperty(*light, "size", c.size);
    setProperty(*light, "brightness", c.brightness);
    EXPECT_FLOAT_EQ(ask(*light, context, Mode::kHard, point).intensity, c.hardAndArea) << c.size;
    EXPECT_FLOAT_EQ(ask(*light, context, Mode::kArea, point).intensity, c.hardAndArea) << c.size;
    EXPECT_NEAR(ask(*light, context, Mode::kIlluminate, point).intensity, c.illuminate, 1e-5f)
        << c.size;
  }
}

TEST_F(ViewLight, SizeOneCastsHardShadowsAndOtherSizesSoftOnes) {
  // An occluder the ray passes 1 unit outside of, halfway to the point: no hard shadow, but a
  // soft light of size 2 loses part of its strength (u = 1/4 x 400/100 = 1, still full), and of
  // size 3 (u = 1/9 x 4) a part.
  FixedOccluder grazing(false, {64, 16, -10}, 1.0f);
  context.addPrimitive(&grazing);
  const AM_Vec3 point{64, 16, -20};
  setProperty(*light, "size", "1");
  EXPECT_FLOAT_EQ(ask(*light, context, Mode::kIlluminate, point).intensity, 1.0f);
  setProperty(*light, "size", "2");
  EXPECT_FLOAT_EQ(ask(*light, context, Mode::kIlluminate, point).intensity, 1.0f);
  setProperty(*light, "size", "3");
  // Here u is 4/9, below 1, so the strength is the mean of u and 1, about 0.722. Size 2 gave u =
  // 1, the first value at which nothing is lost.
  EXPECT_NEAR(ask(*light, context, Mode::kIlluminate, point).intensity, (4.0f / 9 + 1) / 2, 1e-5f);
}

// The lit point is at z -20, so an occluder point at z -10 is in front of it and one at z -30
// behind. The second row reports a hit and must still leave the point lit, which shows that the
// hit flag alone does not decide.
TEST_F(ViewLight, OccludersDarkenOnlyBetweenTheLightAndThePoint) {
  const AM_Vec3 point{64, 16, -20};
  struct Case {
    const char* what;
    FixedOccluder occluder;
    bool hardLit, areaLit;
    float softIntensity;  // size 2
  } cases[] = {
      {"in front, hit", {true, {64, 16, -10}, -5.0f}, false, false, 0.0f},
      {"behind the point, hit", {true, {64, 16, -30}, -5.0f}, true, true, 1.0f},
      {"in front, missed widely", {false, {64, 16, -10}, 50.0f}, true, true, 1.0f},
  };
  // Taken by reference, so the context is given the address of the occluder inside the array and
  // not of a copy that dies with each pass.
  for (Case& c : cases) {
    // Drops the occluder of the row before; a blocking one left in the context would darken the
    // rows after it.
    context.clearPrimitives();
    context.addPrimitive(&c.occluder);
    setProperty(*light, "size", "1");
    EXPECT_EQ(ask(*light, context, Mode::kHard, point).lit, c.hardLit) << c.what;
    EXPECT_EQ(ask(*light, context, Mode::kIlluminate, point).lit, c.hardLit) << c.what;
    // Size 2 moves illuminate from the hard to the soft path, so both paths are tried against the
    // same occluder.
    setProperty(*light, "size", "2");
    EXPECT_EQ(ask(*light, context, Mode::kArea, point).lit, c.areaLit) << c.what;
    EXPECT_FLOAT_EQ(ask(*light, context, Mode::kIlluminate, point).intensity, c.softIntensity)
        << c.what;
  }
}

// The occluder is compared by identity: passed as the lit primitive it is skipped, and without it
// the same hit blocks the light. The second expectation proves that the first does not pass merely
// because the occluder is harmless.
TEST_F(ViewLight, TheLitPrimitiveCastsNoShadowOnItself) {
  FixedOccluder self(true, {64, 16, -10}, -5.0f);
  context.addPrimitive(&self);
  const AM_Vec3 point{64, 16, -20};
  for (Mode mode : {Mode::kIlluminate, Mode::kHard, Mode::kArea}) {
    EXPECT_TRUE(ask(*light, context, mode, point, &self).lit);
    EXPECT_FALSE(ask(*light, context, mode, point).lit);
  }
}

// The distance from light to point is zero here, which leaves no direction to normalise. The
// finite check in ask covers the NaN half of the test's name.
TEST_F(ViewLight, APointAtTheLightGetsNothingFromItAndNoNaN) {
  FixedOccluder far(false, {0, 0, 500}, 3.0f);
  context.addPrimitive(&far);
  setProperty(*light, "x", "-3");
  setProperty(*light, "z", "2");
  const AM_Vec3 at = light->position();
  // Size 1 takes the hard path and size 2 the soft one, so both have to cope with the zero
  // distance.
  for (const char* size : {"1", "2"}) {
    setProperty(*light, "size", size);
    EXPECT_FALSE(ask(*light, context, Mode::kIlluminate, at).lit) << size;
    EXPECT_FALSE(ask(*light, context, Mode::kHard, at).lit) << size;
  }
  // Of the four area samples the one at the point adds nothing; the other three still light it.
  setProperty(*light, "size", "1");
  // One of the area samples sits at offset {-1, -1, 0} from the light, so this point coincides
  // with it and 3 of 4 samples remain, giving 0.75.
  const AM_Vec3 corner = at + AM_Vec3{-1, -1, 0};
  EXPECT_FLOAT_EQ(ask(*light, context, Mode::kArea, corner).intensity, 0.75f);
}

TEST_F(ViewLight, PrepareResolvesColourAndSoftness) {
  float rgba[4];
  setProperty(*light, "softness", "3");
  light->prepare(context);
  light->lightColour(rgba);
  EXPECT_FLOAT_EQ(light->softnessFactor(), 0.125f);
  // Without a Light colour the light is the editor's white.
  light->setColour(nullptr, 0);
  // Prepare is called again after each colour change, before the resolved colour is read back.
  light->prepare(context);
  light->lightColour(rgba);
  EXPECT_EQ(std::vector<float>(rgba, rgba + 4), std::vector<float>({1, 1, 1, 1}));
  // The colour is read as red, green, blue, alpha from the top byte down: FF gives 1, 80 gives
  // 128/255 and the last byte, 40, gives the alpha 64/255.
  light->setColour(e.colour(0xFF800040), 0);
  light->prepare(context);
  light->lightColour(rgba);
  EXPECT_NEAR(rgba[0], 1.0f, 1e-6f);
  EXPECT_NEAR(rgba[1], 128.0f / 255, 1e-6f);
  EXPECT_NEAR(rgba[3], 64.0f / 255, 1e-6f);
}

TEST_F(ViewLight, IsAnInvisibleSceneObjectThatRepaintsItsWholeScene) {
  EXPECT_NE(light->messageMask() & 0x10000u, 0u);
  EXPECT_EQ(std::string(light->getName()).rfind("ViewLight ", 0), 0u) << light->getName();
  AM_Rect root = *e.rootView()->getBounds();
  // The light's own bounds are 128 x 32, yet its draw bounds must match the root's size, since a
  // moved light can change the shading anywhere in the scene.
  const AM_Rect& covered = light->getDrawBounds();
  EXPECT_EQ(covered.width, root.width);
  EXPECT_EQ(covered.height, root.height);
  // Cleared first, so any byte that is not zero afterwards was written by draw.
  context.clear();
  light->draw(&context);
  // The buffer holds 4 bytes for each of the 64 x 64 pixels. ASSERT stops at the first wrong byte
  // instead of reporting thousands.
  for (std::int32_t i = 0; i < 64 * 64 * 4; ++i) ASSERT_EQ(context.buffer()[i], 0) << i;
}

}  // namespace
}  // namespace view_light_test_cpp
