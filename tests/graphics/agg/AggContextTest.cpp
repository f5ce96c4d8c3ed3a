// The AGG context: its pixel map and bounds, presenting rectangles to the window surface, the
// one pixel convention shared by AGG and the software filler, and the AGG primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_Font.h"
#include "AM_MemoryContext.h"
#include "AggTestSupport.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace agg_context_test_cpp {
namespace {

namespace {

using trx_test::Pixel;
using trx_test::pixelAt;

// Every pixel is a premultiplied colour: no colour byte above its alpha.
bool allPremultiplied(const AM_Context& c) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Pixel p = pixelAt(c, x, y);
      if (p.r > p.a || p.g > p.a || p.b > p.a) return false;
    }
  return true;
}

}  // namespace

TEST(AggContext, SetBoundsKeepsTheMapOfTheSameSizeButClearsIt) {
  AM_AGG_Context context;
  EXPECT_EQ(context.buffer(), nullptr);
  context.setBounds({0, 0, 40, 30});
  ASSERT_NE(context.pixelMap(), nullptr);
  EXPECT_EQ(context.buffer(), context.pixelMap()->buf());
  EXPECT_EQ(context.width(), 40);
  EXPECT_EQ(context.height(), 30);
  context.setPaintRGBA(1, 1, 1, 1);
  context.fillRect({0, 0, 40, 30});
  const AM_PixelMap* before = context.pixelMap();

  context.setBounds({5, 6, 40, 30});  // same size: same map, every pixel 0
  EXPECT_EQ(context.pixelMap(), before);
  EXPECT_DOUBLE_EQ(trx_test::coveredArea(context), 0.0);
  EXPECT_EQ(context.boundsOrigin().x, 5.0f);

  context.resize(64, 16);  // another size: a new map at the same origin
  EXPECT_EQ(context.pixelMap()->width(), 64);
  EXPECT_EQ(context.pixelMap()->height(), 16);
  EXPECT_EQ(context.boundsOrigin().y, 6.0f);

  context.setScale(2.0f, 20.5f, 10.2f);  // sizes are rounded up
  EXPECT_EQ(context.width(), 21);
  EXPECT_EQ(context.height(), 11);
}

TEST(AggContext, BeginDrawResetsTheClipToTheMapInUnits) {
  AM_AGG_Context context;
  context.setScale(2.0f);
  context.setBounds({10, 20, 100, 50});
  context.pushClip();
  context.setClip({1, 1, 1, 1});
  context.beginDraw();
  EXPECT_EQ(context.clipDepth(), 0);
  const AM_Rect clip = context.getClip();
  EXPECT_EQ(clip.x, -10.0f);
  EXPECT_EQ(clip.y, -20.0f);
  EXPECT_EQ(clip.width, 50.0f);
  EXPECT_EQ(clip.height, 25.0f);
}

