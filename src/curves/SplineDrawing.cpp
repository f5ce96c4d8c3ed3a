#include "SplineDrawing.h"

#include <algorithm>
#include <cmath>

namespace SplineDrawing {

bool meetsArea(const SplineSegment& s, const AM_Rect& area) {
  return !(s.x3 < area.x || s.x0 > area.x + area.width);
}

void strokeSegment(AM_Context* context, const SplineSegment& s, const AM_Rect& area, float width,
                   std::vector<AM_Point>& points) {
  if (!context || !meetsArea(s, area)) return;
  const float left = area.x, right = area.x + area.width;
  const auto inside = [&](float x) { return x >= left && x <= right; };
  if (!(std::floor(s.x3 - s.x0) > 1.0f)) {
    const AM_Point line[2] = {{s.x0, s.y0}, {s.x3, s.y3}};
    context->strokePolyline(line, 2, width, false);
    return;
  }
  points.clear();
  if (inside(s.x0)) points.push_back({s.x0, s.y0});
  // Columns left of the area are skipped without solving.
  float m = std::max(1.0f, std::ceil(left - s.x0));
  float t = 0.0f;
  for (float x = s.x0 + m; x < s.x3 && x <= right && points.size() < kMaxPoints - 1;
       m += 1.0f, x = s.x0 + m) {
    t = s.findTForX(x, t);
    points.push_back(s.pointAt(t));
  }
  if (inside(s.x3) && points.size() < kMaxPoints) points.push_back({s.x3, s.y3});
  if (points.size() >= 2)
    context->strokePolyline(points.data(), std::int32_t(points.size()), width, false);
}

}  // namespace SplineDrawing
