#pragma once
// SplineContainer: the 1,024 segment slots that hold the ordered spline editor's curves. A curve
// is a run of consecutive slots, each segment starting where the one before ends, the first at
// x = 0, the last marked end-of-curve; its length is the last segment's x3. The first slot of
// type kFreeSlot ends the used slots. Points are edited in place: insert a segment, remove a
// point, drag the selected points (points may pass their neighbours; a point dragged out of the
// curve is deleted; a curve never gets shorter).
//
//   SplineContainer c;                 // empty: slot 0 free
//   c.insertCurve(hump);               // curve 0 = one segment
//   c.insertSegments(hump);            // a second segment behind the first, chained on
//   c.moveSelectedPoints(0, dx, dy);   // the editor's drag step, from the mouse-down copy
//
// Refusals (removing an end point of a curve with a fixed length, inserting into a full
// container) are written to the debug log and change nothing.
//
// Thread: [editor].
#include <cstdint>

#include "SplineSegment.h"

class SplineContainer {
 public:
  static constexpr std::uint32_t kCapacity = 1024;

  SplineContainer();

  std::uint32_t maxSegments = kCapacity;
  SplineSegment segments[kCapacity];

  // The number of slots before the first free slot.
  std::int32_t segmentsUsed() const;
  // The first slot of a curve, or -1 (logged) when there are not that many curves.
  std::int32_t getCurve(std::uint32_t curve) const;
  // The segments of a curve up to its end-of-curve segment; without one (logged) the slots from
  // its first to the end of the container.
  std::int32_t getNumSegments(std::uint32_t curve) const;
  float getCurveLength(std::uint32_t curve) const;

  // A one-segment curve at slot 0 (the other curves move up). Refused when full.
  void insertCurve(const SplineSegment& segment);
  // A segment behind the first segment of curve 0. Refused when full.
  void insertSegments(const SplineSegment& segment);
  // Deletes point `point` of a curve (0 its start, k the end of its k-th segment); the first
  // and last points go only where their segment has no width. False when refused.
  bool removePoint(std::uint32_t curve, std::int32_t point);
  // Re-chains the used segments: each starts where its predecessor ends, each curve at x = 0.
  void updateStartPoints();
  void copyFrom(const SplineContainer& other);
  // Moves every selected point of a curve by (dx, dy) curve units.
  void moveSelectedPoints(std::uint32_t curve, float dx, float dy);

  // Sets or clears a point's selection in both records that hold it.
  void selectPoint(std::uint32_t curve, std::int32_t point, bool on);
  bool isPointSelected(std::uint32_t curve, std::int32_t point) const;
  void clearSelection(std::uint32_t curve);
  bool anySelected(std::uint32_t curve) const;

 private:
  bool hasRoomFor(std::int32_t count, const char* message) const;
  void deleteSlot(std::int32_t slot);
  // Deletes a curve's first or last segment and with it that end point; refused (logged with the
  // matching line) when it is the curve's only segment or has a width (the curve keeps its
  // length).
  bool deleteEndSegment(std::int32_t slot, bool onlySegment, const char* onlyLog,
                        const char* widthLog);
  // Moves the interior point between slots k and k + 1 by (dx, dy); answers whether it left the
  // curve (one segment fewer).
  bool movePoint(std::int32_t first, std::int32_t& count, std::int32_t k, float dx, float dy);
  void passRight(std::int32_t last, std::int32_t k, float newX, float newY, float dx, float dy);
  void passLeft(std::int32_t first, std::int32_t k, float newX, float newY, float dx, float dy);
};
