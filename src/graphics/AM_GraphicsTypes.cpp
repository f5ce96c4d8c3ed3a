/*
 * Clips one rectangle to another in place by comparing edges.
 */
#include "AM_GraphicsTypes.h"

#include <algorithm>

void intersectRect(AM_Rect& a, const AM_Rect& b) {
  const float left = std::max(a.x, b.x);
  const float top = std::max(a.y, b.y);
  const float right = std::min(a.x + a.width, b.x + b.width);
  const float bottom = std::min(a.y + a.height, b.y + b.height);
  // For x 0 width 10 and x 10 width 5, left and right are both 10, giving width 0.
  if (left <= right && top <= bottom) {
    a = {left, top, right - left, bottom - top};
  } else {
    a.width = 0.0f;
    a.height = 0.0f;
  }
}
