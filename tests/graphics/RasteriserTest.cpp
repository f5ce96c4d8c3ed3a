#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_PathShader.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace rasteriser_test_cpp {
namespace {

using trx_test::coveredArea;
using trx_test::Pixel;
using trx_test::pixelAt;

namespace {

constexpr float kPi = 3.14159265358979f;

// Expects every pixel of the context to be `inside` where the predicate holds and `outside`
// elsewhere; reports the first few that differ.
template <class Inside>
void expectPixels(const AM_Context& c, Inside inside, Pixel in, Pixel out) {
  int wrong = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Pixel expected = inside(x, y) ? in : out;
      const Pixel actual = pixelAt(c, x, y);
      if (actual == expected) continue;
      if (++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << actual.b << " " << actual.g << " "
                      << actual.r << " " << actual.a << " instead of " << expected.b << " "
                      << expected.g << " " << expected.r << " " << expected.a;
    }
  EXPECT_EQ(wrong, 0);
}

std::vector<AM_Point> regularPolygon(AM_Point centre, float radius, int corners, bool clockwise) {
  std::vector<AM_Point> points;
  for (int k = 0; k < corners; ++k) {
    const float a = (clockwise ? 1.0f : -1.0f) * 2.0f * kPi * float(k) / float(corners);
    points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return points;
}

int largestDifference(const AM_Context& a, const AM_Context& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Pixel p = pixelAt(a, x, y), q = pixelAt(b, x, y);
      largest = std::max({largest, std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r),
                          std::abs(p.a - q.a)});
    }
  return largest;
}

// Leaves the paint colour as it is: makes a fill take the per-pixel path.
struct SameColour : AM_PathShader {
  void shade(float, float, AM_Colour&) override {}
};

}  // namespace

