#pragma once
// AM_View_ScrollBar: the scroll-bar model that list controls embed: a position within a content
// longer than the view, a track and a thumb, dragging, clicks on the track and wheel steps. A
// plain record without virtual operations; the owning control paints it and hands it its
// pointer events.
//
//   AM_View_ScrollBar bar;
//   bar.content = 400;
//   bar.step = 20;
//   bar.area = bar.track = {0, 0, 10, 100};   // a vertical bar: the view is 100 long
//   bar.scrollBySteps(1);                     // one wheel notch up: 20 back, kept in 0 .. 300
//
// Lengths are along the bar's axis (height for a vertical bar, width for a horizontal one).
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_Colour;
class AM_Context;

struct AM_View_ScrollBar {
  std::int32_t horizontal = 0;  // non-zero for a horizontal bar
  float position = 0.0f;        // 0 .. max(content - view, 0)
  float step = 1.0f;            // the granularity of positions
  float content = 0.0f;         // the length of what scrolls
  AM_Rect area;                 // its length along the axis is the view
  AM_Rect track;
  AM_Rect thumb;
  AM_Point anchor{0.0f, 0.0f};
  std::uint8_t dragging = 0;
  float anchorPosition = 0.0f;
  std::uint8_t anchorValid = 0;
  std::uint8_t thumbDirty = 1;

  // The view's length (the area along the axis).
  float viewLength() const { return horizontal ? area.width : area.height; }
  // Whether the content is longer than the view.
  bool scrolls() const { return viewLength() < content; }
  // The position kept in 0 .. max(content - view, 0).
  float clamped(float value) const;
  // The thumb from track, position and lengths (when thumbDirty is set, and cleared).
  void updateThumb();
  // Track (fill and frame, line width 1) and thumb inside the area; only with a thumb colour and
  // content longer than the view.
  void paint(AM_Context* context, AM_Colour* trackFill, AM_Colour* trackFrame,
             AM_Colour* thumbColour);
  // Wheel: steps x step back (a positive step scrolls towards the start); true when it scrolls.
  bool scrollBySteps(float steps);
  // A drag to the point from the anchor; true when the position changed.
  bool dragTo(const AM_Point& point);
  // A press: on the thumb it grabs the bar (grabbed set, answer false); on the track it jumps by
  // a drag from the track's centre (answer true); elsewhere false.
  bool mouseDown(const AM_Point& point, bool& grabbed);
};
