#pragma once
// Drawing helpers the two spline editors share: a cubic already mapped to window coordinates is
// stroked as a polyline sampled once per pixel column (t from the x solver), so a curve looks
// the same at any width and costs one point per column.
//
// Thread: [editor].
#include <vector>

#include "AM_Context.h"
#include "SplineSegment.h"

namespace SplineDrawing {

// At most this many points per segment.
inline constexpr std::size_t kMaxPoints = 2048;

// Strokes the part of a window-coordinate segment inside the area's x range: its start and end
// when inside, one point per whole column between them; a segment at most one pixel wide is
// one line from start to end. scratch is reused between calls.
void strokeSegment(AM_Context* context, const SplineSegment& screen, const AM_Rect& area,
                   float width, std::vector<AM_Point>& scratch);

// Whether the segment's x range meets the area's.
bool meetsArea(const SplineSegment& screen, const AM_Rect& area);

}  // namespace SplineDrawing
