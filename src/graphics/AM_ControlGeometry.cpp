/*
 * Places, compares and merges rectangles, finds the resize handle under a point, and builds the
 * outline of a rectangle with pointed ends. The functions keep no state between calls. The outline
 * is made in stages: buildHexaRectPath insets the rectangle and turns the percentage into a cut,
 * hexaRectCorners derives the corners and tips from it, and hexaRectSideCuts runs only when the
 * left tip falls outside the inset rectangle.
 */
#include "AM_ControlGeometry.h"

#include <algorithm>
#include <initializer_list>

#include "AM_DebugLog.h"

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
      // A span longer than the reference sticks out equally at both ends: length 64 against a
      // reference at 100 of length 40 starts at 100 + (40 - 64) * 0.5 = 88.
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

// Lines a-b and c-d meet (as infinite lines); parallel lines are logged and out keeps what the
// intersection left.
void meetLines(AM_Point a, AM_Point b, AM_Point c, AM_Point d, AM_Point& out) {
  // A meeting point beyond the given ends is accepted, because some callers pass a second point
  // that merely marks a direction.
  if (intersectSegments(a, b, c, d, out) == kSegmentsCollinearOrParallel)
    AM_STD::debugPrintf("AM_ShapeHexaRect !vec2RayIntersect");
}

}  // namespace

