#include "AM_ControlGeometry.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The start of a span of the given length placed against the reference span by one rule;
// unchanged for a rule outside 1..5.
float placeByRule(std::int32_t rule, float start, float length, float referenceStart,
                  float referenceLength) {
  switch (rule) {
    case 1:
      return referenceStart - length;
    case 2:
      return referenceStart;
    case 3:
      return referenceStart + (referenceLength - length) * 0.5f;
    case 4:
      return referenceStart + referenceLength - length;
    case 5:
      return referenceStart + referenceLength;
    default:
      return start;
  }
}

bool inBox(AM_Point p, float left, float top, float size) {
  return p.x >= left && p.x <= left + size && p.y >= top && p.y <= top + size;
}

}  // namespace

bool rectsMeet(const AM_Rect& a, const AM_Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

bool rectContainsPoint(const AM_Rect& r, const AM_Point& p) {
  return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

bool rectContainsRect(const AM_Rect& outer, const AM_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void uniteRect(AM_Rect& rect, const AM_Rect& other) {
  const float right = std::max(rect.x + rect.width, other.x + other.width);
  const float bottom = std::max(rect.y + rect.height, other.y + other.height);
  rect.x = std::min(rect.x, other.x);
  rect.y = std::min(rect.y, other.y);
  rect.width = right - rect.x;
  rect.height = bottom - rect.y;
}

void alignRectToRect(AM_Rect& rect, const AM_Rect& reference, std::int32_t code) {
  rect.x = placeByRule(code / 6, rect.x, rect.width, reference.x, reference.width);
  rect.y = placeByRule(code % 6, rect.y, rect.height, reference.y, reference.height);
}

std::int32_t hitTestResizeHandles(const AM_Rect& bounds, AM_Point point) {
  const bool large = bounds.width > 14.0f && bounds.height > 14.0f;
  const float s = large ? 7.0f : 5.0f;
  const float k = large ? 3.0f : 2.0f;
  const float left = bounds.x, top = bounds.y;
  const float right = bounds.x + bounds.width - s, bottom = bounds.y + bounds.height - s;
  if (point.x >= bounds.x + s && point.x <= right && point.y >= bounds.y + s && point.y <= bottom)
    return -1;
  const float middleX = bounds.x + bounds.width * 0.5f - k;
  const float middleY = bounds.y + bounds.height * 0.5f - k;
  // Top-left corners of the eight boxes, by handle number.
  const AM_Point boxes[8] = {{left, top},     {middleX, top},    {right, top},   {right, middleY},
                             {right, bottom}, {middleX, bottom}, {left, bottom}, {left, middleY}};
  for (const std::int32_t handle : {5, 3, 7, 1, 0, 2, 6, 4})
    if (inBox(point, boxes[handle].x, boxes[handle].y, s)) return handle;
  return -1;
}