TEST(AggContext, PresentRectClampsToThePixelMap) {
  struct Case {
    const char* what;
    AM_Rect bounds;
    float scale;
    AM_Rect rect;
    bool skipCheck;
    bool presented;
    AM_PixelRect source, destination;
    std::vector<const char*> logged;
  };
  const char* kWarning = "Warning: The target rect is too big for the pixmap";
  const Case cases[] = {
      {"inside",
       {0, 0, 100, 50},
       1,
       {10, 5, 20, 10},
       false,
       true,
       {10, 5, 20, 10},
       {10, 5, 20, 10},
       {}},
      {"beyond the right and bottom",
       {0, 0, 100, 50},
       1,
       {90, 40, 30, 30},
       false,
       true,
       {90, 40, 10, 10},
       {90, 40, 10, 10},
       {}},
      {"before the left and top",
       {0, 0, 100, 50},
       1,
       {-10, -10, 30, 30},
       false,
       true,
       {0, 0, 30, 30},
       {0, 0, 30, 30},
       {}},
      {"larger than the map",
       {0, 0, 100, 50},
       1,
       {0, 0, 200, 100},
       false,
       true,
       {0, 0, 100, 50},
       {0, 0, 100, 50},
       {}},
      {"scaled",
       {0, 0, 100, 50},
       2,
       {5, 5, 10, 10},
       false,
       true,
       {10, 10, 20, 20},
       {10, 10, 20, 20},
       {}},
      {"map placed in the window",
       {10, 20, 100, 50},
       1,
       {0, 0, 100, 50},
       false,
       true,
       {0, 0, 90, 50},
       {10, 20, 90, 50},
       {"ALERT! Adjusted in.left"}},
      {"taller than the map by half a pixel",
       {0, 0, 100, 50},
       1,
       {0, 0.5f, 100, 50},
       false,
       true,
       {0, 0, 100, 50},
       {0, 0, 100, 50},
       {kWarning}},
      {"the same without the check",
       {0, 0, 100, 50},
       1,
       {0, 0.5f, 100, 50},
       true,
       true,
       {0, 0, 100, 50},
       {0, 0, 100, 50},
       {}},
      {"below the map", {0, 0, 100, 50}, 1, {0, 60, 100, 10}, false, false, {}, {}, {}},
      {"not a number", {0, 0, 100, 50}, 1, {NAN, 0, 10, 10}, false, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::LogCapture log;
    trx_test::RecordingSurface surface(200, 100);
    AM_AGG_Context context;
    context.setScale(c.scale);
    context.setWindow(&surface);
    context.setBounds(c.bounds);
    context.beginDraw();
    context.presentRect(c.rect, c.skipCheck);
    ASSERT_EQ(surface.copies.size(), c.presented ? 1u : 0u);
    if (c.presented) {
      EXPECT_EQ(surface.copies[0].source, c.source);
      EXPECT_EQ(surface.copies[0].destination, c.destination);
    }
    for (const char* line : c.logged) EXPECT_TRUE(log.contains(line)) << line;
    if (c.logged.empty()) {
      EXPECT_FALSE(log.contains("ALERT")) << log.text();
    }
    if (c.logged.empty()) {
      EXPECT_FALSE(log.contains(kWarning));
    }
  }
}

TEST(AggContext, PresentsNothingWithoutASurfaceTakenByBeginDraw) {
  trx_test::RecordingSurface surface(50, 50);
  AM_AGG_Context context;
  context.setWindow(&surface);
  context.setBounds({0, 0, 50, 50});
  context.presentRect({0, 0, 50, 50}, false);  // not taken yet
  EXPECT_TRUE(surface.copies.empty());
  context.beginDraw();
  context.setBounds({0, 0, 50, 50});  // forgets the surface
  context.presentRect({0, 0, 50, 50}, false);
  EXPECT_TRUE(surface.copies.empty());
  context.beginDraw();
  context.presentRect({0, 0, 50, 50}, false);
  EXPECT_EQ(surface.copies.size(), 1u);
}

TEST(AggContext, AggAndTheSoftwareFillerShareOnePremultipliedConvention) {
  // Half-transparent red drawn by AGG over transparent pixels is premultiplied, as the filler
  // writes it; over opaque blue both blend to the same purple.
  AM_AGG_Context agg(40, 20);
  agg.setPaintRGBA(1, 0, 0, 0.5f);
  agg.drawLine({0, 5}, {40, 5}, 4.0f);
  const Pixel line = pixelAt(agg, 20, 5);
  EXPECT_EQ(line.a, 128);
  EXPECT_EQ(line.r, 128);
  EXPECT_EQ(line.g, 0);

  AM_AGG_Context mixed(40, 20);
  mixed.setPaintRGBA(0, 0, 1, 1);
  mixed.fillRect({0, 0, 40, 20});  // the software filler
  mixed.setPaintRGBA(1, 0, 0, 0.5f);
  mixed.drawLine({0, 10}, {40, 10}, 4.0f);  // AGG
  mixed.fillRect({0, 0, 10, 4});            // the filler again
  const Pixel byAgg = pixelAt(mixed, 20, 10), byFiller = pixelAt(mixed, 5, 2);
  EXPECT_EQ(byAgg.a, 255);
  EXPECT_NEAR(byAgg.r, 128, 1);
  EXPECT_NEAR(byAgg.b, 127, 1);
  EXPECT_NEAR(byAgg.r, byFiller.r, 1);
  EXPECT_NEAR(byAgg.b, byFiller.b, 1);

  // Translucent shapes of both drawers over each other stay valid premultiplied pixels, also
  // when the result is composited into another context.
  AM_AGG_Context layers(60, 60);
  for (int k = 0; k < 6; ++k) {
    layers.setPaintRGBA(0.2f * k, 1.0f - 0.15f * k, 0.5f, 0.3f + 0.1f * k);
    layers.fillCircle({20.0f + 4 * k, 30}, 18);
    layers.fillRing({30, 30}, 5, 25, 30.0f * k, 30.0f * k + 200);
    layers.drawLine({0, 10.0f * k}, {60, 60 - 10.0f * k}, 3);
  }
  EXPECT_TRUE(allPremultiplied(layers));
  AM_MemoryContext target(60, 60);
  layers.drawInto(&target, {0, 0, 60, 60}, 1);
  EXPECT_TRUE(allPremultiplied(target));
  EXPECT_EQ(pixelAt(target, 30, 30), pixelAt(layers, 30, 30));
}

TEST(AggContext, RingSectors) {
  struct Case {
    const char* what;
    float inner, outer, start, end;
    std::vector<std::pair<int, int>> painted, empty;
    bool aliased;
  };
  // Centre (50, 50); angles clockwise from the top.
  const Case cases[] = {
      {"full disc", 0, 20, 0, 360, {{50, 50}, {50, 32}, {68, 50}}, {{50, 25}, {75, 50}}, true},
      {"pie slice from the top to the right",
       0,
       30,
       0,
       90,
       {{60, 40}, {70, 30}},
       {{40, 40}, {40, 60}, {60, 60}},
       false},
      {"ring of a knob",
       20,
       30,
       -135,
       135,
       {{50, 25}, {25, 50}, {75, 50}},
       {{50, 50}, {50, 78}},
       false},
      {"span below two degrees", 10, 40, 10, 11, {}, {{40, 40}, {60, 60}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_AGG_Context context(100, 100);
    context.setPaintRGBA(1, 1, 1, 1);
    context.fillRing({50, 50}, c.inner, c.outer, c.start, c.end);
    for (auto [x, y] : c.painted) EXPECT_GT(pixelAt(context, x, y).a, 128) << x << "," << y;
    for (auto [x, y] : c.empty) EXPECT_EQ(pixelAt(context, x, y).a, 0) << x << "," << y;
    bool partial = false;
    for (int a : trx_test::alphaBytes(context)) partial = partial || (a != 0 && a != 255);
    EXPECT_EQ(partial, !c.aliased);
  }
  // A thin sector has a little area, a wide one about its share of the ring.
  AM_AGG_Context thin(100, 100), half(100, 100);
  thin.setPaintRGBA(1, 1, 1, 1);
  half.setPaintRGBA(1, 1, 1, 1);
  thin.fillRing({50, 50}, 10, 40, 10, 11);
  half.fillRing({50, 50}, 10, 40, 0, 180);
  EXPECT_GT(trx_test::coveredArea(thin), 0.0);
  EXPECT_LT(trx_test::coveredArea(thin), 20.0);
  EXPECT_NEAR(trx_test::coveredArea(half), 3.14159 * (1600 - 100) / 2, 30.0);
}

TEST(AggContext, HostileGeometryDrawsWithinTheMap) {
  // Coordinates and angles far beyond any window: nothing overflows, nothing is drawn where it
  // does not belong, and each call returns at once.
  AM_AGG_Context context(64, 64);
  context.setPaintRGBA(1, 1, 1, 1);
  context.drawLine({-1e30f, 5}, {1e30f, 5}, 2);
  context.drawLine({NAN, 0}, {10, 10}, 2);
  context.fillRing({32, 32}, 0, 1e9f, 0, 360);       // a disc larger than the window
  context.fillRing({32, 32}, 5, 10, -1e12f, 1e12f);  // a span of many turns
  context.fillRing({1e8f, 1e8f}, 0, 10, 0, 360);
  context.frameRect({-1e20f, -1e20f, 2e20f, 2e20f});
  context.setClip({-1e20f, -1e20f, 4e20f, 4e20f});
  context.drawLine({0, 60}, {64, 60}, 1e9f);
  EXPECT_EQ(pixelAt(context, 0, 0).a, 255);  // the large disc covers the window
  EXPECT_TRUE(allPremultiplied(context));
}

TEST(AggContext, AfterAHostileRingEveryAggOperationStillDraws) {
  // Rings of thousands of turns between radii far larger than the window: thousands of long
  // chords. They must not use up the rasteriser, which draws lines, rings, scaled images and
  // outline text after them as before.
  struct Ring {
    float inner, outer, start, end;
  };
  const Ring rings[] = {{1000, 3000, 0, 1e7f}, {0, 5000, 10, 1e9f}, {2e4f, 3e4f, -1e8f, 1e8f}};
  AM_AGG_Context context(64, 64);
  context.setPaintRGBA(1, 1, 1, 1);
  for (const Ring& r : rings) context.fillRing({32, 32}, r.inner, r.outer, r.start, r.end);
  // A ring of many turns covers what one turn covers: the window lies inside the hole of the
  // first and the third, inside the disc of the second.
  EXPECT_EQ(pixelAt(context, 32, 32).a, 255);
  context.clear();
  context.fillRing({32, 32}, 1000, 3000, 0, 1e7f);
  EXPECT_DOUBLE_EQ(trx_test::coveredArea(context), 0.0);

  context.drawLine({0, 10.5f}, {64, 10.5f}, 1);
  EXPECT_EQ(pixelAt(context, 32, 10).a, 255);
  context.fillRing({32, 32}, 8, 12, 0, 90);  // a quarter ring right of the top
  EXPECT_EQ(pixelAt(context, 32 + 7, 32 - 7).a, 255);
  EXPECT_EQ(pixelAt(context, 32 - 7, 32 - 7).a, 0);

  AM_AGG_Context image(8, 8);
  image.setPaintRGBA(1, 1, 1, 1);
  image.fillRect({0, 0, 8, 8});
  context.drawPixmapScaled(image.pixelMap(), {40, 40, 16, 16});
  EXPECT_EQ(pixelAt(context, 48, 48).a, 255);

  AM_Font vera("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf");
  context.setFont(&vera);
  context.setFontSize(14);
  context.setOutlineText(true);
  const double before = trx_test::coveredArea(context);
  context.drawText("WM", {0, 44, 40, 20}, 0, true);
  EXPECT_GT(trx_test::coveredArea(context), before + 10.0);
  EXPECT_TRUE(allPremultiplied(context));
}

TEST(AggContext, TheMemoryAndTheAggContextShareOneSizeLimit) {
  // Beyond kMaxSide pixels a side or kMaxPixels in all, a size is refused with a log line and
  // the context keeps the picture it has, drawing as before.
  struct Size {
    std::int32_t width, height;
  };
  const Size refused[] = {{8193, 8192}, {32768, 32768}, {32769, 1}, {1, 40000}, {-1, 5}};
  for (bool agg : {false, true}) {
    SCOPED_TRACE(agg ? "AGG" : "memory");
    std::unique_ptr<AM_Context> context;
    if (agg)
      context = std::make_unique<AM_AGG_Context>(40, 30);
    else
      context = std::make_unique<AM_MemoryContext>(40, 30);
    for (const Size& size : refused) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      trx_test::LogCapture log;
      context->resize(size.width, size.height);
      EXPECT_TRUE(log.contains("refused")) << log.text();
      ASSERT_NE(context->buffer(), nullptr);
      EXPECT_EQ(context->width(), 40);
      EXPECT_EQ(context->height(), 30);
      context->setPaintRGBA(1, 1, 1, 1);
      context->fillRect({0, 0, 4, 4});
      EXPECT_EQ(pixelAt(*context, 1, 1).a, 255);
      context->clear();
    }
  }
  EXPECT_EQ(AM_Context::kMaxPixels, std::int64_t(1) << 26);
  AM_MemoryContext largest(AM_Context::kMaxSide, 2048);  // exactly kMaxPixels
  EXPECT_NE(largest.buffer(), nullptr);
  EXPECT_EQ(largest.width(), AM_Context::kMaxSide);
}

TEST(AggContext, ThinRectanglesAndTheDeviceClip) {
  AM_AGG_Context context(40, 40);
  context.setPaintRGBA(1, 1, 1, 1);
  context.fillRect({5, 5, 0.1f, 20});
  EXPECT_DOUBLE_EQ(trx_test::coveredArea(context), 0.0);
  context.fillRect({5, 5, 0.2f, 20});
  EXPECT_GT(trx_test::coveredArea(context), 0.0);

  AM_AGG_Context clipped(40, 40);
  clipped.setPaintRGBA(1, 1, 1, 1);
  clipped.setClip({10, 10, 20, 20});
  clipped.drawLine({0, 20}, {40, 20}, 4);
  EXPECT_EQ(pixelAt(clipped, 9, 20).a, 0);
  EXPECT_EQ(pixelAt(clipped, 10, 20).a, 255);
  EXPECT_EQ(pixelAt(clipped, 29, 20).a, 255);
  EXPECT_EQ(pixelAt(clipped, 30, 20).a, 0);
  clipped.setClip({50, 50, 10, 10});  // outside the map: nothing
  clipped.drawLine({0, 5}, {40, 5}, 4);
  EXPECT_EQ(pixelAt(clipped, 20, 5).a, 0);

  AM_AGG_Context framed(40, 40);
  framed.setPaintRGBA(1, 1, 1, 1);
  framed.frameRect({5, 5, 10, 10});
  EXPECT_EQ(pixelAt(framed, 5, 5).a, 255);
  EXPECT_EQ(pixelAt(framed, 15, 10).a, 255);
  EXPECT_EQ(pixelAt(framed, 10, 15).a, 255);
  EXPECT_EQ(pixelAt(framed, 10, 10).a, 0);
  EXPECT_NEAR(trx_test::coveredArea(framed), 40.0, 0.01);
}

TEST(AggContext, DeviceRectangles) {
  struct Case {
    float scale;
    AM_Rect rect;
    AM_PixelRect expected;
  };
  const Case cases[] = {
      {1.0f, {1.7f, 2.2f, 10.9f, 3.5f}, {6, 8, 10, 3}},
      {2.0f, {1.7f, 2.2f, 10.9f, 3.5f}, {8, 10, 22, 7}},
      {1.5f, {0, 0, 1, 1}, {5, 6, 2, 2}},
  };
  for (const Case& c : cases) {
    AM_AGG_Context context(10, 10);
    context.setScale(c.scale);
    context.setDeviceOffset(5, 6);
    EXPECT_EQ(context.toDeviceRect(c.rect), c.expected) << c.scale;
  }
}

TEST(AggContext, DrawIntoPlacesTheImageAtTheDestinationScale) {
  AM_AGG_Context source(10, 10);
  source.setPaintRGBA(1, 0, 0, 1);
  source.fillRect({0, 0, 10, 10});
  AM_MemoryContext target(40, 40);
  target.setScale(2.0f);
  source.drawInto(&target, {5, 5, 5, 5}, 0);
  EXPECT_EQ(pixelAt(target, 9, 9).a, 0);
  EXPECT_EQ(pixelAt(target, 10, 10), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(target, 19, 19), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(target, 20, 20).a, 0);
}

}  // namespace
}  // namespace agg_context_test_cpp
