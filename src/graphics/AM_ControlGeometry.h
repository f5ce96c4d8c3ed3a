#pragma once
// The rectangle geometry that controls share: placing a rectangle against another by an
// alignment code (caption labels below their control, value readouts beside a slider) and the
// design-mode resize handles of a control's bounds. One copy for the view framework and every
// control.
//
// Alignment code = horizontal rule x 6 + vertical rule, each rule 0..5 applied with the
// reference's x, y, width and height (the rectangle's own size never changes):
//
//   rule  horizontal                           vertical
//   0     unchanged                            unchanged
//   1     outside before: ref.x - width        ref.y - height
//   2     aligned to the start: ref.x          ref.y
//   3     centred: ref.x + (ref.w - w) / 2     ref.y + (ref.h - h) / 2
//   4     aligned to the end: ref.x + ref.w - w ref.y + ref.h - h
//   5     outside after: ref.x + ref.w         ref.y + ref.h
//
//   AM_Rect caption{0, 0, 64, 12};
//   alignRectToRect(caption, knob, 23);   // 23 = 3 x 6 + 5: centred below the knob
//
// Resize handles are numbered clockwise from the top-left corner: 0 top-left, 1 top, 2
// top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left; -1 is none.
//
// The hexagon-cut rectangle (the hexarect shape, the hexagon clip of graph displays) has its top
// and bottom edges shortened by a cut at both ends and slanted ends that meet in a tip on the
// middle line, 60 degrees below the horizontal; a tip that would lie outside the rectangle is
// clipped at the side, which turns the hexagon into an octagon:
//
//   std::vector<AM_Point> path;
//   buildHexaRectPath(path, 30.0f, {0, 0, 100, 40});   // 6 points, tips at y 20
//
// Thread: [any]; pure functions (a failed intersection is logged).
#include <cstdint>
#include <vector>

#include "AM_GraphicsTypes.h"

// Moves the rectangle by the code's two rules (truncating division and remainder); a rule
// outside 1..5 leaves its coordinate unchanged (the horizontal one for codes from 36 on, both
// for negative codes).
void alignRectToRect(AM_Rect& rect, const AM_Rect& reference, std::int32_t code);

// Closed rectangles: touching edges meet, a point on an edge is inside.
bool rectsMeet(const AM_Rect& a, const AM_Rect& b);
bool rectContainsPoint(const AM_Rect& rect, const AM_Point& point);
bool rectContainsRect(const AM_Rect& outer, const AM_Rect& inner);
// Half-open rectangles, for cells laid side by side: the left and top edges are inside, the right
// and bottom ones belong to the next cell, so that no point lies in two cells.
bool rectContainsPointHalfOpen(const AM_Rect& rect, const AM_Point& point);
// rect becomes the smallest rectangle that holds both.
void uniteRect(AM_Rect& rect, const AM_Rect& other);

// The handle under the point, or -1 inside the control away from the handles and outside them
// all. Handles are squares of 7 when width and height both exceed 14, else of 5; corners reach
// inward from the corners, edge handles sit at the middle of their edge; comparisons are
// inclusive and the boxes are tried in the order 5, 3, 7, 1, 0, 2, 6, 4 (which decides where
// they overlap on small controls).
std::int32_t hitTestResizeHandles(const AM_Rect& bounds, AM_Point point);

// The corners of a hexagon-cut rectangle: where the slanted ends leave the top and bottom edges
// (cut from the sides) and the two tips on the middle line. The tips are those of infinite lines
// and may lie outside the rectangle.
struct AM_HexaRectCorners {
  AM_Point topLeft, topRight, bottomRight, bottomLeft;
  AM_Point leftTip, rightTip;
};
// A failed intersection logs "AM_ShapeHexaRect !vec2RayIntersect" and leaves the point the
// intersection left.
AM_HexaRectCorners hexaRectCorners(const AM_Rect& rect, float cut);
// The four slanted edges cut at the rectangle's sides, for tips outside it: upper left, lower
// left (on the left side), lower right, upper right (on the right side).
void hexaRectSideCuts(const AM_HexaRectCorners& corners, const AM_Rect& rect, AM_Point out[4]);

// Appends the outline of the hexagon-cut rectangle for a cut of percent % of the width, on the
// rectangle inset by one pixel, and answers the number of points appended: 0 for a percentage
// that is not above 0 (or NaN), 6 for the hexagon (top-left cut, left tip, bottom-left, bottom-
// right, right tip, top-right), 8 when the tips fall outside (the slanted edges then end on the
// sides). The list is not cleared first.
std::int32_t buildHexaRectPath(std::vector<AM_Point>& points, float percent, const AM_Rect& rect);
