// Coverage stamps: a stamped shape is judged against fillPolygon of the same outline, at the
// anchor rounded to the stamp's quarter pixel (the same coverage, a byte of rounding at most)
// and at the anchor itself (the rounding's own difference), under clips, scales, origins and
// blend modes and a shape clip; where the stamp cannot serve, the picture is fillPolygon's, byte
// for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_CoverageStamp.h"
#include "AM_MemoryContext.h"
#include "AM_PathGeometry.h"

namespace coverage_stamp_test_cpp {
namespace {

constexpr std::int32_t kSide = 48;

// A disc, or a ring (outer circle clockwise, inner one back the other way) around (0, 0).
std::vector<AM_Point> outlineOf(bool ring, float radius) {
  AM_Point points[kCirclePolygonCapacity];
  const std::int32_t n = circlePolygon(points, {0, 0}, radius);
  std::vector<AM_Point> out(points, points + n);
  if (ring) {
    out.push_back(kPathSeparator);
    const std::int32_t m = circlePolygon(points, {0, 0}, radius - 1.5f);
    for (std::int32_t i = m; i-- > 0;) out.push_back(points[i]);
  }
  return out;
}

struct Scene {
  float scale = 1.0f;
  AM_Point origin{0, 0};
  AM_Rect clip{0, 0, 1000, 1000};
  std::int32_t mode = kBlendNormal;
  float alpha = 1.0f;
  bool shapeClip = false;  // shapes cut to a rectangle around the clip
};

// A context with a striped background, so that blends show.
void prepare(AM_MemoryContext& c, const Scene& s) {
  c.setScale(s.scale);
  for (std::int32_t i = 0; i < kSide; i += 6) {
    c.setPaintRGBA(0.1f + 0.02f * float(i % 7), 0.3f, 0.6f, 1.0f);
    c.fillRect({0, float(i) / s.scale, float(kSide) / s.scale, 3.0f / s.scale});
  }
  c.setOrigin(s.origin.x, s.origin.y);
  c.setClip(s.clip);
  const AM_Rect around{s.clip.x - 4, s.clip.y - 4, s.clip.width + 8, s.clip.height + 8};
  if (s.shapeClip) c.setShapeClip(&around);
  c.setCompositeMode(s.mode);
  c.setPaintRGBA(0.9f, 0.5f, 0.2f, s.alpha);
}

std::vector<AM_Point> moved(const std::vector<AM_Point>& outline, AM_Point by) {
  std::vector<AM_Point> out = outline;
  for (AM_Point& p : out)
    if (!isPathSeparator(p)) p = {p.x + by.x, p.y + by.y};
  return out;
}

// Largest channel difference and how many channels differ by more than 2.
struct Diff {
  int largest = 0;
  int over2 = 0;
};
Diff compare(const AM_MemoryContext& a, const AM_MemoryContext& b) {
  Diff d;
  for (std::size_t i = 0; i < std::size_t(kSide) * kSide * 4; ++i) {
    const int v = std::abs(int(a.buffer()[i]) - int(b.buffer()[i]));
    d.largest = std::max(d.largest, v);
    if (v > 2) ++d.over2;
  }
  return d;
}

// The anchor moved to where the stamp puts it: its pixel position rounded to a quarter.
AM_Point quarterRounded(AM_Point a, const Scene& s) {
  const auto round = [&](float v, float origin) {
    const double device = double(v) * s.scale + origin;
    return float((std::round(device * 4.0) / 4.0 - origin) / s.scale);
  };
  return {round(a.x, s.origin.x), round(a.y, s.origin.y)};
}

TEST(CoverageStamp, PaintsWhatTheFillerPaintsAtTheQuarterPixel) {
  struct Case {
    const char* what;
    bool ring;
    Scene scene;
    AM_Point anchor;
  };
  Scene scale2;
  scale2.scale = 2.0f;
  Scene shifted;
  shifted.origin = {3.3f, -1.7f};
  Scene clipped;
  clipped.clip = {10, 8, 12, 30};
  Scene shapeClipped = clipped;
  shapeClipped.shapeClip = true;
  Scene translucent;
  translucent.alpha = 0.4f;
  Scene multiply;
  multiply.mode = kBlendMultiply;
  Scene scaledClip;
  scaledClip.scale = 2.0f;
  scaledClip.clip = {4, 4, 9.3f, 7.1f};
  const Case cases[] = {
      {"disc on a pixel corner", false, {}, {20, 20}},
      {"disc between phases", false, {}, {20.13f, 19.61f}},
      {"ring between phases", true, {}, {17.87f, 23.38f}},
      {"disc at scale 2", false, scale2, {10.3f, 11.9f}},
      {"ring at scale 2", true, scale2, {12.06f, 9.55f}},
      {"disc under an origin", false, shifted, {20.4f, 20.2f}},
      {"ring cut by the clip", true, clipped, {9.7f, 12.4f}},
      {"ring under a shape clip", true, shapeClipped, {9.7f, 12.4f}},
      {"translucent ring", true, translucent, {24.49f, 24.51f}},
      {"ring multiplied", true, multiply, {22.2f, 21.9f}},
      {"disc half off the left top", false, {}, {1.2f, -2.6f}},
      {"ring half off the right bottom", true, {}, {46.8f, 47.3f}},
      {"ring far outside", true, {}, {-400.0f, 30.0f}},
      {"disc cut by a scaled clip", false, scaledClip, {8.1f, 6.3f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<AM_Point> outline = outlineOf(k.ring, 5.0f);
    AM_CoverageStamp stamp;
    ASSERT_TRUE(stamp.build(outline.data(), std::int32_t(outline.size()), k.scene.scale));
    AM_MemoryContext stamped(kSide, kSide), filled(kSide, kSide), exact(kSide, kSide);
    for (AM_MemoryContext* c : {&stamped, &filled, &exact}) prepare(*c, k.scene);
    stamp.paint(stamped, k.anchor);
    const std::vector<AM_Point> atQuarter = moved(outline, quarterRounded(k.anchor, k.scene));
    filled.fillPolygon(atQuarter.data(), std::int32_t(atQuarter.size()), nullptr);
    const std::vector<AM_Point> atAnchor = moved(outline, k.anchor);
    exact.fillPolygon(atAnchor.data(), std::int32_t(atAnchor.size()), nullptr);
    EXPECT_LE(compare(stamped, filled).largest, 1);
    // An eighth of a pixel across and down moves an edge pixel's coverage by a quarter at most.
    EXPECT_LE(compare(stamped, exact).largest, 64);
  }
}

TEST(CoverageStamp, FillsTheOutlineWhereTheStampCannotServe) {
  struct Case {
    const char* what;
    float radius;   // of the disc
    float builtAt;  // the scale the stamp was made for
    Scene scene;
  };
  Scene scale2;
  scale2.scale = 2.0f;
  Scene alphaMode;
  alphaMode.mode = kBlendAlpha;
  const Case cases[] = {
      {"made for another scale", 5.0f, 1.0f, scale2},
      {"larger than a stamp", 40.0f, 1.0f, {}},
      {"alpha mode", 5.0f, 1.0f, alphaMode},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<AM_Point> outline = outlineOf(false, k.radius);
    AM_CoverageStamp stamp;
    stamp.build(outline.data(), std::int32_t(outline.size()), k.builtAt);
    AM_MemoryContext stamped(kSide, kSide), filled(kSide, kSide);
    for (AM_MemoryContext* c : {&stamped, &filled}) prepare(*c, k.scene);
    const AM_Point anchor{20.37f, 17.81f};
    stamp.paint(stamped, anchor);
    const std::vector<AM_Point> there = moved(outline, anchor);
    filled.fillPolygon(there.data(), std::int32_t(there.size()), nullptr);
    EXPECT_EQ(compare(stamped, filled).largest, 0);
  }
}

TEST(CoverageStamp, RefusesOutlinesItCannotHold) {
  const float inf = INFINITY;
  const std::vector<AM_Point> broken = {{0, 0}, {inf, 2}, {3, 4}};
  const std::vector<AM_Point> wide = {{0, 0}, {70, 0}, {70, 1}};
  for (const std::vector<AM_Point>* outline : {&broken, &wide}) {
    AM_CoverageStamp stamp;
    EXPECT_FALSE(stamp.build(outline->data(), std::int32_t(outline->size()), 1.0f));
    EXPECT_FALSE(stamp.ready());
  }
  AM_CoverageStamp none;
  EXPECT_FALSE(none.build(nullptr, 0, 1.0f));
  AM_MemoryContext c(kSide, kSide);
  c.setPaintRGBA(1, 1, 1, 1);
  c.fillRect({0, 0, kSide, kSide});
  c.setCompositeMode(kBlendAlpha);
  none.build(nullptr, 0, 1.0f);
  none.paint(c, {10, 10});  // an empty shape keeps every pixel, even in "alpha" mode
  EXPECT_EQ(c.buffer()[0], 255);
}

}  // namespace
}  // namespace coverage_stamp_test_cpp
