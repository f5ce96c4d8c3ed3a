/*
 * Computes the lit colour of one pixel at a time. shade converts the pixel to editor units and
 * passes its colour to shadeAt, which derives brightness and highlight from the distance to the
 * path and the direction of the light; alpha passes through unchanged.
 */
#include "WireShader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AM_Colour.h"
#include "AM_PathGeometry.h"
#include "WireDrawing.h"

namespace {
constexpr AM_Point kWireLight{500.0f, 1240.0f};
}

// A scale of zero or less becomes 1, because shade divides by it.
WireShader::WireShader(const AM_Point* points, std::int32_t count, float width, float scale,
                       const float look[4])
    : mPoints(points), mCount(count), mWidth(width), mScale(scale > 0.0f ? scale : 1.0f) {
  for (std::int32_t i = 0; i < 4; ++i) mProperties[i] = look[i];
}

void WireShader::shade(float x, float y, AM_Colour& colour) {
  float c[4];
  colour.getRGBAf(c);
  shadeAt({x / mScale, y / mScale}, c);
  colour.setRGBAf(c[0], c[1], c[2], c[3]);
}

void WireShader::shadeAt(AM_Point p, float rgb[3]) const {
  AM_Point segments[2][2];
  const std::int32_t found = findNearestPathSegment(p, mPoints, mCount, segments);
  // Starting at the full width means that a pixel with no segment found is shaded like the cable's
  // edge.
  float delta = mWidth;
  AM_Point v{0.0f, 0.0f};
  bool any = false;
  for (std::int32_t i = 0; i < found; ++i) {
    const AM_Point away = vectorToSegment(p, segments[i][0], segments[i][1]);
    const float d = std::sqrt(away.x * away.x + away.y * away.y);
    if (!any || d < delta) {
      delta = d;
      v = {-away.x, -away.y};  // from the pixel towards the cable's centre line
      any = true;
    }
  }
  AM_Point l{p.x - kWireLight.x, p.y - kWireLight.y};
  const float lightLength = std::sqrt(l.x * l.x + l.y * l.y);
  if (lightLength > 0.0f) l = {l.x / lightLength, l.y / lightLength};
  if (v.x + v.y == 0.0f) v = l;
  const float vLength = std::sqrt(v.x * v.x + v.y * v.y);
  const AM_Point n = vLength > 0.0f ? AM_Point{v.x / vLength, v.y / vLength} : l;
  const float hx = (n.x + l.x) * 0.5f, hy = (n.y + l.y) * 0.5f;
  // Half the length of the sum of two unit vectors: 1 when they agree, about 0.71 at a right
  // angle, 0 when they are opposite.
  const float eta = std::min(1.0f, std::sqrt(hx * hx + hy * hy));
  // 1 on the centre line and 0 at the full width or beyond; halfway out it is 0.5, which makes rho
  // about 0.71.
  const float beta =
      mWidth > 0.0f ? std::clamp(1.0f - std::min(delta, mWidth) / mWidth, 0.0f, 1.0f) : 0.0f;
  const float pi = std::numbers::pi_v<float>;
  const float rho = std::sin(beta * pi * 0.5f);
  // The cosine is cut at zero before the even power, which would otherwise turn negative values
  // into light.
  const float lambda = std::pow(std::max(0.0f, std::cos((1.0f - beta) * pi * (1.0f - eta))), 6.0f);
  float sigma = std::pow(lambda, 6.0f) * eta * eta * eta;
  if (sigma < 0.45f) sigma = 0.0f;
  const float a = mProperties[WireLook::kAmbient];
  // The added light is capped at 1 - a, so the sum stays within 1. With ambient 0.4, both factors
  // 1, lambda 0.2 and rho 0.3, it is 0.4 + 0.5 * 0.6 = 0.7.
  const float brightness = a + std::min(1.0f - a, (lambda * mProperties[WireLook::kLightNShadow] +
                                                   rho * mProperties[WireLook::kRoundness]) *
                                                      (1.0f - a));
  const float highlight = sigma * 0.4f * mProperties[WireLook::kHighLight];
  for (std::int32_t k = 0; k < 3; ++k) rgb[k] = std::min(1.0f, brightness * rgb[k] + highlight);
}
