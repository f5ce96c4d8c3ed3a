#include "AM_View_PNoise.h"

#include <algorithm>
#include <cmath>

#include "AM_Colour.h"
#include "AM_Context.h"

namespace {

const char kPNoiseColourNames[1][32] = {"NoiseGradient"};

constexpr std::int32_t kNoiseB = 256;
constexpr std::int32_t kNoiseMask = kNoiseB - 1;
constexpr double kNoiseOffset = 4096.0;

// The reference noise's tables, made without random numbers: the permutation (i + 1) mod 256
// (doubled, as the reference repeats it) and the same gradient everywhere. The 1-D and 3-D
// gradients belong to the same tables (-1 and (-1, -1, -1) / sqrt 3); only the 2-D ones are read.
struct NoiseTables {
  std::int32_t p[kNoiseB + kNoiseB + 2];
  double g1[kNoiseB + kNoiseB + 2];
  double g2[kNoiseB + kNoiseB + 2][2];
  double g3[kNoiseB + kNoiseB + 2][3];

  NoiseTables() {
    const double d2 = -1.0 / std::sqrt(2.0), d3 = -1.0 / std::sqrt(3.0);
    for (std::int32_t i = 0; i < kNoiseB + kNoiseB + 2; ++i) {
      p[i] = (i + 1) % kNoiseB;
      g1[i] = -1.0;
      g2[i][0] = g2[i][1] = d2;
      g3[i][0] = g3[i][1] = g3[i][2] = d3;
    }
  }
};

// Made on the first use of the process; a function-local static is made exactly once even
// when two editor threads ask at the same time.
const NoiseTables& noiseTables() {
  static const NoiseTables tables;
  return tables;
}

double noiseCurve(double t) { return t * t * (3.0 - 2.0 * t); }

// The lattice cell (0..255) and the fraction of a coordinate.
void noiseSetup(double v, std::int32_t& b0, std::int32_t& b1, double& r0, double& r1) {
  const double t = v + kNoiseOffset;
  const double cell = std::floor(t);
  // The cell's low 8 bits, also for coordinates far beyond an int.
  const double wrapped = cell - 256.0 * std::floor(cell / 256.0);
  b0 = std::int32_t(wrapped) & kNoiseMask;
  b1 = (b0 + 1) & kNoiseMask;
  r0 = t - cell;
  r1 = r0 - 1.0;
}

}  // namespace

const AM_ControlTraits AM_View_PNoise::kTraits = filterTraits("PNoise", 400, kPNoiseColourNames);

