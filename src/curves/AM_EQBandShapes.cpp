#include "AM_EQBandShapes.h"

#include <algorithm>
#include <cmath>

#include "AM_DebugLog.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// A ninth-order sine polynomial: the shapes run on every repaint for every band.
float sinp(float m) {
  const float s = m * m;
  return ((((s * 2.7557319e-6f - 0.0001984127f) * s + 0.008333334f) * s - 0.16666667f) * s + 1.0f) *
         m;
}

// Bell easing: 0 at 0, 1 at 1.
float bellEase(float t) { return 0.5f * sinp(kPi * t * t - kHalfPi) + 0.5f; }

// Shelf easing: 0 at 0, 1 at 1.
float shelfEase(float t) {
  return 0.5f * sinp((t * t + 2.0f * t) * kPi * 0.3333333f - kHalfPi) + 0.5f;
}

float hermite(float s, float p0, float p1, float m0, float m1) {
  const float a3 = 2.0f * (p0 - p1) + m0 + m1;
  const float a2 = -3.0f * (p0 - p1) - 2.0f * m0 - m1;
  return ((s * a3 + a2) * s + m0) * s + p0;
}

// Truncation toward zero of a value that may be anything a host sends: NaN reads as 0 and the
// value is held far enough inside the int range that sums of two stay exact.
std::int32_t whole(float v) {
  if (std::isnan(v)) return 0;
  return std::int32_t(std::clamp(v, -1.0e6f, 1.0e6f));
}

std::int32_t onCurve(std::int32_t n, std::int32_t L) { return std::max(std::min(n, L), 0); }

// A shelf's width factor: 1 at Q 0, a sixth at Q 100.
float shelfNarrowing(float Q) {
  const float q = 0.01f * Q;
  return 1.0f / (1.0f + 5.0f * q * q);
}

}  // namespace

void AM_EQBandShapes::addAt(AM_Point* points, std::int32_t L, std::int32_t i, float dy) const {
  if (i >= 0 && i < L) {
    points[i].y += dy;
  } else if (mLayout == Layout::kFourBand) {
    AM_STD::debugPrintf("SETPOINT OUT OF BOUNDS");
  }
}

void AM_EQBandShapes::addBand(AM_Point* points, std::int32_t L, float X, float G, float Q,
                              std::int32_t type) const {
  switch (type) {
    case kEQPeak:
      return addPeakBand(points, L, X, G, Q);
    case kEQBandPass:
      return addBandPassBand(points, L, X, G, Q);
    case kEQLowShelf:
      return addLowShelfBand(points, L, X, G, Q);
    case kEQLowPass:
      return addLowPassBand(points, L, X, G, Q);
    case kEQHighShelf:
      return addHighShelfBand(points, L, X, G, Q);
    case kEQHighPass:
      return addHighPassBand(points, L, X, G, Q);
    default:
      return;
  }
}

void AM_EQBandShapes::addPeakBand(AM_Point* points, std::int32_t L, float X, float G,
                                  float Q) const {
  if (!points || L <= 0) return;
  const bool generic = mLayout == Layout::kGeneric;
  const float w = 1.0f + 0.06f * Q;
  const std::int32_t c = onCurve(whole(X), L);
  const std::int32_t half = generic ? whole(0.5f * float(L) / w) : whole(50.0f / w);
  const float d = generic ? 0.02f * w / mHorizontalScale : 0.02f * w;
  const float height = G * mVerticalScale;
  float t = 1.0f;
  const std::int32_t right = std::min(c + half, L);
  for (std::int32_t i = c; i < right; ++i) {
    addAt(points, L, i, -bellEase(t) * height);
    t -= d;
  }
  std::int32_t start = c - half;
  t = 0.0f;
  if (start < 0) {
    t = float(-start) * d;
    start = 0;
  }
  for (std::int32_t i = start; i < c; ++i) {
    addAt(points, L, i, -bellEase(t) * height);
    t += d;
  }
}

void AM_EQBandShapes::addLowShelfBand(AM_Point* points, std::int32_t L, float X, float G,
                                      float Q) const {
  if (!points || L <= 0) return;
  const float k = shelfNarrowing(Q);
  const std::int32_t edge =
      onCurve(mLayout == Layout::kGeneric ? whole(X - 5.0f - 0.15f * float(L) * k)
                                          : whole(X - 5.0f - 15.0f * k),
              L);
  addShelf(points, L, edge, k, G, false);
}

void AM_EQBandShapes::addHighShelfBand(AM_Point* points, std::int32_t L, float X, float G,
                                       float Q) const {
  if (!points || L <= 0) return;
  const float k = shelfNarrowing(Q);
  // Counted from the right end: 0 is point L - 1.
  const std::int32_t edge =
      onCurve(mLayout == Layout::kGeneric ? L - whole(0.15f * float(L) * k + X + 5.0f)
                                          : 100 - whole(15.0f * k + X + 5.0f),
              L);
  addShelf(points, L, edge, k, G, true);
}

