#pragma once
// The backdrop most standard controls begin their drawing with: a fill colour over the bounds
// and a frame stroked half a unit inside them; either is skipped when its colour is missing.
//
//   paintBackdrop(context, mBounds, getColour(0), getColour(1), 1.0f);
//
// Thread: [editor].
#include "AM_Colour.h"
#include "AM_Context.h"

inline void paintBackdrop(AM_Context* context, const AM_Rect& bounds, AM_Colour* fill,
                          AM_Colour* frame, float lineWidth) {
  if (fill) {
    context->setPaintColour(fill);
    context->fillRect(bounds);
  }
  if (frame) {
    context->setPaintColour(frame);
    context->strokeRect(
        AM_Rect{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
        lineWidth);
  }
}
