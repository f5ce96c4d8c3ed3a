#pragma once
// Drawing helpers the two spline editors share: a cubic already mapped to window coordinates is
// stroked as a polyline sampled once per pixel column (t from the x solver), so a curve looks
// the same at any width and costs one point per column.
//
// Crowded curves: when the visible points stand closer than a dot's diameter on average
// (`crowded`), drawing every line, handle and dot on its own costs one rasteriser pass each and
// thousands of passes paint the same few pixels. Then an editor joins its curve into polylines
// (`appendSegment`) and gathers its handles and dots into one `ShapeBatch` per colour (lines in
// one pass, circles in another), and shapes that crowd along a flat stretch merge into bands.
// The covered pixels stay the same; the antialiased rims where shapes overlap differ (a pass
// covers the union once instead of compositing each shape over the others), and a batch's
// shapes all lie under the next batch's. An editor with fewer points draws shape by shape.
//
//   SplineDrawing::ShapeBatch dots;
//   dots.addDisc({20, 30}, 4.0f);
//   dots.addDisc({21, 30}, 4.0f);
//   dots.fill(context, colour);  // one pass (one band); the batch is empty again
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_CoverageStamp.h"
#include "SplineSegment.h"

namespace SplineDrawing {

// At most this many points per segment.
inline constexpr std::size_t kMaxPoints = 2048;

// Strokes the part of a window-coordinate segment inside the area's x range: its start and end
// when inside, one point per whole column between them; a segment at most one pixel wide is
// one line from start to end. scratch is reused between calls.
void strokeSegment(AM_Context* context, const SplineSegment& screen, const AM_Rect& area,
                   float width, std::vector<AM_Point>& scratch);

// Appends the points strokeSegment would stroke for the segment (none when it misses the area)
// to a polyline that joins consecutive segments; at most kMaxPoints points are appended.
void appendSegment(const SplineSegment& screen, const AM_Rect& area, std::vector<AM_Point>& line);

// Whether the segment's x range meets the area's.
bool meetsArea(const SplineSegment& screen, const AM_Rect& area);

// Whether this many visible points across the area stand closer, on average, than a dot's
// diameter: from there on the editors draw through polylines and batches.
bool crowded(std::int32_t visiblePoints, const AM_Rect& area, float dotRadius);

// Filled shapes of one colour gathered as sub-paths of two polygons, lines and circles, each
// filled in one pass (see the top of this file). A shape that repeats the last one of its kind
// within a quarter pixel adds nothing and is left out. A run of shapes of one kind and size, each
// the last one moved by the same small step along one straight direction (the dots or handles of
// points that crowd along a flat stretch), is one convex shape: the hull of the run's first and
// last shape, which is their union as long as each step stays within half the stroke (a quarter of
// a dot). A run of rings shorter than their diameter keeps its rings, whose holes show. A few runs
// of a kind are gathered at once. Circles that join no band are painted one by one from a
// coverage stamp per kind and size (a scan each would cost far more than the copy; each lands
// within 1/8 pixel of its place), after the polygons. The buffers and stamps are kept between
// fills.
class ShapeBatch {
 public:
  // A filled circle, as AM_Context::fillCircle draws it.
  void addDisc(AM_Point centre, float radius);
  // A circle's outline of the given width, as AM_Context::strokeCircle draws it.
  void addRing(AM_Point centre, float radius, float width);
  // A line of the given width with flat ends, as AM_Context::drawLine draws it.
  void addLine(AM_Point a, AM_Point b, float width);
  bool empty() const;
  // Fills everything gathered with the colour (null: the context's paint colour) and empties
  // the batch.
  void fill(AM_Context* context, AM_Colour* colour);

 private:
  enum Kind { kDiscKind, kRingKind, kLineKind, kKinds };
  // The run of shapes of one kind being gathered: where each one stands (a line's two ends, a
  // circle's centre twice); outlines are made when the run closes.
  struct Run {
    float size = 0.0f, width = 0.0f;
    AM_Point direction{0, 0};  // unit step direction, once the run has two shapes
    std::vector<AM_Point> anchors;
  };
  // Adds a shape of the kind anchored at a (and b, a line's other end).
  void add(Kind kind, AM_Point a, AM_Point b, float size, float width);
  // Whether the shape repeats or continues the run (then taken in).
  bool takeInto(Run& run, Kind kind, AM_Point a, AM_Point b, float size, float width);
  void close(Run& run, Kind kind);
  // The outline of a shape of the kind into out, as the context draws it; false when the
  // context would draw nothing.
  bool outline(Kind kind, AM_Point a, AM_Point b, float size, float width,
               std::vector<AM_Point>& out);

  // Circles drawn on their own: copies of one stamp per kind, size and width.
  struct Stamped {
    Kind kind = kDiscKind;
    float size = 0.0f, width = 0.0f;
    AM_CoverageStamp stamp;
    bool made = false;
    std::vector<AM_Point> anchors;
  };
  // The set of the kind's circles of this size and width; null once kStampSets are taken.
  Stamped* stampedFor(Kind kind, float size, float width);
  void paintStamped(AM_Context* context, AM_Colour* colour);

  // Sub-paths, each followed by a separator: circles, and lines.
  std::vector<AM_Point> mPolygon, mLinePolygon;
  std::vector<AM_Point> mShape, mLast, mStroke, mHull;
  // A few runs of each kind stay open at once: the handles of a point alternate between its
  // two controls.
  static constexpr int kRunsPerKind = 4;
  Run mRuns[kKinds][kRunsPerKind];
  int mNextRun[kKinds] = {};
  static constexpr int kStampSets = 4;
  Stamped mStamped[kStampSets];
  int mStampedUsed = 0;
};

// Up to four ShapeBatch, one per colour, filled in the order their colours first came (a fifth
// colour fills the four first).
class ColourBatches {
 public:
  // The batch of the colour; null stands for the context's paint colour at this call.
  ShapeBatch& forColour(AM_Context* context, AM_Colour* colour);
  void fill(AM_Context* context);

 private:
  static constexpr int kColours = 4;
  AM_Colour* mColours[kColours] = {};
  ShapeBatch mBatches[kColours];
  int mUsed = 0;
};

}  // namespace SplineDrawing