bool rectsMeet(const AM_Rect& a, const AM_Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

bool rectContainsPoint(const AM_Rect& r, const AM_Point& p) {
  return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

bool rectContainsPointHalfOpen(const AM_Rect& r, const AM_Point& p) {
  // A rectangle of zero width or height holds no point here, whereas the closed test still accepts
  // points on it.
  return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

bool rectContainsRect(const AM_Rect& outer, const AM_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void uniteRect(AM_Rect& rect, const AM_Rect& other) {
  // Both far edges are taken before x and y change, since they depend on the old position. An
  // empty rectangle still counts by its position: {0, 0, 0, 0} united with {20, 20, 5, 5} becomes
  // {0, 0, 25, 25}.
  const float right = std::max(rect.x + rect.width, other.x + other.width);
  const float bottom = std::max(rect.y + rect.height, other.y + other.height);
  rect.x = std::min(rect.x, other.x);
  rect.y = std::min(rect.y, other.y);
  rect.width = right - rect.x;
  rect.height = bottom - rect.y;
}

void alignRectToRect(AM_Rect& rect, const AM_Rect& reference, std::int32_t code) {
  // Code 8 splits into 8 / 6 = 1 and 8 % 6 = 2: outside to the left, with the tops aligned.
  rect.x = placeByRule(code / 6, rect.x, rect.width, reference.x, reference.width);
  rect.y = placeByRule(code % 6, rect.y, rect.height, reference.y, reference.height);
}

std::int32_t hitTestResizeHandles(const AM_Rect& bounds, AM_Point point) {
  const bool large = bounds.width > 14.0f && bounds.height > 14.0f;
  const float s = large ? 7.0f : 5.0f;
  // Half the box size rounded down, so that an edge box sits about the middle: for x 0 and width
  // 100 it spans 47 to 54.
  const float k = large ? 3.0f : 2.0f;
  const float left = bounds.x, top = bounds.y;
  const float right = bounds.x + bounds.width - s, bottom = bounds.y + bounds.height - s;
  // This test comes before the boxes and includes its border, so a handle's inner corner counts as
  // interior: in bounds {0, 0, 100, 50} the point (7, 7) gives -1, while (7, 3) still reaches
  // handle 0.
  if (point.x >= bounds.x + s && point.x <= right && point.y >= bounds.y + s && point.y <= bottom)
    return -1;
  const float middleX = bounds.x + bounds.width * 0.5f - k;
  const float middleY = bounds.y + bounds.height * 0.5f - k;
  // Top-left corners of the eight boxes, by handle number.
  const AM_Point boxes[8] = {{left, top},     {middleX, top},    {right, top},   {right, middleY},
                             {right, bottom}, {middleX, bottom}, {left, bottom}, {left, middleY}};
  // Edge handles are tried before corners: in bounds {0, 0, 10, 10} the point (4, 1) lies in boxes
  // 0 and 1 and gives 1.
  for (const std::int32_t handle : {5, 3, 7, 1, 0, 2, 6, 4})
    if (inBox(point, boxes[handle].x, boxes[handle].y, s)) return handle;
  return -1;
}

AM_HexaRectCorners hexaRectCorners(const AM_Rect& r, float cut) {
  const float right = r.x + r.width, bottom = r.y + r.height;
  const float middleX = r.x + r.width * 0.5f, middleY = r.y + r.height * 0.5f;
  AM_HexaRectCorners h;
  h.topLeft = {r.x + cut, r.y};
  h.bottomLeft = {r.x + cut, bottom};
  h.bottomRight = {right - cut, bottom};
  h.topRight = {right - cut, r.y};
  // The upper-left end leaves the top edge 30 degrees from the vertical, down and to the left:
  // the direction (sin(-150 deg), -cos(-150 deg)).
  const AM_Point down{h.topLeft.x - 0.5f, h.topLeft.y + 0.8660254f};
  // Gives the tip a defined value before the intersection, which may report parallel lines.
  h.leftTip = h.topLeft;
  meetLines(h.topLeft, down, {middleX, middleY}, {middleX - 1.0f, middleY}, h.leftTip);
  // Mirrors the left tip about the vertical centre line, so one intersection serves both ends.
  h.rightTip = {r.x + right - h.leftTip.x, h.leftTip.y};
  return h;
}

void hexaRectSideCuts(const AM_HexaRectCorners& h, const AM_Rect& r, AM_Point out[4]) {
  const float right = r.x + r.width, bottom = r.y + r.height;
  const AM_Point leftSide[2] = {{r.x, r.y}, {r.x, bottom}};
  const AM_Point rightSide[2] = {{right, r.y}, {right, bottom}};
  // The corners are stored first as fallbacks for intersections that fail.
  out[0] = h.topLeft;
  out[1] = h.bottomLeft;
  out[2] = h.bottomRight;
  out[3] = h.topRight;
  meetLines(h.leftTip, h.topLeft, leftSide[0], leftSide[1], out[0]);
  meetLines(h.leftTip, h.bottomLeft, leftSide[0], leftSide[1], out[1]);
  meetLines(h.rightTip, h.bottomRight, rightSide[0], rightSide[1], out[2]);
  meetLines(h.rightTip, h.topRight, rightSide[0], rightSide[1], out[3]);
}

std::int32_t buildHexaRectPath(std::vector<AM_Point>& points, float percent, const AM_Rect& rect) {
  if (!(percent > 0.0f)) return 0;
  const AM_Rect r{rect.x + 1.0f, rect.y + 1.0f, rect.width - 2.0f, rect.height - 2.0f};
  // With percent 30 and a rectangle 100 wide, the inset width is 98 and the cut 29.4.
  const float cut = float(double(percent) * 0.01 * double(r.width));
  const AM_HexaRectCorners h = hexaRectCorners(r, cut);
  const float right = r.x + r.width;
  const AM_Point tip = h.leftTip;
  // Testing the left tip is enough, since the right one is its mirror image.
  if (tip.x >= r.x && tip.x <= right && tip.y >= r.y && tip.y <= r.y + r.height) {
    points.insert(points.end(),
                  {h.topLeft, h.leftTip, h.bottomLeft, h.bottomRight, h.rightTip, h.topRight});
    return 6;
  }
  AM_Point sides[4];
  hexaRectSideCuts(h, r, sides);
  // Runs in the same direction as the hexagon: down the left side, along the bottom, up the right
  // side and back along the top.
  points.insert(points.end(), {sides[0], sides[1], h.bottomLeft, h.bottomRight, sides[2], sides[3],
                               h.topRight, h.topLeft});
  return 8;
}