AM_View_PNoise::AM_View_PNoise(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ImageFilter(viewMan, bounds, kTraits, mProperties) {
  using P = AM_View_Property;
  mProperties[0] = P::makeInt("Octaves", &mOctaves, 1, kMaxOctaves, 8);
  mProperties[1] = P::makeFloat("Alpha", &mAlpha, 0, 9, 2, 0.1f);
  mProperties[2] = P::makeFloat("Beta", &mBeta, 0, 9, 2, 0.1f);
  mProperties[3] = P::makeFloat("zoomX", &mZoomX, 0, 100, 1, 0.1f);
  mProperties[4] = P::makeFloat("zoomY", &mZoomY, 0, 100, 1, 0.1f);
  mProperties[5] = P::makeBool("ParentBounds", &mParentBounds, true);
}

AM_View_PNoise::~AM_View_PNoise() = default;

const AM_Rect& AM_View_PNoise::getDrawBounds() const {
  const AM_ViewControl* parent = parentControl();
  return mParentBounds && parent ? parent->bounds() : mBounds;
}

double AM_View_PNoise::noise2(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
  const NoiseTables& t = noiseTables();
  std::int32_t bx0, bx1, by0, by1;
  double rx0, rx1, ry0, ry1;
  noiseSetup(x, bx0, bx1, rx0, rx1);
  noiseSetup(y, by0, by1, ry0, ry1);
  const std::int32_t i = t.p[bx0], j = t.p[bx1];
  const std::int32_t b00 = t.p[i + by0], b10 = t.p[j + by0];
  const std::int32_t b01 = t.p[i + by1], b11 = t.p[j + by1];
  const double sx = noiseCurve(rx0), sy = noiseCurve(ry0);
  auto at = [&](std::int32_t b, double rx, double ry) { return rx * t.g2[b][0] + ry * t.g2[b][1]; };
  double u = at(b00, rx0, ry0), v = at(b10, rx1, ry0);
  const double a = u + sx * (v - u);
  u = at(b01, rx0, ry1);
  v = at(b11, rx1, ry1);
  const double b = u + sx * (v - u);
  return a + sy * (b - a);
}

double AM_View_PNoise::sum(double x, double y, std::int32_t octaves, double alpha, double beta) {
  const std::int32_t n = std::clamp(octaves, 1, kMaxOctaves);
  double total = 0.0, scale = 1.0, weight = 1.0;
  for (std::int32_t i = 0; i < n; ++i) {
    total += noise2(x * scale, y * scale) / weight;
    scale *= beta;
    weight *= alpha;
  }
  return total;
}

void AM_View_PNoise::applyFilter(AM_Context* drawn) {
  runOnTarget(targetFor(drawn, false), "Perlin on NULL", "start perlin", "finish perlin",
              [this](AM_Context* t) { paintNoise(t); });
}

void AM_View_PNoise::paintNoise(AM_Context* target) {
  if (!target || !target->buffer()) return;
  const std::int32_t w = target->width(), h = target->height();
  if (w <= 0 || h <= 0) return;
  const double u = 1.0 / double(std::max(w, h));
  // With the fixed tables noise2(x, y) = noise2(x, 0) + noise2(0, y), so every pixel's sum is a
  // column's part plus a row's: W + H sums instead of W x H.
  mColumnSums.resize(std::size_t(w));
  mRowSums.resize(std::size_t(h));
  for (std::int32_t k = 0; k < w; ++k)
    mColumnSums[std::size_t(k)] = sum(k * u * mZoomX, 0.0, mOctaves, mAlpha, mBeta);
  for (std::int32_t j = 0; j < h; ++j)
    mRowSums[std::size_t(j)] = sum(0.0, j * u * mZoomY, mOctaves, mAlpha, mBeta);
  double lo = 1.0, hi = 0.0;
  auto value = [&](std::int32_t k, std::int32_t j) {
    const double v = mColumnSums[std::size_t(k)] + mRowSums[std::size_t(j)];
    // Weights of Alpha 0 and the like give no texture, not NaN bytes.
    return std::isfinite(v) ? v : 0.0;
  };
  for (std::int32_t j = 0; j < h; ++j)
    for (std::int32_t k = 0; k < w; ++k) {
      const double v = value(k, j);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  const double span = hi - lo;
  AM_Colour* gradient = getColour(0);
  AM_Colour sample;
  const std::size_t stride = std::size_t(target->stride()) * 4;
  for (std::int32_t j = 0; j < h; ++j) {
    std::uint8_t* px = target->buffer() + std::size_t(j) * stride;
    for (std::int32_t k = 0; k < w; ++k, px += 4) {
      const double v = value(k, j);
      const double t = span > 0.0 ? std::clamp((v - lo) / span, 0.0, 1.0) : 0.0;
      const std::int32_t a = px[3];
      if (!gradient) {
        const auto grey = std::uint8_t(double(a) * t);
        px[0] = px[1] = px[2] = grey;
        continue;
      }
      sample.sampleGradient(gradient, float(t));
      float rgba[4];
      sample.getRGBAf(rgba);
      const std::int32_t a8 = std::int32_t(std::clamp(rgba[3], 0.0f, 1.0f) * 255.0f);
      const std::int32_t bytes[4] = {std::int32_t(std::clamp(rgba[2], 0.0f, 1.0f) * float(a8)),
                                     std::int32_t(std::clamp(rgba[1], 0.0f, 1.0f) * float(a8)),
                                     std::int32_t(std::clamp(rgba[0], 0.0f, 1.0f) * float(a8)), a8};
      for (int i = 0; i < 4; ++i) px[i] = std::uint8_t((a * bytes[i] + 127) >> 8);
    }
  }
}
