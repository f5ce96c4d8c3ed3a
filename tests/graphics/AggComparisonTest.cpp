// The filler against an independent rasteriser: Debian's Anti-Grain Geometry fills the same
// polygons (non-zero winding), and every pixel's coverage is compared.
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "AM_MemoryContext.h"
#include "GraphicsTestSupport.h"

namespace agg_comparison_test_cpp {
namespace {

namespace {

constexpr int kSize = 256;

using Rings = std::vector<std::vector<AM_Point>>;

// AGG's coverage (0..255) of every pixel, its rings drawn forwards or backwards. AGG clips the
// edges to the image in double precision before it rounds them to its grid, so vertices far
// outside the image keep their edges where they are.
std::vector<int> aggCoverageDrawn(const Rings& rings, float scale, AM_Point origin, bool reversed) {
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasteriser;
  rasteriser.clip_box(0, 0, kSize, kSize);
  rasteriser.filling_rule(agg::fill_non_zero);
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const AM_Point& p = ring[reversed ? ring.size() - 1 - i : i];
      const double x = double(scale) * p.x + origin.x;
      const double y = double(scale) * p.y + origin.y;
      if (i == 0)
        rasteriser.move_to_d(x, y);
      else
        rasteriser.line_to_d(x, y);
    }
    rasteriser.close_polygon();
  }
  std::vector<int> coverage(std::size_t(kSize) * kSize, 0);
  agg::scanline_u8 scanline;
  if (rasteriser.rewind_scanlines()) {
    scanline.reset(rasteriser.min_x(), rasteriser.max_x());
    while (rasteriser.sweep_scanline(scanline)) {
      const int y = scanline.y();
      auto span = scanline.begin();
      for (unsigned n = scanline.num_spans(); n > 0; --n, ++span)
        for (int i = 0; i < span->len; ++i)
          coverage[std::size_t(y) * kSize + std::size_t(span->x + i)] = span->covers[i];
    }
  }
  return coverage;
}

// AGG shifts each pixel's signed area right to get its coverage, which rounds a negative
// winding one step up and a positive one down. Drawn both ways round (the same shape with the
// opposite sign everywhere), the lower of the two is AGG's coverage rounded down throughout,
// as ours is.
std::vector<int> aggCoverage(const Rings& rings, float scale, AM_Point origin) {
  std::vector<int> forwards = aggCoverageDrawn(rings, scale, origin, false);
  const std::vector<int> backwards = aggCoverageDrawn(rings, scale, origin, true);
  for (std::size_t i = 0; i < forwards.size(); ++i)
    forwards[i] = std::min(forwards[i], backwards[i]);
  return forwards;
}

// Our coverage: opaque white filled onto transparent black leaves the coverage in alpha.
std::vector<int> ourCoverage(const Rings& rings, float scale, AM_Point origin) {
  std::vector<AM_Point> list;
  for (const auto& ring : rings) {
    if (!list.empty()) list.push_back(kPathSeparator);
    list.insert(list.end(), ring.begin(), ring.end());
  }
  AM_MemoryContext context(kSize, kSize);
  context.setScale(scale);
  context.setOrigin(origin.x, origin.y);
  context.setClip({0, 0, kSize / scale, kSize / scale});
  context.setPaintRGBA(1, 1, 1, 1);
  context.fillPolygon(list.data(), std::int32_t(list.size()));
  return trx_test::alphaBytes(context);
}

}  // namespace

// The exact coverage of pixel (px, py) as the fillers define it: the magnitude of the winding
// number integrated over the pixel. Each ring is clipped to the pixel square (Sutherland-Hodgman
// against its four sides); the signed area of what remains is that ring's share of the integral.
double exactCoverage(const Rings& rings, float scale, AM_Point origin, int px, int py) {
  struct P {
    double x, y;
  };
  double total = 0.0;
  for (const auto& ring : rings) {
    std::vector<P> polygon;
    for (const AM_Point& p : ring)
      polygon.push_back({double(scale) * p.x + origin.x, double(scale) * p.y + origin.y});
    // Clip against x >= px, x <= px + 1, y >= py, y <= py + 1 in turn.
    for (int side = 0; side < 4 && !polygon.empty(); ++side) {
      auto value = [&](const P& p) {
        switch (side) {
          case 0:
            return p.x - px;
          case 1:
            return px + 1.0 - p.x;
          case 2:
            return p.y - py;
          default:
            return py + 1.0 - p.y;
        }
      };
      std::vector<P> clipped;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const P& a = polygon[i];
        const P& b = polygon[(i + 1) % polygon.size()];
        const double va = value(a), vb = value(b);
        if (va >= 0) clipped.push_back(a);
        if ((va >= 0) != (vb >= 0)) {
          const double t = va / (va - vb);
          clipped.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
      }
      polygon.swap(clipped);
    }
    double area = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const P& a = polygon[i];
      const P& b = polygon[(i + 1) % polygon.size()];
      area += a.x * b.y - b.x * a.y;
    }
    total += 0.5 * area;
  }
  return std::min(1.0, std::fabs(total));
}