void AM_EQBandShapes::addShelf(AM_Point* points, std::int32_t L, std::int32_t edge, float k,
                               float G, bool mirrored) const {
  const auto target = [&](std::int32_t i) { return mirrored ? L - 1 - i : i; };
  const std::int32_t n =
      mLayout == Layout::kGeneric ? whole(0.8f * float(L) * k + 5.0f) : whole(80.0f * k + 5.0f);
  const float height = G * mVerticalScale;
  for (std::int32_t i = 0; i < edge; ++i) addAt(points, L, target(i), -height);
  if (n <= 0) return;
  const std::int32_t end = std::min(edge + n, L);
  const float step = 1.0f / float(n);
  float t = 1.0f;
  for (std::int32_t i = edge; i < end; ++i) {
    addAt(points, L, target(i), -shelfEase(t) * height);
    t -= step;
  }
}

void AM_EQBandShapes::addLowPassBand(AM_Point* points, std::int32_t L, float X, float G,
                                     float Q) const {
  addPassBand(points, L, whole(X), G, Q, false);
}

void AM_EQBandShapes::addHighPassBand(AM_Point* points, std::int32_t L, float X, float G,
                                      float Q) const {
  // The low pass mirrored; the generic view mirrors within its own point count.
  const std::int32_t c = mLayout == Layout::kGeneric ? whole(float(L) - X) : 100 - whole(X);
  addPassBand(points, L, c, G, Q, true);
}

void AM_EQBandShapes::addPassBand(AM_Point* points, std::int32_t L, std::int32_t c, float G,
                                  float Q, bool mirrored) const {
  if (!points || L <= 0) return;
  const bool generic = mLayout == Layout::kGeneric;
  const float V = mVerticalScale;
  // The pass band 48 pixels plus the band height above the baseline; the level at the cutoff
  // 6 below it at Q 0 and 18 above it at Q 100.
  const float P = -(G + 48.0f);
  const float q = float(0.01 * double(Q));
  const float C = P + 6.0f - 24.0f * q * q;
  const std::int32_t span = generic ? whole(0.3f * float(L)) : 30;
  const std::int32_t r = whole(0.26f * Q);
  const std::int32_t a = onCurve(c + r - span, L);
  const std::int32_t f = onCurve(c, L);
  const std::int32_t b = onCurve(c - r + span, L);
  // The point mirrored index k lands on. The generic view's k = 0 lies one beyond its curve and
  // is skipped without a step of the segment; the six-band view's too, but its segment steps on;
  // the four-band view mirrors within the curve.
  const auto target = [&](std::int32_t k) {
    if (!mirrored) return k;
    return mLayout == Layout::kFourBand ? L - 1 - k : L - k;
  };
  const bool skipFirst = mirrored && generic;
  for (std::int32_t k = skipFirst ? 1 : 0; k < a; ++k) addAt(points, L, target(k), P * V);
  if (f - a > 1) {
    const float ds = 1.0f / float(f - a);
    float s = 0.0f;
    for (std::int32_t k = a; k < f; ++k) {
      if (skipFirst && k == 0) continue;
      addAt(points, L, target(k), hermite(s, P, C, 0.0f, -P / 2.0f) * V);
      s += ds;
    }
  }
  if (b - f >= 2) {
    const float ds = 1.0f / float(b - f);
    float s = 0.0f;
    for (std::int32_t k = f; k < b; ++k) {
      if (skipFirst && k == 0) continue;
      addAt(points, L, target(k), hermite(s, C, 0.0f, -P / 2.0f, -C) * V);
      s += ds;
    }
  }
}

void AM_EQBandShapes::addBandPassBand(AM_Point* points, std::int32_t L, float X, float G,
                                      float Q) const {
  if (!points || L <= 0) return;
  const bool generic = mLayout == Layout::kGeneric;
  const float V = mVerticalScale;
  const std::int32_t c = whole(X);
  const float q = float(0.01 * double(Q));
  // The bump's height above the baseline grows with Q; a higher Q narrows it.
  const float B = -(G + 48.0f) - 24.0f * q * q;
  const std::int32_t span = generic ? whole(0.3f * float(L)) : 30;
  const std::int32_t r = whole(0.24f * Q);
  const std::int32_t e = onCurve(c - span + r, L);
  const std::int32_t f = onCurve(c, L);
  const std::int32_t b = onCurve(c + span - r, L);
  if (f - e > 1) {
    const float ds = 1.0f / float(f - e);
    float s = 0.0f;
    for (std::int32_t i = e; i < f; ++i) {
      addAt(points, L, i, B * (3.0f * s * s - 2.0f * s * s * s) * V);
      s += ds;
    }
  }
  if (b - f >= 2) {
    const float ds = 1.0f / float(b - f);
    float s = 0.0f;
    for (std::int32_t i = f; i < b; ++i) {
      addAt(points, L, i, B * (1.0f - 3.0f * s * s + 2.0f * s * s * s) * V);
      s += ds;
    }
  }
}
