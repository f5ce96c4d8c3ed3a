// PNG graphics: names from file names, the image adjustments on premultiplied pixels, the
// in-memory graphic's loading through the image-load request and its painting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_GraphicsRegistry.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_Object.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace png_graphic_test_cpp {
namespace {

namespace {

using trx_test::Pixel;
using trx_test::pixelAt;

// A w x h image of one premultiplied colour.
std::vector<std::uint8_t> solid(int w, int h, Pixel p) {
  // The channels go in as blue, green, red, alpha, the order pixelAt reads them back in. The
  // caller passes colours already multiplied by their alpha, as nothing here does it.
  std::vector<std::uint8_t> out;
  for (int i = 0; i < w * h; ++i)
    out.insert(out.end(),
               {std::uint8_t(p.b), std::uint8_t(p.g), std::uint8_t(p.r), std::uint8_t(p.a)});
  return out;
}

// Needs at least one whole pixel in the vector, since the four bytes are read without a check.
Pixel first(const std::vector<std::uint8_t>& b) { return {b[0], b[1], b[2], b[3]}; }

}  // namespace

TEST(PngGraphic, NameIsTheFileNameWithoutItsExtension) {
  struct Case {
    const char* file;
    const char* name;
  };
  const Case cases[] = {
      {"knob.png", "knob"},
      {"a.png", "a"},
      {".png", ""},
      {"", ""},
      {"abcdefghijklmnopqrstuvwxyz.png", "abcdefghijklmnopqrstuvwxyz"},          // 30 characters
      {"abcdefghijklmnopqrstuvwxyz1234.png", "abcdefghijklmnopqrstuvwxyz1234"},  // 34: first 30
  };
  for (const Case& c : cases) {
    // No registry, size or pixels are given: the names must come from the constructor's file name
    // alone, before anything is loaded.
    AM_MemoryPngGraphic g(nullptr, 0, c.file, 0, 0, nullptr);
    EXPECT_STREQ(g.getName(), c.name) << c.file;
    EXPECT_STREQ(g.getFileName(), c.file);
    EXPECT_EQ(g.getKind(), AM_Graphic::kPng);
    EXPECT_EQ(g.getFrameCount(), 1);
  }
  // One byte of the field is left for the terminating zero, hence kFileNameSize - 1 below.
  const std::string longFile(1000, 'x');  // kept to the field, never past it
  AM_MemoryPngGraphic g(nullptr, 0, longFile.c_str(), 0, 0, nullptr);
  EXPECT_EQ(std::string(g.getFileName()).size(), std::size_t(AM_PngGraphic::kFileNameSize - 1));
}

TEST(PngGraphic, AdjustmentsOnPremultipliedPixels) {
  struct Case {
    const char* what;
    // In the order exposure, offset, gamma, hue, saturation, value; an empty list leaves all of
    // them zero.
    float adjustment[AM_Graphic::kAdjustmentCount];
    // Works as the exponent 1 / factor on a channel scaled to 0 .. 1: with 2, byte 64 gives 255 x
    // sqrt(64 / 255) = 127.7, so 128, while 0 and 255 stay. A factor as near to 1 as 1.0005 must
    // change no byte.
    float gammaFactor;
    Pixel in, out;
    bool hasAlpha;
  };
  // In the translucent offset case blue 64 becomes 127, plus 10 is 137, and 137 x 128 / 255 rounds
  // to 69; green 0 becomes 10 and ends as 5. Saturation -100 turns pure red white, not mid-grey,
  // because the largest channel, 255, is kept and the others rise to it.
  const Case cases[] = {
      {"nothing to do", {}, 1.0005f, {10, 20, 30, 255}, {10, 20, 30, 255}, false},
      {"nothing to do, translucent", {}, 1.0f, {10, 20, 30, 40}, {10, 20, 30, 40}, true},
      {"exposure 3 doubles",
       {3, 0, 0, 0, 0, 0},
       1.0f,
       {10, 20, 100, 255},
       {20, 40, 200, 255},
       false},
      {"exposure limits at 255",
       {3, 0, 0, 0, 0, 0},
       1.0f,
       {200, 0, 0, 255},
       {255, 0, 0, 255},
       false},
      {"offset adds", {0, 5, 0, 0, 0, 0}, 1.0f, {10, 0, 250, 255}, {15, 5, 255, 255}, false},
      {"gamma factor 2", {}, 2.0f, {64, 0, 255, 255}, {128, 0, 255, 255}, false},
      {"gamma adjustment adds to the factor",
       {0, 0, 1, 0, 0, 0},
       1.0f,
       {64, 0, 255, 255},
       {128, 0, 255, 255},
       false},
      // Unpremultiplied (64 -> 127, 128 -> 255 at alpha 128), the curve, premultiplied again
      // as c x 128 / 255 rounded: a full colour byte comes back as the alpha itself.
      {"translucent offset", {0, 10, 0, 0, 0, 0}, 1.0f, {64, 0, 128, 128}, {69, 5, 128, 128}, true},
      {"hue 180: red to cyan",
       {0, 0, 0, 180, 0, 0},
       1.0f,
       {0, 0, 255, 255},
       {255, 255, 0, 255},
       false},
      {"hue -180 wraps too",
       {0, 0, 0, -180, 0, 0},
       1.0f,
       {0, 0, 255, 255},
       {255, 255, 0, 255},
       false},
      {"saturation -100 is grey",
       {0, 0, 0, 0, -100, 0},
       1.0f,
       {0, 0, 255, 255},
       {255, 255, 255, 255},
       false},
      {"value -100 is black",
       {0, 0, 0, 0, 0, -100},
       1.0f,
       {0, 128, 255, 255},
       {0, 0, 0, 255},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> pixels = solid(3, 1, c.in);
    AM_MemoryPngGraphic g(nullptr, 0, "x.png", 3, 1, pixels.data());
    for (int k = 0; k < AM_Graphic::kAdjustmentCount; ++k) g.setAdjustment(k, c.adjustment[k]);
    std::vector<std::uint8_t> work = pixels;
    // The pixels are changed in place, so a copy is passed. The 3 counts pixels; the buffer holds
    // 12 bytes.
    g.applyAdjustments(work.data(), 3, c.gammaFactor);
    EXPECT_EQ(first(work), c.out);
    // Expected true just for the inputs whose alpha is below 255, also when there is nothing to
    // adjust.
    EXPECT_EQ(g.hasAlpha(), c.hasAlpha);
  }
}

TEST(PngGraphic, AdjustmentTotalsAddUpTheGraphicsAbove) {
  trx_test::LogCapture log;
  AM_MemoryPngGraphic base(nullptr, 0, "base.png", 0, 0, nullptr);
  // On the heap and not deleted here, because it is handed to base as its child.
  auto* derived = new AM_MemoryPngGraphic(nullptr, 0, "derived.png", 0, 0, nullptr);
  base.add(derived);
  base.setAdjustment(AM_Graphic::kExposure, 1.5f);
  derived->setAdjustment(AM_Graphic::kExposure, 0.5f);
  derived->setAdjustment(AM_Graphic::kValue, -2.0f);
  // 0.5 of its own plus 1.5 from base. The sum runs upwards only, so base below still answers 1.5.
  EXPECT_EQ(AM_PngGraphic::sumAdjustment(derived, AM_Graphic::kExposure), 2.0f);
  EXPECT_EQ(AM_PngGraphic::sumAdjustment(&base, AM_Graphic::kExposure), 1.5f);
  // An index past kValue, which is 5, adds nothing, and neither does a null graphic.
  EXPECT_EQ(AM_PngGraphic::sumAdjustment(derived, 6), 0.0f);
  EXPECT_EQ(AM_PngGraphic::sumAdjustment(nullptr, 0), 0.0f);
  EXPECT_TRUE(AM_PngGraphic::hasAnyAdjustment(derived));
  // Setting an adjustment logs the graphic's name, the index and the value, so the capture has to
  // exist before the calls above.
  EXPECT_TRUE(log.contains("derived Adjustment 5 = -2.0"));
  AM_MemoryPngGraphic plain(nullptr, 0, "plain.png", 0, 0, nullptr);
  EXPECT_FALSE(AM_PngGraphic::hasAnyAdjustment(&plain));
}

// Of 14 graphics 13 are in use, so successive requests load 10, then 3, then none. The unused one
// must stay unloaded throughout.
TEST(PngGraphic, ImageLoadRequestLoadsAtMostTenUsedGraphicsPerBroadcast) {
  AM_ObjectHost host(64);
  AM_GraphicsRegistry registry(&host);
  const std::vector<std::uint8_t> pixels = solid(2, 2, {1, 2, 3, 255});
  std::vector<AM_MemoryPngGraphic*> graphics;
  for (int i = 0; i < 14; ++i) {
    const std::string file = "image" + std::to_string(i) + ".png";
    auto* g = new AM_MemoryPngGraphic(&registry, 0, file.c_str(), 2, 2, pixels.data());
    registry.addGraphic(g);
    if (i != 3) g->retain();  // one graphic nobody uses
    graphics.push_back(g);
  }
  auto request = [&] {
    // Starts at zero for each broadcast and is shared by all receivers through the pointer, which
    // is how the limit of ten holds across separate graphics.
    std::uint32_t counter = 0;
    host.broadcast(nullptr, AM_Graphic::kMessageMask, AM_Graphic::kMessageLoadImages, 0, &counter);
    return counter;
  };
  EXPECT_EQ(request(), 10u);
  EXPECT_EQ(request(), 3u);
  EXPECT_EQ(request(), 0u);  // the loader stops here
  for (int i = 0; i < 14; ++i) EXPECT_EQ(graphics[std::size_t(i)]->isLoaded(), i != 3) << i;
  // Without a counter the request must still be survived; getting past this line is the whole
  // check.
  host.broadcast(nullptr, AM_Graphic::kMessageMask, AM_Graphic::kMessageLoadImages, 0, nullptr);
}

TEST(PngGraphic, MemoryGraphicLoadsPaintsAndReloads) {
  AM_ObjectHost host(64);
  AM_GraphicsRegistry registry(&host);
  // 2 x 2: red, green / blue, half-transparent white.
  const std::vector<std::uint8_t> pixels = {0,   0, 255, 255, 0,   255, 0,   255,
                                            255, 0, 0,   255, 128, 128, 128, 128};
  auto* g = new AM_MemoryPngGraphic(&registry, 0, "quad.png", 2, 2, pixels.data());
  registry.addGraphic(g);
  EXPECT_FALSE(g->isLoaded());
  EXPECT_EQ(g->getWidth(), 2.0f);  // asking the size loads
  EXPECT_TRUE(g->isLoaded());
  EXPECT_TRUE(g->hasAlpha());
  EXPECT_TRUE(g->load());  // already loaded

  AM_MemoryContext context(6, 6);
  context.setOrigin(2, 2);
  g->paint(&context, {1, 0, 2, 2}, 0.0f);  // at (3, 2): origin plus the rectangle
  EXPECT_EQ(pixelAt(context, 3, 2), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(context, 4, 2), (Pixel{0, 255, 0, 255}));
  // The destination was clear, so the premultiplied bytes arrive unchanged.
  EXPECT_EQ(pixelAt(context, 4, 3), (Pixel{128, 128, 128, 128}));
  // The origin itself stays clear, as the rectangle starts one pixel to its right.
  EXPECT_EQ(pixelAt(context, 2, 2), (Pixel{0, 0, 0, 0}));
  // At scale 2 the image covers twice the pixels.
  AM_MemoryContext doubled(4, 4);
  doubled.setScale(2.0f);
  g->paint(&doubled, {0, 0, 2, 2}, 0.0f);
  // Bounds instead of exact bytes, since enlarging may blend neighbouring colours.
  EXPECT_GT(pixelAt(doubled, 0, 0).r, 240);
  EXPECT_GT(pixelAt(doubled, 3, 0).g, 100);
  EXPECT_GT(pixelAt(doubled, 0, 3).b, 100);

  // Turned by 90 degrees clockwise: the top-left red goes to the top right.
  AM_MemoryContext turned(2, 2);
  g->paint(&turned, {0, 0, 2, 2}, 0.0f, 90.0f, 1.0f, nullptr, nullptr);
  EXPECT_EQ(pixelAt(turned, 1, 0), (Pixel{0, 0, 255, 255}));
  // Blue comes up from the bottom left, so the turn is about the rectangle's centre.
  EXPECT_EQ(pixelAt(turned, 0, 0), (Pixel{255, 0, 0, 255}));
  // Half alpha: half the bytes; alpha 0 paints nothing.
  AM_MemoryContext faded(2, 2);
  g->paint(&faded, {0, 0, 2, 2}, 0.0f, 0.0f, 0.5f, nullptr, nullptr);
  // 255 x 0.5 = 127.5 is cut to 127, and alpha is scaled like the colours to keep the pixel
  // premultiplied.
  EXPECT_EQ(pixelAt(faded, 0, 0), (Pixel{0, 0, 127, 127}));
  AM_MemoryContext none(2, 2);
  g->paint(&none, {0, 0, 2, 2}, 0.0f, 0.0f, 0.0f, nullptr, nullptr);
  EXPECT_EQ(trx_test::coveredArea(none), 0.0);

  // A reload makes the pixels again through the adjustments and tells who shows the graphic.
  trx_test::ChangeCounter control(host);
  g->setAdjustment(AM_Graphic::kOffset, 20.0f);
  // The answer is false although the pixels were made again, as the byte check below shows.
  EXPECT_FALSE(g->reload(false));
  // The counter was there before setAdjustment, so one message covers both calls: the adjustment
  // and the reload do not each send one.
  EXPECT_EQ(control.changes, 1);
  const std::uint8_t* loaded = g->pixels().buffer();
  EXPECT_EQ(loaded[0], 20);  // blue of the red pixel: 0 + 20

  // A graphic without an image fails to load, every time it is asked.
  AM_MemoryPngGraphic empty(nullptr, 0, "empty.png", 0, 0, nullptr);
  // Both calls answer true while isLoaded stays false, so their result can't be read as success.
  EXPECT_TRUE(empty.ensureLoaded());
  EXPECT_TRUE(empty.load());
  EXPECT_FALSE(empty.isLoaded());
  empty.paint(&none, {0, 0, 2, 2}, 0.0f);
  // With no image to measure, the width falls back to 256, as for a frame graphic without frames.
  EXPECT_EQ(empty.getWidth(), 256.0f);
}

TEST(PngGraphic, PngGraphicsWriteNoLines) {
  const std::vector<std::uint8_t> pixels = solid(1, 1, {0, 0, 0, 255});
  AM_MemoryPngGraphic g(nullptr, 0, "dot.png", 1, 1, pixels.data());
  // Marked as used, so the empty output can't be put down to the graphic being unused; a frame
  // graphic does write its line once retained.
  g.retain();
  std::string out;
  g.receive(nullptr, AM_GuiObject::kMessageWriteSetup, 0, &out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace png_graphic_test_cpp