// Both fillers compute each pixel's coverage from the same exact areas, but AGG works in
// integers: vertices on a 1/256 grid (these coordinates are on it, so both fill the same
// points), row splits rounded to whole 256ths, and a pixel's signed area shifted right (a
// negative winding rounds one step up; see aggCoverage). Where several edges meet in one pixel
// its steps add up to more than 2/255. There the exact area decides: ours, truncated as the
// compositor truncates, must be within 1/255 below it.
//
// Every fourth polygon has one or two vertices far outside the image, 1e3 to 1e9 pixels away in
// any direction: their edges cross the image off AGG's grid (AGG rounds the crossings to it),
// and the same bounds hold.
TEST(AggComparison, FiveHundredRandomPolygons) {
  std::mt19937 random(20240531u);
  // Coordinates on AGG's grid of 1/256 pixel, from a little outside the image to a little
  // beyond it.
  auto coordinate = [&] { return float(int(random() % 76801u)) / 256.0f - 22.0f; };
  auto farCoordinate = [&] {
    const float magnitude = std::pow(10.0f, 3.0f + float(random() % 601u) / 100.0f);
    return random() % 2u ? magnitude : -magnitude;
  };
  double largest = 0.0;
  int worstPolygon = -1, worstX = 0, worstY = 0;
  long differingPixels = 0, beyondTwo = 0;
  double largestAggError = 0.0, largestOurError = 0.0;
  for (int polygon = 0; polygon < 500; ++polygon) {
    Rings rings(1 + (polygon % 5 == 4 ? 1 : 0));  // every fifth one has two rings
    const bool far = polygon % 4 == 1;
    for (auto& ring : rings) {
      const int corners = 3 + int(random() % 10u);
      for (int k = 0; k < corners; ++k) ring.push_back({coordinate(), coordinate()});
      if (!far) continue;
      const int farOnes = 1 + int(random() % 2u);
      for (int k = 0; k < farOnes; ++k) {
        AM_Point& p = ring[random() % ring.size()];
        switch (random() % 3u) {
          case 0:
            p.x = farCoordinate();
            break;
          case 1:
            p.y = farCoordinate();
            break;
          default:
            p = {farCoordinate(), farCoordinate()};
        }
      }
    }
    // Every third one is drawn scaled and moved (still on the grid).
    const bool mapped = polygon % 3 == 2;
    const float scale = mapped ? 0.5f : 1.0f;
    const AM_Point origin = mapped ? AM_Point{13.375f, -6.5f} : AM_Point{0, 0};
    const std::vector<int> ours = ourCoverage(rings, scale, origin);
    const std::vector<int> theirs = aggCoverage(rings, scale, origin);
    for (std::size_t i = 0; i < ours.size(); ++i) {
      // Both as coverage of the pixel in 255ths: AGG counts 256ths (a full pixel is 256,
      // stored as 255), ours 255ths.
      const double agg = double(theirs[i]) * 255.0 / 256.0;
      const double difference = std::fabs(double(ours[i]) - agg);
      if (ours[i] != theirs[i]) ++differingPixels;
      if (difference > largest) {
        largest = difference;
        worstPolygon = polygon;
        worstX = int(i % kSize);
        worstY = int(i / kSize);
      }
      if (difference <= 2.0) continue;
      ++beyondTwo;
      const double exact =
          255.0 * exactCoverage(rings, scale, origin, int(i % kSize), int(i / kSize));
      const double ourError = exact - double(ours[i]);
      largestOurError = std::max(largestOurError, std::fabs(ourError));
      largestAggError = std::max(largestAggError, std::fabs(agg - exact));
      EXPECT_TRUE(ourError > -1e-3 && ourError < 1.0 + 1e-3)
          << "polygon " << polygon << " pixel " << i % kSize << "," << i / kSize << ": ours "
          << ours[i] << ", AGG " << theirs[i] << ", exact " << exact;
    }
  }
  std::printf(
      "largest per-pixel coverage difference from AGG over 500 polygons: %.2f/255 "
      "(polygon %d, pixel %d,%d); %ld pixel bytes differ at all, %ld by more than "
      "2/255: there AGG is up to %.2f/255 from the exact area, ours %.2f/255\n",
      largest, worstPolygon, worstX, worstY, differingPixels, beyondTwo, largestAggError,
      largestOurError);
  RecordProperty("largest_difference_in_255ths", std::to_string(largest));
  // Never more than AGG's own steps and our truncation together.
  EXPECT_LE(largest, 4.0);
}

}  // namespace
}  // namespace agg_comparison_test_cpp
