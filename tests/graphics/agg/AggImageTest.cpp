// The image operations of the AGG context: copies and premultiplied blends clipped to the clip,
// the map and the image; the size rule of drawGraphic; enlargements; resampling and turning.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AggTestSupport.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"
#include "TempFolder.h"

namespace agg_image_test_cpp {
namespace {

namespace {

using trx_test::Pixel;
using trx_test::pixelAt;

// An opaque w x h image with pixel (x, y) = (r, g, b) = (x, y, 200), written with libpng's
// simplified writer.
std::filesystem::path writeRamp(const trx_test::TempFolder& folder, int w, int h) {
  std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = rgb.data() + (std::size_t(y) * w + x) * 3;
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = 200;
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGB;
  const std::filesystem::path path = folder / "ramp.png";
  EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
  return path;
}

Pixel ramp(int x, int y) { return {200, y, x, 255}; }

class AggImage : public testing::Test {
 protected:
  void SetUp() override {
    mRamp = std::make_unique<AM_AGG_Graphic>(nullptr, writeRamp(mFolder, 100, 50), "ramp.png", 0);
    ASSERT_FALSE(mRamp->ensureLoaded());
    mSmall = std::make_unique<AM_AGG_Graphic>(nullptr, trx_test::fixture("interlaced.png"),
                                              "interlaced.png", 0);
    ASSERT_FALSE(mSmall->ensureLoaded());
  }
  static Pixel small(int x, int y) { return {16 * (x + y), 32 * y, 32 * x, 255}; }