TEST(Rasteriser, IntegerRectangleIsExact) {
  AM_MemoryContext c(20, 20);
  c.setPaintRGBA(0.2f, 0.4f, 0.8f, 1.0f);
  c.fillRect({3, 4, 10, 6});
  expectPixels(
      c, [](int x, int y) { return x >= 3 && x < 13 && y >= 4 && y < 10; },
      Pixel{204, 102, 51, 255}, Pixel{0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(coveredArea(c), 60.0);
}

TEST(Rasteriser, HalfIntegerBorderIsHalfCovered) {
  AM_MemoryContext c(12, 12);
  c.setPaintRGBA(1, 1, 1, 1);
  c.fillRect({2.5f, 2.5f, 5, 5});
  EXPECT_EQ(pixelAt(c, 4, 4).a, 255);  // inside
  EXPECT_EQ(pixelAt(c, 2, 4).a, 127);  // left border: coverage 0.5
  EXPECT_EQ(pixelAt(c, 7, 5).a, 127);  // right border
  EXPECT_EQ(pixelAt(c, 5, 2).a, 127);  // top border
  EXPECT_EQ(pixelAt(c, 5, 7).a, 127);  // bottom border
  EXPECT_EQ(pixelAt(c, 2, 2).a, 63);   // corner: 0.25
  EXPECT_EQ(pixelAt(c, 7, 7).a, 63);
  EXPECT_EQ(pixelAt(c, 8, 5).a, 0);
  EXPECT_EQ(pixelAt(c, 4, 4), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(c, 2, 4), (Pixel{127, 127, 127, 127}));
}

TEST(Rasteriser, TallRectangleRowsAndTheFillAfterIt) {
  // Rows that the vertical edges cross whole share their coverage; the first and last rows and
  // the next fill (a triangle: slanted edges) compute their own, with nothing left over.
  AM_MemoryContext c(24, 40);
  c.setPaintRGBA(1, 1, 1, 1);
  c.fillRect({2.25f, 1.5f, 6.5f, 30.0f});  // x 2.25 .. 8.75, y 1.5 .. 31.5
  const AM_Point triangle[3] = {{12, 33}, {22, 33}, {12, 39}};
  c.fillPolygon(triangle, 3, nullptr);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 24; ++x) {
      const double rows = y == 1 || y == 31 ? 0.5 : (y >= 2 && y <= 30 ? 1.0 : 0.0);
      const double columns = x == 2 || x == 8 ? 0.75 : (x >= 3 && x <= 7 ? 1.0 : 0.0);
      ASSERT_NEAR(pixelAt(c, x, y).a, 255.0 * rows * columns, 1.0) << x << "," << y;
    }
  EXPECT_NEAR(coveredArea(c), 6.5 * 30.0 + 10.0 * 6.0 / 2.0, 0.5);
  EXPECT_EQ(pixelAt(c, 5, 35).a, 0);  // below the rectangle, left of the triangle
}

TEST(Rasteriser, OverlappingSubPathsCoverOnce) {
  // Two squares of the same direction overlapping in one point list, painted translucent: the
  // overlap is covered once, not twice.
  AM_MemoryContext c(20, 10);
  c.setPaintRGBA(1, 0, 0, 0.5f);
  const AM_Point squares[] = {{1, 1}, {1, 9}, {11, 9}, {11, 1}, kPathSeparator,
                              {6, 1}, {6, 9}, {16, 9}, {16, 1}};
  c.fillPolygon(squares, 9);
  EXPECT_EQ(pixelAt(c, 3, 5), (Pixel{0, 0, 127, 127}));
  EXPECT_EQ(pixelAt(c, 8, 5), (Pixel{0, 0, 127, 127}));  // in both squares
  EXPECT_EQ(pixelAt(c, 14, 5), (Pixel{0, 0, 127, 127}));
  EXPECT_DOUBLE_EQ(coveredArea(c), 15 * 8 * 127 / 255.0);
}

TEST(Rasteriser, OppositeRingMakesAHole) {
  AM_MemoryContext c(20, 20);
  c.setPaintRGBA(1, 1, 1, 1);
  const AM_Point ring[] = {{2, 2}, {2, 18}, {18, 18}, {18, 2}, kPathSeparator,
                           {6, 6}, {14, 6}, {14, 14}, {6, 14}};
  c.fillPolygon(ring, 9);
  expectPixels(
      c,
      [](int x, int y) {
        const bool outer = x >= 2 && x < 18 && y >= 2 && y < 18;
        const bool hole = x >= 6 && x < 14 && y >= 6 && y < 14;
        return outer && !hole;
      },
      Pixel{255, 255, 255, 255}, Pixel{0, 0, 0, 0});
  // The same inner ring in the same direction as the outer one adds nothing.
  AM_MemoryContext same(20, 20);
  same.setPaintRGBA(1, 1, 1, 1);
  const AM_Point nested[] = {{2, 2}, {2, 18}, {18, 18}, {18, 2}, kPathSeparator,
                             {6, 6}, {6, 14}, {14, 14}, {14, 6}};
  same.fillPolygon(nested, 9);
  EXPECT_DOUBLE_EQ(coveredArea(same), 256.0);
}

// A tall comb of many near-vertical edges, which the filler scans by columns.
std::vector<AM_Point> tallComb() {
  std::vector<AM_Point> comb;
  for (int k = 0; k < 60; ++k) {
    const float x = 4.0f + 1.9f * k;
    comb.push_back({x, 3.3f});
    comb.push_back({x + 0.7f, 190.6f - 0.37f * k});
    comb.push_back({x + 1.3f, 190.6f - 0.37f * k});
    comb.push_back({x + 1.6f, 3.3f});
  }
  return comb;
}

TEST(Rasteriser, ColumnFillEqualsRowFill) {
  const std::vector<AM_Point> comb = tallComb();
  AM_MemoryContext columns(128, 200), rows(128, 200), automatic(128, 200);
  for (AM_Context* c : {static_cast<AM_Context*>(&columns), static_cast<AM_Context*>(&rows),
                        static_cast<AM_Context*>(&automatic)})
    c->setPaintRGBA(0.9f, 0.5f, 0.1f, 0.8f);
  columns.fillPolygonByColumns(comb.data(), std::int32_t(comb.size()));
  SameColour shader;
  rows.fillPolygon(comb.data(), std::int32_t(comb.size()), &shader);  // a shader keeps rows
  automatic.fillPolygon(comb.data(), std::int32_t(comb.size()));
  EXPECT_GT(coveredArea(rows), 1000.0);
  EXPECT_LE(largestDifference(columns, rows), 1);
  EXPECT_EQ(largestDifference(columns, automatic), 0);  // chosen by its shape
}

// FNV-1a over every pixel word of the context.
std::uint64_t pixelDigest(const AM_Context& c) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Pixel p = pixelAt(c, x, y);
      for (int byte : {p.b, p.g, p.r, p.a}) h = (h ^ std::uint64_t(byte)) * 1099511628211ull;
    }
  return h;
}

