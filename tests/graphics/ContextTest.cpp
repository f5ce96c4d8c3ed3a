/*
 * Exercises the in-memory drawing context: buffer and size handling, the clip and its stack, the
 * current paint, tinting, and the bounded lists of lights and primitives. Settings stay on a
 * context until changed, so the tests set paint or clip first, then draw or combine, then read
 * back pixels or getters. Small counting types record whether a light or primitive was prepared
 * when it was added. Pixel values are given in memory order: blue, green, red, alpha.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AM_BlendModes.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_SceneObjects.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace context_test_cpp {
namespace {

using trx_test::Pixel;
using trx_test::pixelAt;

namespace {

void expectRect(const AM_Rect& r, AM_Rect e) {
  EXPECT_FLOAT_EQ(r.x, e.x);
  EXPECT_FLOAT_EQ(r.y, e.y);
  EXPECT_FLOAT_EQ(r.width, e.width);
  EXPECT_FLOAT_EQ(r.height, e.height);
}

// Counting the calls separates an accepted light, prepared once by addLight, from an ignored one,
// which is never prepared; 'seen' shows which context was passed.
struct CountingLight : AM_IViewLight {
  int prepared = 0;
  AM_Context* seen = nullptr;
  void prepare(AM_Context& context) override {
    ++prepared;
    seen = &context;
  }
};
struct CountingPrimitive : AM_IViewPrimitive {
  int prepared = 0;
  void prepare(AM_Context&) override { ++prepared; }
};

}  // namespace

TEST(Context, WithoutBufferNothingIsDrawn) {
  AM_MemoryContext context;
  EXPECT_EQ(context.buffer(), nullptr);
  EXPECT_EQ(context.width(), 0);
  EXPECT_EQ(context.height(), 0);
  EXPECT_EQ(context.getCompositeMode(), kBlendNormal);
  EXPECT_FLOAT_EQ(context.getScale(), 1.0f);
  EXPECT_FLOAT_EQ(context.fontSize(), 9.0f);
  EXPECT_STREQ(context.name(), "Context");
  context.clear();
  context.setPaintRGBA(1, 1, 1, 1);
  context.fillRect({0, 0, 10, 10});
  context.fillCircle({5, 5}, 4);
  const AM_Point tri[] = {{0, 0}, {5, 9}, {9, 0}};
  context.fillPolygonTiled(tri, 3);
  context.fillPolygonByColumns(tri, 3);
  // A closed line of three points returns 4 even with no buffer, so the result does not tell
  // whether anything was painted.
  EXPECT_EQ(context.strokePolyline(tri, 3, 2.0f, true), 4);
  EXPECT_EQ(context.buffer(), nullptr);
}

TEST(Context, Resize) {
  AM_MemoryContext context;
  context.resize(100, 50);
  std::uint8_t* const first = context.buffer();
  ASSERT_NE(first, nullptr);
  expectRect(context.getClip(), {0, 0, 100, 50});
  trx_test::setPixel(context, 3, 3, {1, 2, 3, 4});

  context.resize(50, 100);  // the same area: the same buffer, with its contents
  EXPECT_EQ(context.buffer(), first);
  EXPECT_EQ(context.stride(), 50);
  // Pixel (3, 3) was written at a stride of 100, so its index is 303 and its alpha is still there.
  // Bytes are not rearranged: at the new stride of 50 that index is row 6, column 3.
  EXPECT_EQ(context.buffer()[(3 * 100 + 3) * 4 + 3], 4);
  expectRect(context.getClip(), {0, 0, 50, 100});

  context.resize(200, 50);  // larger: a new buffer, all zero
  EXPECT_EQ(context.width(), 200);
  EXPECT_EQ(context.stride(), 200);
  EXPECT_EQ(trx_test::coveredArea(context), 0.0);

  std::uint8_t* const large = context.buffer();
  context.resize(0, 0);  // smaller: the buffer stays
  EXPECT_EQ(context.buffer(), large);
  EXPECT_EQ(context.width(), 0);
  EXPECT_EQ(context.height(), 0);

  trx_test::LogCapture log;
  // A refused size leaves the old one in place, here the 0 from the resize before.
  context.resize(40000, 10);
  EXPECT_TRUE(log.contains("context size 40000 x 10 refused"));
  EXPECT_EQ(context.width(), 0);
}

TEST(Context, CompositeModeAndTextPair) {
  AM_MemoryContext context;
  context.setCompositeMode(kBlendScreen);
  // Mode 0 is ignored, so the screen mode stays current.
  context.setCompositeMode(0);
  EXPECT_EQ(context.getCompositeMode(), kBlendScreen);
  context.setTextPair(1.5f, 2.5f);
  EXPECT_FLOAT_EQ(context.textPairSecond(), 2.5f);
  context.setScale(1.5f);
  context.setFontSize(9.0f);
  // 9 x 1.5 = 13.5, with the fraction dropped.
  EXPECT_FLOAT_EQ(context.scaledFontSize(), 13.0f);
}

TEST(Context, ClipStack) {
  AM_MemoryContext context(64, 64);
  // Deeper than the seven records the stack once had: every level comes back in turn.
  constexpr int kDepth = 12;
  std::vector<AM_Rect> pushed;
  for (int i = 0; i < kDepth; ++i) {
    context.setClip({float(i), float(i), float(40 - i), float(30 - i)});
    pushed.push_back(context.getClip());
    context.pushClip();
    // Narrowing the clip after the push gives popClip something to undo. At i = 3 the saved clip
    // is {3, 3, 37, 27} and the current one becomes {3, 3, 17, 17}; the pop must bring back the
    // former.
    context.intersectClip({0, 0, 20, 20});
  }
  EXPECT_EQ(context.clipDepth(), kDepth);
  for (int i = kDepth - 1; i >= 0; --i) {
    context.popClip();
    SCOPED_TRACE(i);
    expectRect(context.getClip(), pushed[std::size_t(i)]);
  }
  context.popClip();  // one pop too many: the never-written base record
  expectRect(context.getClip(), {0, 0, 0, 0});
  EXPECT_EQ(context.clipDepth(), 0);

  context.setClip({10, 10, 10, 10});
  context.intersectClip({30, 30, 5, 5});  // no overlap: position kept, size 0
  expectRect(context.getClip(), {10, 10, 0, 0});
  context.setClip({10, 10, 10, 10});
  // The x ranges 10..20 and 20..25 share just the edge 20 and the y ranges overlap from 10 to 15,
  // so the position moves to (20, 10) with width 0, unlike the separate rectangles above.
  context.intersectClip({20, 5, 5, 10});  // touching edges count
  expectRect(context.getClip(), {20, 10, 0, 5});
}

TEST(Context, GradientPaintAgainstSampledPaint) {
  AM_GraphicsRegistry registry;
  auto* ramp = new AM_Colour(&registry, "ramp", 0x000000ff);
  registry.addColour(ramp);
  auto* end = new AM_Colour(&registry, "ramp end", 0xffffffff);
  end->setElement(true);
  end->setLocation(1.0f);
  registry.addElement(ramp, end);

  AM_MemoryContext gradient(10, 100), sampled(10, 100);
  gradient.setPaintColour(ramp);
  EXPECT_EQ(gradient.paintColour(), ramp);  // the gradient itself stays current
  gradient.fillRect({0, 0, 10, 100});
  sampled.setPaintFromGradient(ramp, 0.5f);
  EXPECT_NE(sampled.paintColour(), ramp);
  sampled.fillRect({0, 0, 10, 100});

  EXPECT_EQ(pixelAt(gradient, 5, 0).r, 0);  // rows follow the gradient downwards
  // Row y takes the gradient at y / 100 with the fraction dropped: 0.5 x 255 = 127.5 gives 127,
  // and 0.99 x 255 = 252.45 gives 252. The other context fixed its paint at 0.5, so its rows are
  // alike.
  EXPECT_EQ(pixelAt(gradient, 5, 50).r, 127);
  EXPECT_EQ(pixelAt(gradient, 5, 99).r, 252);
  for (int y : {0, 50, 99}) EXPECT_EQ(pixelAt(sampled, 5, y), (Pixel{127, 127, 127, 255}));

  sampled.setPaintColour(nullptr);  // null: opaque black
  EXPECT_FLOAT_EQ(sampled.paintColour()->alpha(), 1.0f);
  EXPECT_FLOAT_EQ(sampled.paintColour()->red(), 0.0f);
}

TEST(Context, FillWithAColourRestoresThePaint) {
  AM_MemoryContext context(8, 8);
  AM_Colour* own = context.setPaintRGBA(0, 0, 1, 1);
  AM_Colour red;
  red.setRGBAf(1, 0, 0, 1);
  const AM_Point square[] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
  context.fillPolygonWith(square, 4, &red);
  EXPECT_EQ(context.paintColour(), own);
  // This is red in blue-first order, which proves the passed colour was used; the context's own
  // blue would read 255, 0, 0, 255.
  EXPECT_EQ(pixelAt(context, 1, 1), (Pixel{0, 0, 255, 255}));
  context.strokePolylineWith(square, 4, 1.0f, true, &red);
  EXPECT_EQ(context.paintColour(), own);
}

TEST(Context, Tinted) {
  AM_MemoryContext context;
  AM_Colour c;
  c.setRGBAf(0.3f, 0.3f, 0.3f, 0.5f);
  // Even with no tint set, the result is a separate colour with the same channels.
  AM_Colour* plain = context.tinted(&c);
  EXPECT_NE(plain, &c);
  EXPECT_FLOAT_EQ(plain->red(), 0.3f);
  EXPECT_FLOAT_EQ(plain->alpha(), 0.5f);
  AM_Colour tint;
  tint.setRGBAf(1, 0, 0, 1);
  context.setTintColour(&tint);
  AM_Colour* tinted = context.tinted(&c);
  EXPECT_NEAR(tinted->red(), 0.519615f, 1e-5f);
  EXPECT_FLOAT_EQ(tinted->green(), 0.0f);
  EXPECT_FLOAT_EQ(c.red(), 0.3f);  // the colour itself is never changed
}

TEST(Context, LightsAndPrimitivesAreBounded) {
  AM_MemoryContext context;
  // One light more than the limit, so the last one must be dropped. The vector gets its full size
  // at once because the context is given the addresses of its elements, which growing it could
  // invalidate.
  std::vector<CountingLight> lights(AM_Context::kMaxLights + 1);
  for (auto& light : lights) context.addLight(&light);
  EXPECT_EQ(context.lightCount(), AM_Context::kMaxLights);
  EXPECT_EQ(lights[0].prepared, 1);
  EXPECT_EQ(lights[0].seen, &context);
  EXPECT_EQ(lights[AM_Context::kMaxLights].prepared, 0);  // the 33rd is ignored
  EXPECT_EQ(context.lightAt(31), &lights[31]);
  EXPECT_EQ(context.lightAt(32), nullptr);
  // A negative index gives null as well, like one past the end.
  EXPECT_EQ(context.lightAt(-1), nullptr);
  context.clearLights();
  EXPECT_EQ(context.lightAt(0), nullptr);

  std::vector<CountingPrimitive> primitives(AM_Context::kMaxPrimitives + 1);
  for (auto& p : primitives) context.addPrimitive(&p);
  EXPECT_EQ(context.primitiveCount(), AM_Context::kMaxPrimitives);
  EXPECT_EQ(primitives[255].prepared, 1);
  EXPECT_EQ(primitives[256].prepared, 0);  // the 257th is ignored
  EXPECT_EQ(context.primitiveAt(256), nullptr);
}

}  // namespace
}  // namespace context_test_cpp