  trx_test::TempFolder mFolder{"agg-image"};
  std::unique_ptr<AM_AGG_Graphic> mRamp, mSmall;
};

}  // namespace

TEST_F(AggImage, DrawGraphicCopiesWithinAPixelOfItsSizeAndResamplesOtherwise) {
  AM_AGG_Context copied(200, 100);
  copied.drawGraphic(mRamp.get(), {0, 0, 101, 50});
  EXPECT_EQ(pixelAt(copied, 0, 0), ramp(0, 0));
  EXPECT_EQ(pixelAt(copied, 99, 49), ramp(99, 49));
  EXPECT_EQ(pixelAt(copied, 100, 10).a, 0);  // copied at its own size, not stretched

  AM_AGG_Context resampled(200, 100);
  resampled.drawGraphic(mRamp.get(), {0, 0, 120, 60});
  EXPECT_EQ(pixelAt(resampled, 110, 30).a, 255);  // stretched over the whole target
  EXPECT_EQ(pixelAt(resampled, 120, 30).a, 0);
  const Pixel middle = pixelAt(resampled, 60, 30);  // image point (50.4, 25.4)
  EXPECT_NEAR(middle.r, 50, 1);
  EXPECT_NEAR(middle.g, 25, 1);
  EXPECT_EQ(middle.b, 200);

  // At scale 2 a 50 x 25 rectangle is the image's own size.
  AM_AGG_Context scaled(200, 100);
  scaled.setScale(2.0f);
  scaled.setClip({0, 0, 100, 50});
  scaled.drawGraphic(mRamp.get(), {0, 0, 50, 25});
  EXPECT_EQ(pixelAt(scaled, 99, 49), ramp(99, 49));
}

TEST_F(AggImage, CopiesStayInsideTheClipTheMapAndTheImage) {
  struct Case {
    const char* what;
    AM_Rect clip, rect;
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> copied;  // target <- image
    std::vector<std::pair<int, int>> untouched;
  };
  const Case cases[] = {
      {"whole",
       {0, 0, 20, 20},
       {2, 3, 8, 8},
       {{{2, 3}, {0, 0}}, {{9, 10}, {7, 7}}},
       {{10, 11}, {1, 3}}},
      {"past the map's end", {0, 0, 20, 20}, {16, 16, 8, 8}, {{{19, 19}, {3, 3}}}, {{15, 15}}},
      {"before the map's start",
       {-10, -10, 40, 40},
       {-4, -4, 8, 8},
       {{{0, 0}, {4, 4}}, {{3, 3}, {7, 7}}},
       {{4, 4}}},
      {"larger than the image",
       {0, 0, 20, 20},
       {0, 0, 18, 18},
       {{{7, 7}, {7, 7}}},
       {{8, 8}, {12, 3}}},
      // Cut on all sides; a cut on the right and the bottom copies one pixel more.
      {"clipped",
       {2, 2, 4, 4},
       {0, 0, 8, 8},
       {{{2, 2}, {2, 2}}, {{6, 6}, {6, 6}}},
       {{1, 1}, {7, 7}}},
      {"outside the clip", {10, 10, 4, 4}, {0, 0, 8, 8}, {}, {{0, 0}, {5, 5}, {11, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool blend : {false, true}) {
      AM_AGG_Context context(20, 20);
      context.setClip(c.clip);
      if (blend)
        context.blendPixmap(mSmall.get(), c.rect);
      else
        context.copyPixmap(mSmall.get(), c.rect);
      for (auto [target, source] : c.copied)
        EXPECT_EQ(pixelAt(context, target.first, target.second), small(source.first, source.second))
            << target.first << "," << target.second;
      for (auto [x, y] : c.untouched) EXPECT_EQ(pixelAt(context, x, y).a, 0) << x << "," << y;
    }
  }
}

TEST_F(AggImage, BlendingIsThePremultipliedOver) {
  auto rgba =
      std::make_unique<AM_AGG_Graphic>(nullptr, trx_test::fixture("rgba.png"), "rgba.png", 0);
  ASSERT_FALSE(rgba->ensureLoaded());
  AM_AGG_Context context(2, 2);
  context.setPaintRGBA(0, 0, 1, 1);
  context.fillRect({0, 0, 2, 2});
  context.drawGraphic(rgba.get(), {0, 0, 2, 2});                 // transparent: blended
  EXPECT_EQ(pixelAt(context, 0, 0), (Pixel{0, 0, 255, 255}));    // opaque red
  EXPECT_EQ(pixelAt(context, 1, 0), (Pixel{127, 128, 0, 255}));  // half green over blue
  EXPECT_EQ(pixelAt(context, 0, 1), (Pixel{255, 0, 0, 255}));    // clear: blue stays
}

TEST_F(AggImage, EnlargementsByTwoAndFiveHalves) {
  AM_AGG_Context doubled(20, 20);
  doubled.copyPixmapDouble(mSmall.get(), {0, 0, 16, 16});
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(pixelAt(doubled, 2 * k, 2 * k), small(k, k));
    EXPECT_EQ(pixelAt(doubled, 2 * k + 1, 2 * k), small(k, k));
    EXPECT_EQ(pixelAt(doubled, 2 * k + 1, 2 * k + 1), small(k, k));
  }
  EXPECT_EQ(pixelAt(doubled, 16, 16).a, 0);

  AM_AGG_Context five(20, 20);
  five.copyPixmapFiveHalves(mSmall.get(), {0, 0, 20, 20});
  // The first 5 x 5 block from Z X / W Y = image (0, 0) (1, 0) / (0, 1) (1, 1).
  const char* rows[5] = {"ZZZXX", "ZZXXX", "ZWZYX", "WWYYY", "WWWYY"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const char which = rows[y][x];
      const Pixel expected =
          small(which == 'X' || which == 'Y' ? 1 : 0, which == 'W' || which == 'Y' ? 1 : 0);
      EXPECT_EQ(pixelAt(five, x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(pixelAt(five, 5, 5), small(2, 2));  // the next block starts with its own Z
  EXPECT_EQ(pixelAt(five, 19, 19), small(7, 7));
}

TEST_F(AggImage, TurnedHalfWayTheImageIsUpsideDown) {
  AM_AGG_Context context(8, 8);
  context.drawGraphicRotated(mSmall.get(), {0, 0, 8, 8}, 180.0f, 1.0f);
  for (int y = 1; y < 7; ++y)
    for (int x = 1; x < 7; ++x) {
      const Pixel p = pixelAt(context, x, y), e = small(7 - x, 7 - y);
      EXPECT_NEAR(p.r, e.r, 2) << x << "," << y;
      EXPECT_NEAR(p.g, e.g, 2) << x << "," << y;
    }
  // A paint with an angle turns it too; another context's pixel map scales into a rectangle.
  AM_AGG_Context painted(8, 8);
  mSmall->paint(&painted, {0, 0, 8, 8}, 0.0f, 180.0f, 1.0f, nullptr, nullptr);
  EXPECT_NEAR(pixelAt(painted, 1, 1).r, small(6, 6).r, 2);
  AM_AGG_Context scaled(16, 16);
  scaled.drawPixmapScaled(context.pixelMap(), {0, 0, 16, 16});
  EXPECT_NEAR(pixelAt(scaled, 3, 3).r, pixelAt(context, 1, 1).r, 8);
}

TEST_F(AggImage, MissingPixelsDrawNothing) {
  trx_test::LogCapture log;
  AM_AGG_Graphic unloaded(nullptr, mFolder / "none.png", "none.png", 0);
  AM_AGG_Context context(8, 8);
  context.copyPixmap(&unloaded, {0, 0, 8, 8});
  context.drawGraphic(nullptr, {0, 0, 8, 8});
  context.drawPixmapScaled(nullptr, {0, 0, 8, 8});
  EXPECT_DOUBLE_EQ(trx_test::coveredArea(context), 0.0);
  EXPECT_TRUE(log.contains("Graphic is NULL"));
}

}  // namespace
}  // namespace agg_image_test_cpp