// A background of every byte value, word by word.
std::uint32_t backgroundWord(int x, int y) { return std::uint32_t(x * 7 + y * 13) * 2654435761u; }
void fillEveryByte(AM_MemoryContext& context) {
  for (int y = 0; y < context.height(); ++y)
    for (int x = 0; x < context.width(); ++x) {
      const std::uint32_t word = backgroundWord(x, y);
      std::memcpy(context.buffer() + (std::size_t(y) * context.stride() + x) * 4, &word, 4);
    }
}

// An envelope's fill: a wavy line closed down to the bottom, running out of the buffer at the
// top and the right.
std::vector<AM_Point> envelopeWave() {
  std::vector<AM_Point> wave;
  for (int k = 0; k <= 140; ++k)
    wave.push_back({0.93f * k + 2.2f, 60.0f + 70.0f * std::sin(0.11f * k)});
  wave.push_back({132.4f, 187.3f});
  wave.push_back({2.2f, 187.3f});
  return wave;
}

TEST(Rasteriser, ColumnFillPixelsAreKept) {
  // Fills by columns over a background of every byte value, each case's pixels as a digest: the
  // editors' golden pictures rest on these words, so a change here must be deliberate. The cases
  // reach the parts of the column compositing: translucent and opaque paint, widths that are no
  // multiple of 8 columns, shapes cut by the buffer's edges and by a clip, scale and origin.
  const std::vector<AM_Point> comb = tallComb();
  const std::vector<AM_Point> wave = envelopeWave();
  struct Case {
    const char* name;
    const std::vector<AM_Point>* points;
    float rgba[4];
    AM_Rect clip;  // width 0: none
    float scale, originX, originY;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"translucent comb", &comb, {0.9f, 0.5f, 0.1f, 0.45f}, {}, 1, 0, 0, 11034276354265901016ull},
      {"opaque comb", &comb, {0.2f, 0.7f, 1.0f, 1.0f}, {}, 1, 0, 0, 10304440622618613148ull},
      {"clipped comb",
       &comb,
       {0.9f, 0.5f, 0.1f, 0.8f},
       {13.5f, 7, 50, 120},
       1,
       0,
       0,
       11212562688709827825ull},
      {"wave", &wave, {0.4f, 0.7f, 0.9f, 0.25f}, {}, 1, 0, 0, 7280635023283698746ull},
      {"wave, one column clipped",
       &wave,
       {0.4f, 0.7f, 0.9f, 0.25f},
       {61, 0, 1, 200},
       1,
       0,
       0,
       15375356580421365267ull},
      {"wave at scale 2",
       &wave,
       {1.0f, 1.0f, 1.0f, 0.6f},
       {},
       2,
       -20.25f,
       -37.5f,
       2458373361084159534ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AM_MemoryContext context(125, 200);
    fillEveryByte(context);
    context.setPaintRGBA(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
    context.setScale(c.scale);
    context.setOrigin(c.originX, c.originY);
    if (c.clip.width > 0) context.setClip(c.clip);
    context.fillPolygonByColumns(c.points->data(), std::int32_t(c.points->size()));
    EXPECT_EQ(pixelDigest(context), c.digest) << pixelDigest(context);
  }
}

// A live display's trace: a scope's sine of 512 samples across the width, which crosses the
// same rows many times (its outline scans by columns when tall enough).
std::vector<AM_Point> scopeTrace(float width, float height, float periods) {
  std::vector<AM_Point> trace;
  for (int i = 0; i < 512; ++i)
    trace.push_back({width * float(i) / 511.0f,
                     height * (0.5f + 0.4f * std::sin(2.0f * kPi * periods * float(i) / 512.0f))});
  return trace;
}

// A spectrum's line: flat stretches, steep peaks and exactly vertical steps, whose outline has
// edges of equal height side by side.
std::vector<AM_Point> spectrumTrace() {
  std::vector<AM_Point> trace;
  for (int i = 0; i < 300; ++i) {
    const float x = 2.0f + 0.41f * float(i);
    const float peak =
        80.0f / (1.0f + std::abs(float(i) - 97.0f)) + 50.0f / (1.0f + std::abs(float(i) - 211.0f));
    trace.push_back({x, 110.0f - std::min(100.0f, peak + 3.0f * float(i % 7))});
    if (i % 40 == 0) trace.push_back({x, 20.0f});  // a step straight up and down
    if (i % 40 == 0) trace.push_back({x, 110.0f - std::min(100.0f, peak)});
  }
  return trace;
}

TEST(Rasteriser, StrokedTracePixelsAreKept) {
  // The live displays stroke long polylines every frame; their pixels as digests over a
  // background of every byte value, so that a faster stroke must give the very same words.
  // Row and column scans, translucent and opaque paint, scale 1 and 2, a closed border.
  const std::vector<AM_Point> scope = scopeTrace(125.0f, 200.0f, 4.0f);
  const std::vector<AM_Point> flat = scopeTrace(125.0f, 60.0f, 0.7f);
  const std::vector<AM_Point> spectrum = spectrumTrace();
  const std::vector<AM_Point> border = {
      {0.5f, 0.5f}, {0.5f, 99.5f}, {62.0f, 99.5f}, {62.0f, 0.5f}, {0.5f, 0.5f}};
  struct Case {
    const char* name;
    const std::vector<AM_Point>* points;
    float width;
    bool closed;
    float rgba[4];
    float scale;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"scope, translucent",
       &scope,
       1.0f,
       false,
       {0.4f, 0.7f, 0.9f, 0.55f},
       1,
       12999452156635403549ull},
      {"scope at scale 2, opaque",
       &scope,
       1.0f,
       false,
       {0.9f, 0.8f, 0.4f, 1.0f},
       2,
       2479181370213434642ull},
      {"flat curve, wide", &flat, 2.5f, false, {0.2f, 1.0f, 0.3f, 0.8f}, 1, 6728888472730292419ull},
      {"flat curve at scale 2",
       &flat,
       1.0f,
       false,
       {1.0f, 0.3f, 0.6f, 0.7f},
       2,
       4009751337807447713ull},
      {"spectrum", &spectrum, 1.0f, false, {0.4f, 0.7f, 0.9f, 1.0f}, 1, 2499611725604717300ull},
      {"spectrum at scale 2",
       &spectrum,
       1.5f,
       false,
       {0.9f, 0.9f, 0.9f, 0.45f},
       2,
       3023032721191150235ull},
      {"closed border", &border, 1.0f, true, {0.3f, 0.35f, 0.45f, 1.0f}, 2, 6233101655341879440ull},
  };
  bool scans[2] = {false, false};  // by rows, by columns
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AM_MemoryContext context(125 * std::int32_t(c.scale), 200 * std::int32_t(c.scale));
    fillEveryByte(context);
    context.setPaintRGBA(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
    context.setScale(c.scale);
    const auto count = std::int32_t(c.points->size());
    std::vector<AM_Point> simplified;
    const std::int32_t kept =
        AM_Context::simplifiedStroke(c.points->data(), count, c.closed, simplified);
    scans[context.strokeScansByColumns(simplified.data(), kept, c.width, nullptr)] = true;
    EXPECT_EQ(context.strokePolyline(c.points->data(), count, c.width, c.closed), kept);
    EXPECT_EQ(pixelDigest(context), c.digest) << pixelDigest(context);
  }
  EXPECT_TRUE(scans[0] && scans[1]);  // both scans are pinned
}

