#include "AM_View_BumpFilter.h"

#include <algorithm>
#include <cmath>

#include "AM_Context.h"

namespace {

struct BumpVec {
  double x, y, z;
};

BumpVec bumpCross(const BumpVec& a, const BumpVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

BumpVec bumpNormalised(const BumpVec& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0.0 ? BumpVec{v.x / l, v.y / l, v.z / l} : v;
}

// The eight triangles over the 3 x 3 points, by point index (row by row from the upper left).
constexpr int kBumpTriangles[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                                      {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};

// The amount (0..1) a face turned by d gets, as the byte that is blended in.
std::int32_t bumpAmount(double d, float strength) {
  const double k = std::min(1.0, d * double(strength));
  return k > 0.0 ? std::int32_t(k * 255.0) : 0;  // NaN strengths add nothing
}

// Blends the amount a of white (lit) or black (shaded) into one premultiplied pixel.
void embossPixel(std::uint8_t* px, std::int32_t a, bool lit) {
  const std::int32_t keep = 255 - a;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t c = (keep * px[k] + 127) >> 8;
    px[k] = std::uint8_t(lit ? a + c : c);
  }
  px[3] = std::uint8_t(a + ((keep * px[3] + 127) >> 8));
}

}  // namespace

const AM_ControlTraits AM_View_BumpFilter::kTraits = filterTraits("BumpFilter", 410);

AM_View_BumpFilter::AM_View_BumpFilter(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ImageFilter(viewMan, bounds, kTraits, mProperties) {
  using P = AM_View_Property;
  mProperties[0] = P::makeFloat("highLight", &mHighLight, 0, 10, 0.5f, 0.01f);
  mProperties[1] = P::makeFloat("shade", &mShade, 0, 10, 0.5f, 0.01f);
}

AM_View_BumpFilter::~AM_View_BumpFilter() = default;

void AM_View_BumpFilter::applyFilter(AM_Context* drawn) {
  runOnTarget(targetFor(drawn, false), "Bump on NULL", "start bump", "finish bump",
              [this](AM_Context* t) { applyBump(t); });
}

void AM_View_BumpFilter::applyBump(AM_Context* target) {
  if (!target || !target->buffer()) return;
  const std::int32_t w = target->width(), h = target->height();
  const std::size_t stride = std::size_t(target->stride()) * 4;
  std::uint8_t* pixels = target->buffer();
  const double l = 1.0 / std::sqrt(2.0);
  // Where all nine heights are equal every triangle faces straight up: d = 0.
  const std::int32_t flatAmount = bumpAmount(0.0, mHighLight);
  // The heights are the alphas before the pass: read from the picture as it is being embossed,
  // each shaded pixel's raised alpha made a new edge below and to the right, and the shade ran
  // on to the picture's border.
  if (w <= 0 || h <= 0) return;
  mHeights.resize(std::size_t(w) * std::size_t(h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      mHeights[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          pixels[std::size_t(y) * stride + std::size_t(x) * 4 + 3];
  const std::size_t row = std::size_t(w);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* px = pixels + std::size_t(y) * stride + std::size_t(x) * 4;
      const std::uint8_t* height = mHeights.data() + std::size_t(y) * row + std::size_t(x);
      if (x > 0 && y > 0 && x + 1 < w && y + 1 < h) {
        const std::uint8_t* up = height - row;
        const std::uint8_t* down = height + row;
        const std::uint8_t z = height[0];
        if (up[-1] == z && up[0] == z && up[1] == z && height[-1] == z && height[1] == z &&
            down[-1] == z && down[0] == z && down[1] == z) {
          embossPixel(px, flatAmount, true);
          continue;
        }
      }
      BumpVec p[9];
      for (int i = 0; i < 9; ++i) {
        const int dx = i % 3 - 1, dy = i / 3 - 1;
        const std::int32_t sx = x + dx, sy = y + dy;
        const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
        const double z = inside ? mHeights[std::size_t(sy) * row + std::size_t(sx)] / 255.0 : 0.0;
        p[i] = {double(dx), double(dy), z};
      }
      BumpVec n{0.0, 0.0, 0.0};
      for (const auto& tri : kBumpTriangles) {
        const BumpVec& a = p[tri[0]];
        const BumpVec& b = p[tri[1]];
        const BumpVec& c = p[tri[2]];
        const BumpVec face = bumpNormalised(
            bumpCross({b.x - c.x, b.y - c.y, b.z - c.z}, {a.x - b.x, a.y - b.y, a.z - b.z}));
        n = {n.x + face.x, n.y + face.y, n.z + face.z};
      }
      n = bumpNormalised(n);
      const double d = -l * n.x - l * n.y;
      const bool lit = d >= 0.0;
      embossPixel(px, lit ? bumpAmount(d, mHighLight) : bumpAmount(-d, mShade), lit);
    }
  }
}
