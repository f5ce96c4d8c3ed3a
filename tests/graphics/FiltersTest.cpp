// The whole-buffer filters of the drawing context on small fixtures: the exact byte arithmetic of
// fading, masking and gamma, the directions of the smoothing passes, the blur kernel's reach,
// repeatable seeded noise and the hue changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "AM_MemoryContext.h"
#include "AM_UnpremultiplyTable.h"
#include "AM_VectorLevel.h"
#include "GraphicsTestSupport.h"
#include "ScopedEnv.h"

namespace filters_test_cpp {
namespace {

namespace {

using trx_test::Pixel;
using trx_test::pixelAt;
using trx_test::setPixel;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void fill(AM_Context& context, Pixel p) {
  for (int y = 0; y < context.height(); ++y)
    for (int x = 0; x < context.width(); ++x) setPixel(context, x, y, p);
}

std::vector<std::uint8_t> bytes(const AM_Context& context) {
  return {context.buffer(),
          context.buffer() + std::size_t(context.stride()) * std::size_t(context.height()) * 4};
}

// A context lent a buffer whose rows are longer than its width, as window back ends have.
class PaddedContext : public AM_MemoryContext {
 public:
  PaddedContext(int width, int stride, int height)
      : mPixels(std::size_t(stride) * std::size_t(height) * 4, 0xAB) {
    attachBuffer(mPixels.data(), width, stride, height);
  }
  std::vector<std::uint8_t> mPixels;
};

}  // namespace

TEST(Filters, FadeScalesEveryByteOrClearsOrLeaves) {
  struct Case {
    float alpha;
    int in, out;
  };
  const Case cases[] = {
      {1.0f, 255, 255}, {1.5f, 255, 255}, {0.999f, 255, 253}, {0.999f, 1, 0}, {0.5f, 200, 99},
      {0.5f, 255, 126}, {0.003f, 255, 0}, {0.0f, 9, 0},       {-2.0f, 9, 0},  {kNaN, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    // 5 x 3 pixels: 60 bytes, so that both the 16-byte steps and the byte-by-byte rest run.
    AM_MemoryContext context(5, 3);
    fill(context, {c.in, c.in, c.in, c.in});
    context.fade(c.alpha);
    for (std::uint8_t b : bytes(context)) ASSERT_EQ(b, c.out);
  }
}

TEST(Filters, FadeLeavesTheRowPaddingAlone) {
  PaddedContext context(3, 7, 2);  // 3 pixels of each 7-pixel row are the picture
  context.fade(0.5f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) {
      const int expected = x < 3 ? (0xAB * 127) >> 8 : 0xAB;
      EXPECT_EQ(context.mPixels[std::size_t(y * 7 + x) * 4], expected) << x << "," << y;
    }
}

TEST(Filters, MaskWithScalesByTheMaskAlpha) {
  struct Case {
    int maskAlpha;
    float opacity;
    bool invert;
    int in, out;
  };
  const Case cases[] = {
      {255, 1.0f, false, 200, 200},  // (200 x 255 + 255) >> 8
      {255, 1.0f, true, 200, 0},
      {128, 1.0f, false, 200, 100},  // (200 x 128 + 255) >> 8
      {128, 0.5f, false, 200, 50},   // (200 x (128 x 127 + 255) + 255) >> 16
      {128, 0.5f, true, 200, 50},    // 255 - 128 = 127: (200 x (127 x 127 + 255) + 255) >> 16
      {0, 1.0f, false, 200, 0},
      {255, 2.0f, false, 200, 198},  // opacity 2: 510 kept to 8 bits is 254
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maskAlpha << " " << c.opacity << " " << c.invert);
    AM_MemoryContext picture(4, 4), mask(2, 3);
    fill(picture, {c.in, c.in, c.in, c.in});
    fill(mask, {0, 0, 0, c.maskAlpha});
    picture.maskWith(&mask, c.opacity, c.invert);
    EXPECT_EQ(pixelAt(picture, 1, 2), (Pixel{c.out, c.out, c.out, c.out}));
    // Only the rows and columns both have.
    EXPECT_EQ(pixelAt(picture, 2, 0), (Pixel{c.in, c.in, c.in, c.in}));
    EXPECT_EQ(pixelAt(picture, 0, 3), (Pixel{c.in, c.in, c.in, c.in}));
  }
}

TEST(Filters, GreyAndAlphaConversions) {
  AM_MemoryContext picture(3, 1), source(2, 1);
  setPixel(source, 0, 0, {1, 2, 3, 77});
  setPixel(source, 1, 0, {1, 2, 3, 0});
  fill(picture, {9, 9, 9, 9});
  picture.alphaToGrey(&source);
  EXPECT_EQ(pixelAt(picture, 0, 0), (Pixel{77, 77, 77, 77}));
  EXPECT_EQ(pixelAt(picture, 1, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(picture, 2, 0), (Pixel{9, 9, 9, 9}));  // beyond the source

  AM_MemoryContext grey(4, 1);
  setPixel(grey, 0, 0, {0, 4, 3, 255});        // 3-4-5
  setPixel(grey, 1, 0, {255, 255, 255, 255});  // 441: no more than the alpha
  setPixel(grey, 2, 0, {60, 60, 60, 100});     // 103.9 above the alpha 100: 100
  setPixel(grey, 3, 0, {5, 6, 7, 0});          // no alpha: untouched
  grey.toMagnitudeGrey();
  EXPECT_EQ(pixelAt(grey, 0, 0), (Pixel{5, 5, 5, 255}));
  EXPECT_EQ(pixelAt(grey, 1, 0), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(grey, 2, 0), (Pixel{100, 100, 100, 100}));
  EXPECT_EQ(pixelAt(grey, 3, 0), (Pixel{5, 6, 7, 0}));

  grey.alphaFromBlue();
  EXPECT_EQ(pixelAt(grey, 0, 0), (Pixel{5, 5, 5, 5}));
  EXPECT_EQ(pixelAt(grey, 3, 0), (Pixel{5, 6, 7, 0}));
}

TEST(Filters, SmearRunsEachPassInItsDirection) {
  // One bright pixel at the left end of a row, or the right end: only the pass that starts
  // there carries it along. Running values: 127.5, 63.75, 31.875, 15.9.
  struct Case {
    const char* what;
    float right, left, down, up;
    int brightX;
    std::vector<int> row;
  };
  const Case cases[] = {
      {"rightward", 0.5f, 0, 0, 0, 0, {127, 63, 31, 15}},
      {"rightward from the wrong end", 0.5f, 0, 0, 0, 3, {0, 0, 0, 127}},
      {"leftward", 0, 0.5f, 0, 0, 3, {15, 31, 63, 127}},
      // Columns one pixel high: 127.5 down, then half of 127 up.
      {"vertical passes keep to their column", 0, 0, 0.5f, 0.5f, 0, {63, 0, 0, 0}},
      {"nothing", 0, 0, 0, 0, 0, {255, 0, 0, 0}},
      {"negative strengths run no pass", -1, -1, -1, -1, 0, {255, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_MemoryContext context(4, 1);
    setPixel(context, c.brightX, 0, {255, 255, 255, 255});
    context.smear(c.right, c.left, c.down, c.up);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(context, x, 0).a, c.row[std::size_t(x)]) << x;
  }
  // Columns: the same arithmetic downwards.
  AM_MemoryContext column(1, 4);
  setPixel(column, 0, 0, {255, 255, 255, 255});
  column.smear(0, 0, 0.5f, 0);
  EXPECT_EQ(trx_test::alphaBytes(column), (std::vector<int>{127, 63, 31, 15}));
}

TEST(Filters, SmearGradedChangesTheStrengthAlongThePass) {
  // Factor 1 - strength from 1 (start strength 0) to 0.25 (end 1) in steps of 0.25: the first
  // pixel passes unchanged, the later ones follow less and less.
  AM_MemoryContext graded(4, 1), constant(4, 1);
  for (int x = 0; x < 4; ++x) {
    setPixel(graded, x, 0, {0, 0, 0, x == 0 ? 200 : 0});
    setPixel(constant, x, 0, {0, 0, 0, x == 0 ? 200 : 0});
  }
  graded.smearGraded(0, 0, 0, 0, 1, 0, 0, 0);
  // 200, then 200 - 200 x 0.75 = 50, 50 - 50 x 0.5 = 25, 25 - 25 x 0.25 = 18.75.
  EXPECT_EQ(trx_test::alphaBytes(graded), (std::vector<int>{200, 50, 25, 18}));
  // Equal start and end strengths are smear.
  AM_MemoryContext same(4, 1);
  setPixel(same, 0, 0, {0, 0, 0, 200});
  same.smearGraded(0.5f, 0, 0, 0, 0.5f, 0, 0, 0);
  constant.smear(0.5f, 0, 0, 0);
  EXPECT_EQ(bytes(same), bytes(constant));
}

TEST(Filters, RowPassesTreatEveryRowAsIfAlone) {
  // Seven rows of different pictures (rows are smeared in groups of four, then one by one):
  // each row of the whole smeared picture equals that row smeared on its own.
  std::mt19937 random(7u);
  AM_MemoryContext whole(13, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const int a = int(random() % 256u);
      setPixel(whole, x, y, {int(random() % unsigned(a + 1)), a / 2, a / 3, a});
    }
  const auto smearRows = [](AM_Context& c) { c.smearGraded(0.6f, 0.2f, 0, 0, 0.1f, 0.9f, 0, 0); };
  for (int y = 0; y < 7; ++y) {
    AM_MemoryContext alone(13, 1);
    for (int x = 0; x < 13; ++x) setPixel(alone, x, 0, pixelAt(whole, x, y));
    smearRows(alone);
    const std::vector<std::uint8_t> expected = bytes(alone);
    AM_MemoryContext copy(13, 7);
    std::memcpy(copy.buffer(), whole.buffer(), bytes(whole).size());
    smearRows(copy);
    const std::vector<std::uint8_t> all = bytes(copy);
    EXPECT_EQ(std::vector<std::uint8_t>(all.begin() + 13 * 4 * y, all.begin() + 13 * 4 * (y + 1)),
              expected)
        << "row " << y;
  }
}

TEST(Filters, EveryLineIsSmearedAsIfAlone) {
  // Lines are smeared four at a time and the ones left over one by one: each row (each column)
  // of a smeared 7 x 7 picture, whose rows are padded to 9 pixels, equals that line smeared as
  // a picture of its own. A negative strength overshoots, so colours are also clipped to alpha.
  struct Case {
    bool rows;
    float start, end;  // of both passes along the lines
  };
  const Case cases[] = {{true, -0.5f, 0.3f}, {false, 0.6f, 0.1f}, {false, -0.5f, 0.3f}};
  constexpr int kSize = 7, kStride = 9;
  std::mt19937 random(11u);
  PaddedContext whole(kSize, kStride, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int a = int(random() % 256u);
      setPixel(whole, x, y, {int(random() % unsigned(a + 1)), a / 2, a, a});
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows ? "rows" : "columns");
    const auto smear = [&c](AM_Context& context) {
      if (c.rows)
        context.smearGraded(c.start, c.start, 0, 0, c.end, c.end, 0, 0);
      else
        context.smearGraded(0, 0, c.start, c.start, 0, 0, c.end, c.end);
    };
    PaddedContext copy(kSize, kStride, kSize);
    std::copy(whole.mPixels.begin(), whole.mPixels.end(), copy.mPixels.begin());
    smear(copy);
    for (int x = kSize; x < kStride; ++x)
      EXPECT_EQ(pixelAt(copy, x, 3), (Pixel{171, 171, 171, 171}));
    for (int line = 0; line < kSize; ++line) {
      AM_MemoryContext alone(c.rows ? kSize : 1, c.rows ? 1 : kSize);
      for (int i = 0; i < kSize; ++i)
        setPixel(alone, c.rows ? i : 0, c.rows ? 0 : i,
                 c.rows ? pixelAt(whole, i, line) : pixelAt(whole, line, i));
      smear(alone);
      for (int i = 0; i < kSize; ++i)
        EXPECT_EQ(c.rows ? pixelAt(copy, i, line) : pixelAt(copy, line, i),
                  c.rows ? pixelAt(alone, i, 0) : pixelAt(alone, 0, i))
            << "line " << line << " pixel " << i;
    }
  }
}

TEST(Filters, WideAndBaselineSmoothingGiveTheSameBytes) {
  // The AVX2 passes take eight lines at a time and hand the rest to the baseline, and skip lines
  // at rest over zero bytes: pictures with whole groups, leftovers both ways and fewer than
  // eight lines, random words (colours above alpha too) dense or sparse among zero bytes, padded
  // rows that must stay as they were, and strengths that overshoot or are NaN.
  if (AM_Platform::vectorLevel() != AM_Platform::VectorLevel::kAvx2)
    GTEST_SKIP() << "no AVX2 on this processor";
  struct Size {
    int width, stride, height;
  };
  const Size sizes[] = {{8, 8, 8},  {19, 23, 17}, {40, 40, 3},
                        {5, 7, 30}, {64, 64, 64}, {100, 104, 16}};
  struct Strengths {
    float start[4], end[4];
  };
  const Strengths strengths[] = {
      {{0.2f, 0.2f, 0.8f, 0.8f}, {0.2f, 0.2f, 0.1f, 0.1f}},
      {{0.1f, 0.1f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.8f, 0.8f}},
      {{-0.5f, 0.6f, -0.5f, 0.6f}, {0.3f, 0.1f, 0.3f, 0.1f}},
      {{kNaN, 0, 0, 0.5f}, {0.5f, 0, 0, kNaN}},
      // One pass alone: a pair of passes could undo a fault that moves pixels.
      {{0.3f, 0, 0, 0}, {0.6f, 0, 0, 0}},
      {{0, 0, 0, 0.3f}, {0, 0, 0, 0.1f}},
  };
  std::mt19937 random(72u);
  for (const Size& size : sizes)
    for (const unsigned sparse : {1u, 40u}) {
      PaddedContext picture(size.width, size.stride, size.height);
      for (std::size_t i = 0; i < picture.mPixels.size(); i += 4) {
        const bool set = random() % sparse == 0;
        for (std::size_t b = 0; b < 4; ++b)
          picture.mPixels[i + b] = set ? std::uint8_t(random()) : 0;
      }
      const auto run = [&](const char* level, const std::function<void(AM_Context&)>& filter) {
        const trx_test::ScopedEnv choice("TROMMELUX_SIMD", level);
        PaddedContext copy(size.width, size.stride, size.height);
        std::copy(picture.mPixels.begin(), picture.mPixels.end(), copy.mPixels.begin());
        filter(copy);
        return copy.mPixels;
      };
      const auto compare = [&](const std::function<void(AM_Context&)>& filter) {
        const std::vector<std::uint8_t> wide = run(nullptr, filter);
        EXPECT_EQ(wide, run("sse2", filter));
        EXPECT_NE(wide, picture.mPixels);
      };
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", 1 in " << sparse);
      for (const Strengths& g : strengths)
        compare([&g](AM_Context& c) {
          c.smearGraded(g.start[0], g.start[1], g.start[2], g.start[3], g.end[0], g.end[1],
                        g.end[2], g.end[3]);
        });
      compare([](AM_Context& c) { c.softenBothWays(0.7f, 0.0f); });
    }
}

TEST(Filters, SoftenBothWaysChoosesItsAxesByDirection) {
  struct Case {
    float direction;
    bool rows, columns;
  };
  // m = trunc(direction x 3), 3 counting as 2: 0 both, 1 columns, 2 rows, anything else none.
  const Case cases[] = {{0.0f, true, true},   {0.2f, true, true},  {0.5f, false, true},
                        {0.9f, true, false},  {1.0f, true, false}, {1.4f, false, false},
                        {-0.5f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    AM_MemoryContext context(5, 5);
    setPixel(context, 2, 2, {255, 255, 255, 255});
    context.softenBothWays(0.5f, c.direction);
    const bool rowMoved = pixelAt(context, 1, 2).a != 0 || pixelAt(context, 3, 2).a != 0;
    const bool columnMoved = pixelAt(context, 2, 1).a != 0 || pixelAt(context, 2, 3).a != 0;
    EXPECT_EQ(rowMoved, c.rows);
    EXPECT_EQ(columnMoved, c.columns);
  }
}

TEST(Filters, ContrastWorksOnUnpremultipliedColour) {
  struct Case {
    float brightness, contrast;
    Pixel in, out;
  };
  const Case cases[] = {
      {0, 1, {0, 255, 192, 255}, {0, 255, 255, 255}},  // (c - 0.5) x 2 + 0.5, limited
      {1, 0, {0, 10, 20, 255}, {255, 255, 255, 255}},  // brightness 1 saturates
      {-1, 0, {200, 10, 20, 255}, {0, 0, 0, 255}},     // -1 blackens
      {0.5f, 0, {7, 8, 9, 0}, {0, 0, 0, 0}},           // no alpha: 0 in all four bytes
  };
  for (const Case& c : cases) {
    AM_MemoryContext context(1, 1);
    setPixel(context, 0, 0, c.in);
    context.adjustContrast(c.brightness, c.contrast);
    EXPECT_EQ(pixelAt(context, 0, 0), c.out) << c.brightness << " " << c.contrast;
  }
  // Half alpha: the straight colours 0, 1 and 0.5 become 0, 1 and 0.5 again, premultiplied.
  AM_MemoryContext half(1, 1);
  setPixel(half, 0, 0, {0, 128, 64, 128});
  half.adjustContrast(0, 1);
  const Pixel p = pixelAt(half, 0, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_NEAR(p.g, 128, 1);
  EXPECT_NEAR(p.r, 64, 1);
  EXPECT_NEAR(p.a, 128, 1);
}

TEST(Filters, GammaGoesThroughTheUnpremultiplyTable) {
  const std::uint8_t* table = unpremultiplyTable();
  EXPECT_EQ(rowStartOfAlpha(255) + 256, kUnpremultiplyTableSize);  // 32,896 bytes
  EXPECT_EQ(unpremultiplied(table, 128, 64), (255 * 64 + 32) / 128);
  EXPECT_EQ(unpremultiplied(table, 0, 0), 0);
  EXPECT_EQ(unpremultiplied(table, 100, 200), 255);  // above its alpha: read as the alpha

  struct Case {
    float gamma;
    Pixel in, out;
  };
  const Case cases[] = {
      {1, {255, 128, 0, 255}, {254, 127, 0, 255}},   // (255 v + 127) >> 8
      {2, {64, 64, 64, 255}, {127, 127, 127, 255}},  // sqrt: 128, then (128 x 255 + 127) >> 8
      {1, {128, 64, 0, 128}, {127, 63, 0, 128}},     // translucent: 255 and 127 times 128
      {1, {200, 10, 10, 100}, {100, 10, 10, 100}},   // a colour above the alpha stays in bounds
      {0, {40, 255, 0, 255}, {0, 254, 0, 255}},      // gamma 0: all but full to 0
  };
  for (const Case& c : cases) {
    AM_MemoryContext context(1, 1);
    setPixel(context, 0, 0, c.in);
    context.applyGamma(c.gamma);
    EXPECT_EQ(pixelAt(context, 0, 0), c.out) << c.gamma;
  }
}

TEST(Filters, GaussianBlurReachesHalfItsTapsAndNoFurther) {
  // A single opaque pixel spreads trunc(r + 0.5) pixels each way along rows and columns, where r
  // is the radius limited to 1 .. 15: 2 half + 1 taps.
  struct Case {
    float radius;
    int half;
  };
  const Case cases[] = {{1, 1},    {0.2f, 1}, {kNaN, 1}, {2.4f, 2},
                        {2.5f, 3}, {3, 3},    {15, 15},  {40, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    AM_MemoryContext context(41, 41);
    setPixel(context, 20, 20, {255, 255, 255, 255});
    context.gaussianBlur(c.radius);
    // The farthest taps carry little: the first pass keeps a trace only within its reach.
    int reach = 0;
    for (int x = 21; x < 41; ++x)
      if (pixelAt(context, x, 20).a != 0 || pixelAt(context, 20, x).a != 0) reach = x - 20;
    EXPECT_LE(reach, c.half);
    EXPECT_EQ(pixelAt(context, 20 + c.half + 1, 20).a, 0);
    EXPECT_EQ(pixelAt(context, 20 - c.half - 1, 20).a, 0);
    EXPECT_EQ(pixelAt(context, 20, 20 + c.half + 1).a, 0);
    // Symmetric about the pixel.
    for (int d = 1; d <= c.half; ++d) {
      EXPECT_EQ(pixelAt(context, 20 + d, 20), pixelAt(context, 20 - d, 20)) << d;
      EXPECT_EQ(pixelAt(context, 20, 20 + d), pixelAt(context, 20, 20 - d)) << d;
    }
  }
}

TEST(Filters, GaussianBlurTapsFollowTheKernel) {
  // Radius 3: sigma 1, 7 taps e^(-k^2 / 2) normalised. The row pass, truncated, then the column
  // pass over that, truncated.
  double taps[7], sum = 0;
  for (int k = 0; k < 7; ++k) sum += taps[k] = std::exp(-double((k - 3) * (k - 3)) / 2.0);
  for (double& t : taps) t /= sum;
  AM_MemoryContext context(15, 15);
  setPixel(context, 7, 7, {0, 0, 0, 255});
  context.gaussianBlur(3);
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      // The column pass spreads the row's result downwards and upwards.
      const int rowValue = int(255 * taps[dx + 3]);
      const int expected = int(rowValue * taps[dy + 3]);
      EXPECT_NEAR(pixelAt(context, 7 + dx, 7 + dy).a, expected, 1) << dx << "," << dy;
    }
  }
  // A uniform area stays what it was: the taps sum to 1 and the sum is limited to 255.
  AM_MemoryContext flat(40, 40);
  fill(flat, {255, 255, 255, 255});
  flat.gaussianBlur(5);
  EXPECT_EQ(pixelAt(flat, 20, 20), (Pixel{255, 255, 255, 255}));
  EXPECT_LT(pixelAt(flat, 0, 0).a, 255);  // pixels outside count as 0
}

TEST(Filters, GaussianBlurLeavesWhatLiesBeyondItsLineStore) {
  // A row longer than the 4096-pixel line store: the pixels from there on keep their values.
  AM_MemoryContext context(AM_Context::kBlurLine + 8, 3);
  setPixel(context, 100, 1, {0, 0, 0, 255});
  setPixel(context, AM_Context::kBlurLine + 4, 1, {0, 0, 0, 255});
  context.gaussianBlur(2);
  EXPECT_NE(pixelAt(context, 101, 1).a, 0);
  EXPECT_EQ(pixelAt(context, AM_Context::kBlurLine + 4, 1).a, 255);
  EXPECT_EQ(pixelAt(context, AM_Context::kBlurLine + 5, 1).a, 0);
}

TEST(Filters, RingingOvershootIsClippedAndAlphaStays) {
  AM_MemoryContext context(6, 1);
  setPixel(context, 0, 0, {200, 200, 200, 255});
  for (int x = 1; x < 6; ++x) setPixel(context, x, 0, {0, 0, 0, 255});
  context.ringingFilter(0.5f);
  for (int x = 0; x < 6; ++x) {
    const Pixel p = pixelAt(context, x, 0);
    EXPECT_EQ(p.a, 255) << x;
    // y swings below 0 behind the edge: clipped to 0, never wrapped round to a bright byte.
    EXPECT_LE(p.b, 200) << x;
  }
  EXPECT_GT(pixelAt(context, 0, 0).b, 0);
  EXPECT_EQ(pixelAt(context, 2, 0).b, pixelAt(context, 2, 0).r);
}

TEST(Filters, SeededNoiseRepeatsAndSparesTransparentPixels) {
  // The bytes of a grey 16 x 8 picture with a transparent pixel at (3, 3), after the noise.
  auto noisy = [](float amount, float seed) {
    AM_MemoryContext context(16, 8);
    fill(context, {128, 128, 128, 255});
    setPixel(context, 3, 3, {0, 0, 0, 0});
    context.addSeededNoise(amount, seed);
    return bytes(context);
  };
  auto at = [](const std::vector<std::uint8_t>& b, int x, int y) {
    const std::uint8_t* p = &b[std::size_t(y * 16 + x) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
  };
  const std::vector<std::uint8_t> first = noisy(1.0f, 7.0f);
  EXPECT_EQ(first, noisy(1.0f, 7.0f));
  EXPECT_NE(first, noisy(1.0f, 8.0f));
  EXPECT_EQ(at(first, 3, 3), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(at(noisy(0.0f, 7.0f), 5, 5), (Pixel{128, 128, 128, 255}));  // amount 0: unchanged

  // The first pixel from the generator's first step: e = 7 x 286734, then e += 859219139,
  // d = 0 ^ 0x8c52f + e; r has the mantissa of d's low 23 bits.
  const std::uint32_t e = 7u * 286734u + 859219139u;
  const std::uint32_t d = 0x8c52fu + e;
  const double r = 1.0 + double(d & 0x7FFFFFu) / double(1u << 23);
  const double g = (r - 1.5) * 0.36 * 255.0;
  EXPECT_EQ(at(first, 0, 0).r, int(128.0 + g));
  EXPECT_EQ(at(first, 0, 0).b, int(128.0 + g));
  EXPECT_EQ(at(first, 0, 0).a, 255);
}

TEST(Filters, ProcessNoiseRunsOnFromCallToCall) {
  AM_MemoryContext a(8, 8), b(8, 8);
  fill(a, {128, 128, 128, 255});
  fill(b, {128, 128, 128, 255});
  setPixel(a, 2, 2, {0, 0, 0, 0});
  a.addNoise(30.0f);
  b.addNoise(30.0f);
  EXPECT_NE(bytes(a), bytes(b));
  EXPECT_EQ(pixelAt(a, 2, 2), (Pixel{0, 0, 0, 0}));
}

TEST(Filters, EveryFilterKeepsColoursAtOrBelowAlpha) {
  // A premultiplied picture of every level of translucency through each filter, with ordinary
  // settings and settings beyond their range: no colour byte may end above its alpha, or
  // compositing the picture would wrap it round to a dark speckle.
  std::mt19937 random(42u);
  AM_MemoryContext picture(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const int a = int(random() % 256u);
      auto colour = [&] { return a ? int(random() % unsigned(a + 1)) : 0; };
      setPixel(picture, x, y, {colour(), colour(), colour(), a});
    }
  AM_MemoryContext mask(24, 16);
  fill(mask, {0, 0, 0, 90});
  struct Case {
    const char* what;
    std::function<void(AM_Context&)> filter;
  };
  const Case cases[] = {
      {"fade", [](AM_Context& c) { c.fade(0.6f); }},
      {"mask", [&](AM_Context& c) { c.maskWith(&mask, 0.7f, true); }},
      {"magnitude grey", [](AM_Context& c) { c.toMagnitudeGrey(); }},
      {"smear", [](AM_Context& c) { c.smear(0.5f, 0.3f, 0.8f, 0.2f); }},
      {"smear beyond 1", [](AM_Context& c) { c.smear(1.7f, 1.5f, 2.0f, 1.2f); }},
      {"smear below 0", [](AM_Context& c) { c.smear(-0.9f, -2.0f, -0.5f, -3.0f); }},
      {"graded smear", [](AM_Context& c) { c.smearGraded(0, 0.4f, 0, 0.9f, 1.9f, 0, -1, 0); }},
      {"soften", [](AM_Context& c) { c.softenBothWays(0.7f, 0.1f); }},
      {"soften beyond 1", [](AM_Context& c) { c.softenBothWays(2.5f, 0.1f); }},
      {"contrast", [](AM_Context& c) { c.adjustContrast(0.4f, 3.0f); }},
      {"gamma", [](AM_Context& c) { c.applyGamma(0.3f); }},
      {"blur", [](AM_Context& c) { c.gaussianBlur(4.0f); }},
      {"ringing", [](AM_Context& c) { c.ringingFilter(0.5f); }},
      {"strong ringing", [](AM_Context& c) { c.ringingFilter(0.95f); }},
      {"ringing beyond 1", [](AM_Context& c) { c.ringingFilter(1.5f); }},
      {"ringing below 0", [](AM_Context& c) { c.ringingFilter(-0.7f); }},
      {"seeded noise", [](AM_Context& c) { c.addSeededNoise(2.0f, 3.0f); }},
      {"seeded noise of a negative amount", [](AM_Context& c) { c.addSeededNoise(-3.0f, 9.0f); }},
      {"noise", [](AM_Context& c) { c.addNoise(0.8f); }},
      {"noise of a negative amount", [](AM_Context& c) { c.addNoise(-0.8f); }},
      {"hue and saturation", [](AM_Context& c) { c.setPixelsHueSaturation(200.0f, 0.9f); }},
      {"hsv shift", [](AM_Context& c) { c.shiftPixelsHSV(90.0f, 0.5f, 0.8f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_MemoryContext copy(24, 16);
    std::memcpy(copy.buffer(), picture.buffer(), bytes(picture).size());
    c.filter(copy);
    int above = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const Pixel p = pixelAt(copy, x, y);
        if (p.b > p.a || p.g > p.a || p.r > p.a) ++above;
      }
    EXPECT_EQ(above, 0);
  }
}

TEST(Filters, AColourAboveItsAlphaIsClampedWhenComposited) {
  // A layer that is not properly premultiplied (from outside the filters) composited 1:1 over
  // opaque red: its colour is held to its alpha, so the red byte comes out at 255 instead of
  // wrapping round to a dark value, and the pixel stays premultiplied.
  AM_MemoryContext layer(2, 1);
  setPixel(layer, 0, 0, {200, 200, 200, 100});
  setPixel(layer, 1, 0, {40, 40, 40, 100});
  AM_MemoryContext target(2, 1);
  fill(target, {0, 0, 255, 255});
  layer.drawInto(&target, {0, 0, 2, 1}, 1);
  EXPECT_EQ(pixelAt(target, 0, 0), (Pixel{100, 100, 255, 255}));
  EXPECT_EQ(pixelAt(target, 1, 0), (Pixel{40, 40, 195, 255}));  // 255 x 155 / 255 + 40
}

TEST(Filters, HueChanges) {
  struct Case {
    const char* what;
    bool shift;
    float hue, saturation;
    Pixel in, out;
  };
  const Case cases[] = {
      {"red shifted by 180 is cyan", true, 180, 0, {0, 0, 255, 255}, {255, 255, 0, 255}},
      {"shifted by -180 too", true, -180, 0, {0, 0, 255, 255}, {255, 255, 0, 255}},
      {"by 540 too", true, 540, 0, {0, 0, 255, 255}, {255, 255, 0, 255}},
      {"grey keeps its grey", true, 180, 0, {90, 90, 90, 255}, {90, 90, 90, 255}},
      {"desaturated", true, 0, -1, {0, 0, 255, 255}, {255, 255, 255, 255}},
      {"transparent: zero", true, 90, 0, {1, 2, 3, 0}, {0, 0, 0, 0}},
      {"red given hue 120 is green", false, 120, 1, {0, 0, 255, 255}, {0, 255, 0, 255}},
      {"white given saturation 1 at hue 240 is blue",
       false,
       240,
       1,
       {255, 255, 255, 255},
       {255, 0, 0, 255}},
      {"half-alpha red given hue 240", false, 240, 1, {0, 0, 128, 128}, {128, 0, 0, 128}},
      {"saturation beyond 1 is 1", false, 0, 7, {0, 0, 255, 255}, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_MemoryContext context(1, 1);
    setPixel(context, 0, 0, c.in);
    if (c.shift)
      context.shiftPixelsHSV(c.hue, c.saturation, 0);
    else
      context.setPixelsHueSaturation(c.hue, c.saturation);
    EXPECT_EQ(pixelAt(context, 0, 0), c.out);
  }
}

TEST(Filters, ColourChangesGiveEveryPixelWhatItGetsAlone) {
  // A picture of many colours, some repeated, transparent pixels with colour bytes and colours
  // above their alpha among them: each changed pixel equals that pixel changed on its own.
  std::mt19937 random(11u);
  constexpr int kW = 96, kH = 80;
  AM_MemoryContext picture(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (x % 7 == 3) {
        setPixel(picture, x, y, {40, 80, 120, 200});
        continue;
      }
      const int a = int(random() % 256u);
      const int most = x % 11 == 5 ? 256 : a + 1;
      setPixel(picture, x, y,
               {int(random() % unsigned(most)), int(random() % unsigned(most)),
                int(random() % unsigned(most)), a});
    }
  struct Case {
    const char* what;
    std::function<void(AM_Context&)> change;
  };
  const Case cases[] = {
      {"contrast", [](AM_Context& c) { c.adjustContrast(0.1f, 0.4f); }},
      {"darker, less contrast", [](AM_Context& c) { c.adjustContrast(-0.3f, -0.5f); }},
      {"hue shift", [](AM_Context& c) { c.shiftPixelsHSV(75.0f, -0.2f, 0.1f); }},
      {"hue and saturation", [](AM_Context& c) { c.setPixelsHueSaturation(200.0f, 0.6f); }},
      {"gamma", [](AM_Context& c) { c.applyGamma(1.7f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_MemoryContext whole(kW, kH);
    std::memcpy(whole.buffer(), picture.buffer(), bytes(picture).size());
    c.change(whole);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        AM_MemoryContext alone(1, 1);
        setPixel(alone, 0, 0, pixelAt(picture, x, y));
        c.change(alone);
        if (pixelAt(whole, x, y) != pixelAt(alone, 0, 0) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Filters, HueShiftOfEveryEdgeColourIsWhatThatPixelGetsAlone) {
  // Greys, black, ties between the largest channels, colours above their alpha and transparent
  // pixels with colour bytes, in a row whose length is no multiple of four: with each shift every
  // pixel equals that pixel shifted in a picture of its own.
  const int levels[] = {0, 1, 64, 127, 128, 254, 255};
  const int alphas[] = {0, 1, 2, 128, 255};
  constexpr int kW = 7 * 7 * 7, kH = 5;
  AM_MemoryContext picture(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      setPixel(picture, x, y, {levels[x % 7], levels[x / 7 % 7], levels[x / 49], alphas[y]});
  struct Case {
    float hue, saturation, value;
  };
  const Case cases[] = {{0, 0, 0},   {75, -0.2f, 0.1f}, {180, 0, 0},    {359.99f, 0.5f, -0.5f},
                        {-30, 1, 1}, {720, -1, 0},      {0.001f, 0, 0}, {300, 0.3f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hue << " " << c.saturation << " " << c.value);
    AM_MemoryContext whole(kW, kH);
    std::memcpy(whole.buffer(), picture.buffer(), bytes(picture).size());
    whole.shiftPixelsHSV(c.hue, c.saturation, c.value);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        AM_MemoryContext alone(1, 1);
        setPixel(alone, 0, 0, pixelAt(picture, x, y));
        alone.shiftPixelsHSV(c.hue, c.saturation, c.value);
        if (pixelAt(whole, x, y) != pixelAt(alone, 0, 0) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Filters, WideAndBaselineHueShiftGiveTheSameBytes) {
  // The AVX2 shift takes eight pixels at a time and leaves groups of four and single pixels to
  // the baseline: rows of every remainder, pictures below and above the size that keeps a colour
  // cache, random words (colours above alpha, transparent pixels with colour bytes), runs of
  // one colour the cache answers, the edge levels, and words whose channel times alpha rounds up
  // onto a whole number in float (the product the lanes must truncate as the exact one). Padded
  // rows must stay as they were.
  if (AM_Platform::vectorLevel() != AM_Platform::VectorLevel::kAvx2)
    GTEST_SKIP() << "no AVX2 on this processor";
  struct Size {
    int width, stride, height;
  };
  const Size sizes[] = {{8, 8, 3}, {29, 32, 9}, {203, 208, 40}, {1200, 1200, 4}};
  const std::uint32_t roundsUp[] = {0xFE000003u, 0xFE000005u, 0xC8000002u, 0xC800000Bu,
                                    0xA0000007u, 0x4D000001u, 0x4D000942u, 0xFE0083FEu,
                                    0xFE00FE04u, 0xC800000Cu, 0x4D00494Du, 0xA0000013u};
  const int levels[] = {0, 1, 64, 127, 128, 254, 255};
  const int alphas[] = {0, 1, 2, 77, 128, 160, 200, 254, 255};
  struct Shift {
    float hue, saturation, value;
  };
  const Shift shifts[] = {
      {0, 0, 0},      {75, -0.2f, 0.1f}, {180, 0, 0},       {359.99f, 0.5f, -0.5f}, {-30, 1, 1},
      {300, 0.3f, 0}, {0.001f, 0, 0},    {36, 0.1f, 1e30f}, {120, -1e30f, 0}};
  std::mt19937 random(74u);
  for (const Size& size : sizes) {
    PaddedContext picture(size.width, size.stride, size.height);
    std::size_t next = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x, ++next) {
        std::uint32_t word = random();
        if (next < std::size(roundsUp))
          word = roundsUp[next];
        else if (y % 3 == 1)
          word = x / 8 % 2 ? 0xC0604020u : word;
        else if (y % 3 == 2)
          word = std::uint32_t(alphas[x / 7 % 9]) << 24 | std::uint32_t(levels[x % 7]) << 16 |
                 std::uint32_t(levels[(x + y) % 7]) << 8 | std::uint32_t(levels[x * 3 % 7]);
        std::memcpy(
            &picture.mPixels[(std::size_t(y) * std::size_t(size.stride) + std::size_t(x)) * 4],
            &word, 4);
      }
    for (const Shift& shift : shifts) {
      SCOPED_TRACE(testing::Message()
                   << size.width << " x " << size.height << ", shift " << shift.hue << " "
                   << shift.saturation << " " << shift.value);
      const auto run = [&](const char* level) {
        const trx_test::ScopedEnv choice("TROMMELUX_SIMD", level);
        PaddedContext copy(size.width, size.stride, size.height);
        std::copy(picture.mPixels.begin(), picture.mPixels.end(), copy.mPixels.begin());
        copy.shiftPixelsHSV(shift.hue, shift.saturation, shift.value);
        return copy.mPixels;
      };
      const std::vector<std::uint8_t> wide = run(nullptr);
      const std::vector<std::uint8_t> baseline = run("sse2");
      std::size_t differ = 0;
      for (std::size_t i = 0; i < wide.size(); i += 4)
        if (std::memcmp(&wide[i], &baseline[i], 4) != 0 && ++differ <= 3)
          ADD_FAILURE() << "pixel " << i / 4 % std::size_t(size.stride) << ", "
                        << i / 4 / std::size_t(size.stride);
      EXPECT_EQ(differ, 0u);
      EXPECT_NE(wide, picture.mPixels);
      for (int y = 0; y < size.height; ++y)
        for (int x = size.width; x < size.stride; ++x) {
          const std::size_t at = (std::size_t(y) * std::size_t(size.stride) + std::size_t(x)) * 4;
          EXPECT_EQ(std::vector<std::uint8_t>(wide.begin() + std::ptrdiff_t(at),
                                              wide.begin() + std::ptrdiff_t(at) + 4),
                    std::vector<std::uint8_t>(4, 0xAB))
              << "padding " << x << ", " << y;
        }
    }
  }
}

TEST(Filters, NothingHappensWithoutABuffer) {
  AM_MemoryContext empty;
  AM_MemoryContext other(2, 2);
  empty.fade(0.5f);
  empty.maskWith(&other, 1, false);
  other.maskWith(&empty, 1, false);
  other.maskWith(nullptr, 1, false);
  other.alphaToGrey(nullptr);
  empty.smear(1, 1, 1, 1);
  empty.softenBothWays(0.5f, 0);
  empty.gaussianBlur(3);
  empty.ringingFilter(0.5f);
  empty.addSeededNoise(1, 1);
  empty.addNoise(1);
  empty.applyGamma(2);
  empty.adjustContrast(1, 1);
  empty.setPixelsHueSaturation(1, 1);
  empty.shiftPixelsHSV(1, 1, 1);
  EXPECT_EQ(empty.buffer(), nullptr);
  EXPECT_EQ(pixelAt(other, 1, 1), (Pixel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace filters_test_cpp