TEST(Rasteriser, ClippedFillMatchesTheWholeFill) {
  // A redraw of part of a picture must give its pixels exactly as the whole picture has them:
  // a shape filled under a clip, cut to the whole picture's shape clip, paints inside the clip
  // the very words of the unclipped fill, whichever way it is scanned and wherever the clip
  // cuts its slanted edges.
  const std::vector<AM_Point> comb = tallComb();
  const std::vector<AM_Point> wave = envelopeWave();
  const std::vector<AM_Point> star = {
      {10.3f, 20.7f}, {118.9f, 160.2f}, {3.1f, 150.6f}, {121.4f, 30.9f}, {61.7f, 196.3f}};
  struct Case {
    const char* name;
    const std::vector<AM_Point>* points;
    bool byColumns;
    AM_Rect clip;
    float scale;
  };
  const Case cases[] = {
      {"comb by columns, right part", &comb, true, {37.3f, 0, 90, 200}, 1},
      {"comb by columns, band", &comb, true, {20.5f, 41.2f, 30.3f, 77.7f}, 1},
      {"wave by columns, right part", &wave, true, {57.6f, 0, 80, 200}, 1},
      {"wave by columns at scale 2", &wave, true, {21.3f, 0, 40, 100}, 2},
      {"star by rows, right part", &star, false, {44.4f, 0, 90, 200}, 1},
      {"star by rows, band", &star, false, {9.6f, 33.3f, 70.1f, 91.9f}, 1},
      {"wave by rows at scale 2", &wave, false, {30.2f, 11.1f, 25, 60}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AM_MemoryContext whole(125, 200), part(125, 200);
    for (AM_MemoryContext* context : {&whole, &part}) {
      fillEveryByte(*context);
      context->setPaintRGBA(0.4f, 0.7f, 0.9f, 0.55f);
      context->setScale(c.scale);
    }
    part.setClip(c.clip);
    const AM_Rect all{0, 0, 125, 200};
    part.setShapeClip(&all);
    const auto count = std::int32_t(c.points->size());
    if (c.byColumns) {
      whole.fillPolygonByColumns(c.points->data(), count);
      part.fillPolygonByColumns(c.points->data(), count);
    } else {
      whole.fillPolygon(c.points->data(), count);
      part.fillPolygon(c.points->data(), count);
    }
    const int left = int(c.clip.x * c.scale), top = int(c.clip.y * c.scale);
    const int right = std::min(125, int(std::ceil((c.clip.x + c.clip.width) * c.scale)));
    const int bottom = std::min(200, int(std::ceil((c.clip.y + c.clip.height) * c.scale)));
    int wrong = 0, painted = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const Pixel p = pixelAt(part, x, y), q = pixelAt(whole, x, y);
        const std::uint32_t background = backgroundWord(x, y);
        Pixel b{};
        b.b = int(background & 0xFF);
        b.g = int((background >> 8) & 0xFF);
        b.r = int((background >> 16) & 0xFF);
        b.a = int(background >> 24);
        if (!(q == b)) ++painted;
        if (p == q) continue;
        if (++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << p.b << " " << p.g << " " << p.r
                        << " " << p.a << " instead of " << q.b << " " << q.g << " " << q.r << " "
                        << q.a;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(painted, 100);
  }
}

TEST(Rasteriser, GradientRows) {
  AM_GraphicsRegistry registry;
  auto* ramp = new AM_Colour(&registry, "ramp", 0x0000ffff);  // blue at 0
  registry.addColour(ramp);
  auto* end = new AM_Colour(&registry, "ramp end", 0xff0000ff);  // red at 1
  end->setElement(true);
  end->setLocation(1.0f);
  registry.addElement(ramp, end);
  AM_MemoryContext c(40, 80);
  c.setPaintColour(ramp);
  // A triangle from y 10 to y 50: the gradient runs over its own height.
  const AM_Point tri[] = {{20, 10}, {35, 50}, {5, 50}};
  c.fillPolygon(tri, 3);
  for (int y : {20, 30, 45, 49}) {
    SCOPED_TRACE(y);
    const float t = float(y - 10) / 40.0f;
    EXPECT_EQ(pixelAt(c, 20, y), (Pixel{int((1 - t) * 255), 0, int(t * 255), 255}));
  }
  EXPECT_EQ(pixelAt(c, 20, 51).a, 0);
}

TEST(Rasteriser, AlphaModeClearsOutside) {
  AM_MemoryContext c(30, 30);
  c.setPaintRGBA(0.4f, 0.6f, 0.8f, 1);
  c.fillRect({0, 0, 30, 30});
  const Pixel before = pixelAt(c, 0, 0);
  c.setCompositeMode(kBlendAlpha);
  c.setPaintRGBA(1, 1, 1, 1);
  c.fillRect({10, 12, 8, 5});
  // Full coverage multiplies by 255 / 255: the pixels inside stay exactly as they were.
  expectPixels(
      c, [](int x, int y) { return x >= 10 && x < 18 && y >= 12 && y < 17; }, before,
      Pixel{0, 0, 0, 0});
  // A polygon wholly outside the buffer keeps nothing.
  c.fillRect({100, 100, 5, 5});
  EXPECT_DOUBLE_EQ(coveredArea(c), 0.0);
}

TEST(Rasteriser, EdgesOfTheBuffer) {
  // The last row and column are painted; a rectangle beyond both sides covers every row.
  AM_MemoryContext c(50, 40);
  c.setPaintRGBA(1, 1, 1, 1);
  c.fillRect({-10, -10, 1000, 1000});
  expectPixels(
      c, [](int, int) { return true; }, Pixel{255, 255, 255, 255}, Pixel{});

  // Rows wider than 4096 pixels and a polygon of more than 16,384 edges.
  AM_MemoryContext wide(5000, 4);
  wide.setPaintRGBA(1, 1, 1, 1);
  wide.fillRect({0, 0, 5000, 4});
  EXPECT_EQ(pixelAt(wide, 4999, 3).a, 255);
  EXPECT_DOUBLE_EQ(coveredArea(wide), 20000.0);

  AM_MemoryContext round(256, 256);
  round.setPaintRGBA(1, 1, 1, 1);
  const std::vector<AM_Point> many = regularPolygon({128, 128}, 100.0f, 20000, true);
  round.fillPolygon(many.data(), std::int32_t(many.size()));
  EXPECT_NEAR(coveredArea(round), kPi * 100.0 * 100.0, 5.0);
}

TEST(Rasteriser, PointsAreNotChanged) {
  // Exactly three points, no spare room: nothing may be written behind them.
  std::unique_ptr<AM_Point[]> points(new AM_Point[3]{{1, 1}, {9, 2}, {4, 8}});
  AM_MemoryContext c(10, 10);
  c.setPaintRGBA(1, 1, 1, 1);
  c.fillPolygon(points.get(), 3);
  c.strokePolyline(points.get(), 3, 1.0f, true);
  EXPECT_FLOAT_EQ(points[2].x, 4);
  EXPECT_FLOAT_EQ(points[2].y, 8);
  EXPECT_GT(coveredArea(c), 10.0);
}

TEST(Rasteriser, ScaleAndOriginMapPoints) {
  const AM_Point tri[] = {{1.25f, 2.5f}, {20.5f, 7.75f}, {6.0f, 30.0f}};
  AM_Point mapped[3];
  for (int i = 0; i < 3; ++i) mapped[i] = {2.0f * tri[i].x + 10.5f, 2.0f * tri[i].y + 3.25f};
  AM_MemoryContext scaled(80, 80), direct(80, 80);
  scaled.setPaintRGBA(0.3f, 0.6f, 0.9f, 0.7f);
  direct.setPaintRGBA(0.3f, 0.6f, 0.9f, 0.7f);
  scaled.setScale(2.0f);
  scaled.setOrigin(10.5f, 3.25f);
  scaled.setClip({0, 0, 40, 40});  // clip in context units: the whole buffer at scale 2
  scaled.fillPolygon(tri, 3);
  direct.fillPolygon(mapped, 3);
  EXPECT_EQ(largestDifference(scaled, direct), 0);
  EXPECT_GT(coveredArea(direct), 300.0);

  // The clip is scaled too: only pixels 20 .. 29 of each axis are painted.
  AM_MemoryContext clipped(60, 60);
  clipped.setScale(2.0f);
  clipped.setClip({10, 10, 5, 5});
  clipped.setPaintRGBA(1, 1, 1, 1);
  clipped.fillRect({0, 0, 30, 30});
  expectPixels(
      clipped, [](int x, int y) { return x >= 20 && x < 30 && y >= 20 && y < 30; },
      Pixel{255, 255, 255, 255}, Pixel{});
}

TEST(Rasteriser, TiledFillIgnoresScaleAndClip) {
  // Across tile borders (256 pixels), at the origin, whatever the scale and clip say.
  const AM_Point shape[] = {{200.5f, 20.25f}, {330.0f, 60.0f}, {250.0f, 290.0f}, {180.0f, 200.0f}};
  AM_MemoryContext tiled(600, 300), plain(600, 300);
  tiled.setPaintRGBA(0.2f, 0.8f, 0.4f, 1);
  plain.setPaintRGBA(0.2f, 0.8f, 0.4f, 1);
  tiled.setOrigin(7, 3);
  tiled.setScale(3.0f);
  tiled.setClip({0, 0, 1, 1});
  tiled.fillPolygonTiled(shape, 4);
  plain.setOrigin(7, 3);
  plain.fillPolygon(shape, 4);
  EXPECT_GT(coveredArea(plain), 10000.0);
  EXPECT_LE(largestDifference(tiled, plain), 1);
}

TEST(Rasteriser, StrokesAndShaders) {
  AM_MemoryContext c(40, 40);
  c.setPaintRGBA(1, 1, 1, 1);
  const AM_Point same[] = {{5, 5}, {5, 5}};
  EXPECT_EQ(c.strokePolyline(same, 2, 3.0f, false), 1);
  EXPECT_DOUBLE_EQ(coveredArea(c), 0.0);

  const AM_Point triangle[] = {{5, 5}, {35, 5}, {20, 30}};
  EXPECT_EQ(c.strokePolyline(triangle, 3, 2.0f, true), 4);  // closed triangles are stroked
  EXPECT_GT(coveredArea(c), 100.0);
  EXPECT_EQ(pixelAt(c, 20, 15).a, 0);  // the inside stays empty

  // A shader colours each pixel; the coverage keeps the paint colour's alpha.
  struct ByColumn : AM_PathShader {
    void shade(float x, float, AM_Colour& colour) override {
      colour.setRGBAf(x < 20 ? 1.0f : 0.0f, 0, x < 20 ? 0.0f : 1.0f, 0.1f);
    }
  } shader;
  AM_MemoryContext shaded(40, 10);
  shaded.setPaintRGBA(0, 1, 0, 1);
  shaded.setOrigin(2, 0);
  const AM_Point band[] = {{0, 0}, {0, 10}, {36, 10}, {36, 0}};
  shaded.fillPolygon(band, 4, &shader);
  EXPECT_EQ(pixelAt(shaded, 10, 5), (Pixel{0, 0, 255, 255}));  // centre x 8.5 - 2 < 20
  EXPECT_EQ(pixelAt(shaded, 30, 5), (Pixel{255, 0, 0, 255}));
}

TEST(Rasteriser, BrokenInput) {
  trx_test::LogCapture log;
  AM_MemoryContext c(20, 20);  // no paint colour yet: black is used
  const AM_Point list[] = {{1, 1},   {NAN, 5}, {5, 9},   kPathSeparator,
                           {10, 10}, {10, 18}, {18, 18}, {18, 10}};
  c.fillPolygon(list, 8);
  EXPECT_TRUE(log.contains("PaintColour is NULL"));
  EXPECT_TRUE(log.contains("height NaN"));
  EXPECT_DOUBLE_EQ(coveredArea(c), 64.0);  // the ring with a NaN is left out whole
  EXPECT_EQ(pixelAt(c, 12, 12), (Pixel{0, 0, 0, 255}));

  c.fillPolygon(list, 0);
  c.fillPolygon(nullptr, 5);
  EXPECT_DOUBLE_EQ(coveredArea(c), 64.0);

  // Coordinates far beyond any buffer are limited, not overflowed: this polygon covers every
  // row from 5 down, edge to edge.
  AM_MemoryContext far(20, 20);
  far.setPaintRGBA(1, 1, 1, 1);
  const AM_Point huge[] = {{-3e38f, 5}, {3e38f, 5}, {3e38f, 1e30f}, {-1e30f, 1e38f}};
  far.fillPolygon(huge, 4);
  expectPixels(
      far, [](int, int y) { return y >= 5; }, Pixel{255, 255, 255, 255}, Pixel{});

  // A ring of an absurd span stays within its outer radius.
  AM_MemoryContext ring(20, 20);
  ring.setPaintRGBA(1, 1, 1, 1);
  ring.fillRing({10, 10}, 2, 8, 0, 1e30f);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (std::hypot(x + 0.5 - 10, y + 0.5 - 10) > 9.0) {
        EXPECT_EQ(pixelAt(ring, x, y).a, 0);
      }
}

}  // namespace
}  // namespace rasteriser_test_cpp
