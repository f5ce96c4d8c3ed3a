/*
 * Keeps several curves in one fixed array of segments, packed from slot 0 and ended by the first
 * free slot; a mark on a curve's last segment separates it from the next. Lookups count those
 * marks, and edits shift the slots and then mend the marks and the joints. Neighbouring segments
 * each hold a copy of their common point and of its selection, so an edit has to change both. A
 * curve starts at x 0, and its length is the x of its last point, which removing and dragging
 * points leave unchanged.
 */
#include "SplineContainer.h"

#include <algorithm>

#include "AM_DebugLog.h"

// A free first slot is what makes the container empty, since the scans for used slots stop there.
SplineContainer::SplineContainer() { segments[0].type = SplineSegment::kFreeSlot; }

std::int32_t SplineContainer::segmentsUsed() const {
  for (std::uint32_t i = 0; i < kCapacity; ++i)
    if (segments[i].isFreeSlot()) return std::int32_t(i);
  return std::int32_t(kCapacity);
}

// Curve n starts right after the n-th end mark: with ends in slots 1 and 4, curve 1 starts at 2.
// Curve 0 gives 0 even when the container is empty, and the number just past the last curve gives
// the free slot behind it, so a result of 0 or more does not prove that the curve exists.
std::int32_t SplineContainer::getCurve(std::uint32_t curve) const {
  if (curve == 0) return 0;
  std::uint32_t ends = 0;
  for (std::uint32_t i = 0; i < kCapacity && !segments[i].isFreeSlot(); ++i) {
    if (segments[i].isEndOfCurve() && ++ends == curve) return i + 1 < kCapacity ? i + 1 : -1;
  }
  AM_STD::debugPrintf("SplineContainer::getCurve( %d ) called, but wasn't found!",
                      std::int32_t(curve));
  return -1;
}

std::int32_t SplineContainer::getNumSegments(std::uint32_t curve) const {
  const std::int32_t first = getCurve(curve);
  if (first < 0) return 0;
  // Only the end mark stops this scan, not a free slot, so the count can reach beyond the used
  // slots. removePoint and moveSelectedPoints therefore compare it with segmentsUsed() before they
  // change anything.
  for (std::int32_t i = first; i < std::int32_t(kCapacity); ++i)
    if (segments[i].isEndOfCurve()) return i - first + 1;
  AM_STD::debugPrintf("SplineContainer::getNumSegments( %d ) called, found no end!",
                      std::int32_t(curve));
  return std::int32_t(kCapacity) - first;
}

float SplineContainer::getCurveLength(std::uint32_t curve) const {
  const std::int32_t first = getCurve(curve);
  const std::int32_t count = getNumSegments(curve);
  if (first < 0 || count <= 0) return 0.0f;
  return segments[first + count - 1].x3;
}

bool SplineContainer::hasRoomFor(std::int32_t count, const char* message) const {
  if (count + segmentsUsed() <= std::int32_t(maxSegments)) return true;
  // A full container refuses: shifting up would drop the last slot and with it a curve's end.
  AM_STD::debugPrintf("%s", message);
  return false;
}

// The new segment becomes curve 0, a whole curve by itself, and the number of every existing curve
// goes up by one.
void SplineContainer::insertCurve(const SplineSegment& segment) {
  if (!hasRoomFor(1, "insertCurve: (inNumSegments + segmentsUsed()) > maxSegments")) return;
  std::copy_backward(segments, segments + kCapacity - 1, segments + kCapacity);
  SplineSegment& slot = segments[0];
  slot = segment;
  // The end mark is set here, whatever the incoming type holds in its upper two bits.
  slot.type = std::uint8_t((segment.type & 0x3F) | SplineSegment::kEndOfCurve);
  slot.extra = 0;
  updateStartPoints();
}

// Inserts behind the first segment of curve 0. If that segment was the curve's end, the mark moves
// on to the new one: A(end) becomes A, N(end), while A, B(end) becomes A, N, B(end).
void SplineContainer::insertSegments(const SplineSegment& segment) {
  if (!hasRoomFor(1, "insertSegments: (inNumSegments + segmentsUsed()) > maxSegments")) return;
  std::copy_backward(segments + 1, segments + kCapacity - 1, segments + kCapacity);
  SplineSegment& slot = segments[1];
  slot = segment;
  slot.type = std::uint8_t(segment.type & 0x3F);
  slot.extra = 0;
  if (segments[0].isEndOfCurve()) {
    segments[0].type &= std::uint8_t(~SplineSegment::kEndOfCurve);
    slot.type |= SplineSegment::kEndOfCurve;
  }
  updateStartPoints();
}

// Only closes the gap. End marks, joints and selection are left to the caller, and references to
// slots from this one on then show the following segment.
void SplineContainer::deleteSlot(std::int32_t slot) {
  std::copy(segments + slot + 1, segments + kCapacity, segments + slot);
  // The last slot is free-marked so that a container that was full keeps an end of its used
  // slots.
  segments[kCapacity - 1] = SplineSegment{};
  segments[kCapacity - 1].type = SplineSegment::kFreeSlot;
}

bool SplineContainer::deleteEndSegment(std::int32_t slot, bool onlySegment, const char* onlyLog,
                                       const char* widthLog) {
  if (onlySegment) {
    AM_STD::debugPrintf("%s", onlyLog);
    return false;
  }
  // Only a segment without width may go at either end, because dropping a wider one would change
  // the curve's start or its length.
  if (segments[slot].x3 != segments[slot].x0) {
    AM_STD::debugPrintf("%s", widthLog);
    return false;
  }
  deleteSlot(slot);
  return true;
}

// A curve of n segments has the points 0 .. n; point p is the end of segment p - 1 and the start
// of segment p, counted from the curve's first slot.
bool SplineContainer::removePoint(std::uint32_t curve, std::int32_t point) {
  const std::int32_t b = getCurve(curve);
  const std::int32_t n = getNumSegments(curve);
  if (b < 0 || point < 0 || point > n || b + n > segmentsUsed()) return false;
  if (point == 0)
    return deleteEndSegment(b, segments[b].isEndOfCurve(),
                            "Trying to remove start point from very last segment",
                            "Trying to remove Point 0 of curve");
  const std::int32_t d = b + point - 1;
  if (segments[d].isEndOfCurve()) {
    AM_STD::debugPrintf("Trying to remove last point...");
    if (!deleteEndSegment(d, point == 1, "Trying to remove end point from very last segment",
                          "Trying to remove last Point of curve with fixed length"))
      return false;
    // The deleted slot carried the curve's end mark, so the segment before it takes the mark over;
    // without it the curve would run on into the next one. It exists, as a lone segment was
    // refused above.
    segments[d - 1].type |= SplineSegment::kEndOfCurve;
    AM_STD::debugPrintf("Done trying to remove last point...");
    return true;
  }
  // An interior point: the next segment starts where the removed one did, with its first
  // control and its selection (the point is held by the segment before as well).
  SplineSegment& next = segments[d + 1];
  const SplineSegment& gone = segments[d];
  // With segments 0 .. 0.3 and 0.3 .. 1, removing point 1 leaves one from 0 to 1. The values must
  // be copied before deleteSlot, which overwrites the slot they come from.
  next.x0 = gone.x0, next.y0 = gone.y0;
  next.c1x = gone.c1x, next.c1y = gone.c1y;
  next.selection = std::uint8_t((next.selection & ~SplineSegment::kStartSelected) |
                                (gone.selection & SplineSegment::kStartSelected));
  deleteSlot(d);
  return true;
}

// Makes each segment start where the one before it ends. A curve's first segment gets x 0 but
// keeps its own start y.
void SplineContainer::updateStartPoints() {
  AM_Point p{0.0f, segments[0].y0};
  for (std::uint32_t i = 0; i < kCapacity && !segments[i].isFreeSlot(); ++i) {
    segments[i].moveStartPoint(p);
    if (segments[i].isEndOfCurve()) {
      // A full container has no slot behind its last curve to read the next start from.
      if (i + 1 == kCapacity) break;
      p = {0.0f, segments[i + 1].y0};
    } else {
      p = {segments[i].x3, segments[i].y3};
    }
  }
}

void SplineContainer::copyFrom(const SplineContainer& other) {
  maxSegments = other.maxSegments;
  std::copy(other.segments, other.segments + kCapacity, segments);
}

// --- selection ---------------------------------------------------------------------------------

void SplineContainer::selectPoint(std::uint32_t curve, std::int32_t point, bool on) {
  const std::int32_t b = getCurve(curve), n = getNumSegments(curve);
  if (b < 0 || point < 0 || point > n) return;
  // An inner point is held by two segments, so both bits are set or cleared together; the first
  // and last points have one bit each.
  auto set = [on](SplineSegment& s, std::uint8_t bit) {
    s.selection = std::uint8_t(on ? (s.selection | bit) : (s.selection & ~bit));
  };
  if (point > 0) set(segments[b + point - 1], SplineSegment::kEndSelected);
  if (point < n) set(segments[b + point], SplineSegment::kStartSelected);
}

bool SplineContainer::isPointSelected(std::uint32_t curve, std::int32_t point) const {
  const std::int32_t b = getCurve(curve), n = getNumSegments(curve);
  if (b < 0 || point < 0 || point > n) return false;
  // Asking the segment on the left is enough for an inner point, since selectPoint keeps both bits
  // alike.
  return point == 0 ? (segments[b].selection & SplineSegment::kStartSelected) != 0
                    : (segments[b + point - 1].selection & SplineSegment::kEndSelected) != 0;
}

void SplineContainer::clearSelection(std::uint32_t curve) {
  const std::int32_t b = getCurve(curve), n = getNumSegments(curve);
  // An unknown curve gives -1 as its start, and the loop then does not run at all.
  for (std::int32_t i = std::max(b, 0); b >= 0 && i < b + n; ++i) segments[i].selection = 0;
}

bool SplineContainer::anySelected(std::uint32_t curve) const {
  const std::int32_t b = getCurve(curve), n = getNumSegments(curve);
  for (std::int32_t i = std::max(b, 0); b >= 0 && i < b + n; ++i)
    if (segments[i].selection != 0) return true;
  return false;
}

// --- dragging ----------------------------------------------------------------------------------

void SplineContainer::moveSelectedPoints(std::uint32_t curve, float dx, float dy) {
  // The ends are moved first, then the inner points one by one through movePoint, which may
  // rearrange slots or lower n. The order of the walk below depends on that.
  const std::int32_t b = getCurve(curve);
  std::int32_t n = getNumSegments(curve);
  if (b < 0 || n <= 0 || b + n > segmentsUsed()) return;
  // The first and last points keep their x (the curve's start and length) and move vertically
  // with their neighbouring control, whichever way the drag goes.
  SplineSegment& head = segments[b];
  if (head.selection & SplineSegment::kStartSelected) {
    head.x0 = 0.0f;
    head.y0 += dy;
    head.c1y += dy;
    head.updateControlPoints();
  }
  SplineSegment& tail = segments[b + n - 1];
  if (tail.selection & SplineSegment::kEndSelected) {
    tail.y3 += dy;
    tail.c2y += dy;
    tail.updateControlPoints();
  }
  if (dx > 0.0f) {
    // Rightwards from the right, so a moved point never meets one still to be moved.
    for (std::int32_t k = b + n - 2; k >= b; --k)
      if (segments[k + 1].selection & SplineSegment::kStartSelected) movePoint(b, n, k, dx, dy);
  } else {
    // A drag without horizontal movement comes here too. Going from the left, a point that passes
    // others lands in slots already visited, and the slot after k still holds the end of the next
    // point to examine.
    for (std::int32_t k = b; k < b + n - 1;) {
      // A point that left the curve hands its slot to the next segment, whose end is examined
      // in the same place.
      if ((segments[k].selection & SplineSegment::kEndSelected) && movePoint(b, n, k, dx, dy))
        continue;
      ++k;
    }
  }
}

namespace {

// The two segments around a point, as one from the left one's start to the right one's end.
SplineSegment merged(const SplineSegment& left, const SplineSegment& right) {
  // The shape type comes from the left segment, the end mark from the right one. The middle
  // point's selection and its two controls are lost.
  SplineSegment m = left;
  m.c2x = right.c2x, m.c2y = right.c2y;
  m.x3 = right.x3, m.y3 = right.y3;
  m.type = std::uint8_t((left.type & ~SplineSegment::kEndOfCurve) |
                        (right.type & SplineSegment::kEndOfCurve));
  m.selection = std::uint8_t((left.selection & SplineSegment::kStartSelected) |
                             (right.selection & SplineSegment::kEndSelected));
  return m;
}

}  // namespace

// Moves the point between segments k and k + 1. There are three outcomes: it stays between its
// neighbours, it passes one or more of them, or it leaves the curve. Only the last answers true
// and lowers count, which tells the caller that the slots have moved up.
bool SplineContainer::movePoint(std::int32_t first, std::int32_t& count, std::int32_t k, float dx,
                                float dy) {
  SplineSegment& left = segments[k];
  SplineSegment& right = segments[k + 1];
  const float length = segments[first + count - 1].x3;
  const float newX = left.x3 + dx, newY = left.y3 + dy;
  // Landing exactly on a neighbour still counts as within, which leaves a segment of zero width.
  const bool within = dx > 0.0f ? newX <= right.x3 : newX >= left.x0;
  if (within) {
    // Both copies of the point and the controls on either side move by the same amount, so the
    // bend around it is kept.
    left.x3 = right.x0 = newX;
    left.y3 = right.y0 = newY;
    left.c2x += dx, left.c2y += dy;
    right.c1x += dx, right.c1y += dy;
    left.updateControlPoints();
    right.updateControlPoints();
    return false;
  }
  // In a curve of length 1 with points at 0.4 and 0.6, dragging the first by 0.3 gives 0.7 and
  // passes the second; by 0.7 it gives 1.1 and leaves the curve.
  if (dx > 0.0f && newX <= length) {
    passRight(first + count - 1, k, newX, newY, dx, dy);
    return false;
  }
  if (dx <= 0.0f && newX >= 0.0f) {
    passLeft(first, k, newX, newY, dx, dy);
    return false;
  }
  // The point leaves the curve: its two segments become one.
  if (dx > 0.0f) {
    left = merged(left, right);
    left.updateControlPoints();
    deleteSlot(k + 1);
  } else {
    AM_STD::debugPrintf("newX < 0.f %f", newX);
    // Here the right segment survives and keeps its own type and end mark, whereas leaving to the
    // right keeps the type of the left one.
    right.x0 = left.x0, right.y0 = left.y0;
    right.c1x = left.c1x, right.c1y = left.c1y;
    right.selection = std::uint8_t((right.selection & SplineSegment::kEndSelected) |
                                   (left.selection & SplineSegment::kStartSelected));
    right.updateControlPoints();
    deleteSlot(k);
  }
  --count;
  return true;
}

namespace {

// Splits the segment a passing point lands in at the point's x; the halves meet at the point,
// which brings its own two controls along.
void splitForPoint(const SplineSegment& target, float newX, float newY, const AM_Point& incoming,
                   const AM_Point& outgoing, SplineSegment& first, SplineSegment& second) {
  // The search for t needs an x inside the segment, and holding it there also keeps both halves
  // from a negative width.
  const float x = std::clamp(newX, target.x0, target.x3);
  target.splitAt(target.findTForX(x, 0.0f), first, second);
  // The joint is written over with the exact position, so both halves agree on it whatever
  // rounding the search for t brings. Its y comes from the drag and not from the split curve.
  first.x3 = second.x0 = x;
  first.y3 = second.y0 = newY;
  first.c2x = incoming.x, first.c2y = incoming.y;
  second.c1x = outgoing.x, second.c1y = outgoing.y;
  first.type &= std::uint8_t(~SplineSegment::kEndOfCurve);
  first.selection = std::uint8_t((target.selection & SplineSegment::kStartSelected) |
                                 SplineSegment::kEndSelected);
  // Both halves mark the joint as selected, because only selected points are moved; the outer bits
  // stay those of the target.
  second.selection = std::uint8_t(SplineSegment::kStartSelected |
                                  (target.selection & SplineSegment::kEndSelected));
  first.updateControlPoints();
  second.updateControlPoints();
}

}  // namespace

void SplineContainer::passRight(std::int32_t last, std::int32_t k, float newX, float newY, float dx,
                                float dy) {
  // Copies, not references: these slots are overwritten below while their old contents are still
  // needed.
  const SplineSegment left = segments[k], right = segments[k + 1];
  const AM_Point incoming{left.c2x + dx, left.c2y + dy}, outgoing{right.c1x + dx, right.c1y + dy};
  // The segment at k + 1 ends at the neighbour already passed, so the search starts behind it.
  std::int32_t j = k + 2;
  if (j > last) return;
  while (j < last && newX > segments[j].x3) ++j;
  const SplineSegment target = segments[j];
  SplineSegment first, second;
  splitForPoint(target, newX, newY, incoming, outgoing, first, second);
  // Two segments merge and one is split, so the number of slots stays the same. With k = 1 and j =
  // 4 the slots L, R, S, T become M, S, T1, T2, where M is L and R merged.
  segments[k] = merged(left, right);
  segments[k].updateControlPoints();
  std::copy(segments + k + 2, segments + j, segments + k + 1);
  segments[j - 1] = first;
  segments[j] = second;
}

void SplineContainer::passLeft(std::int32_t first, std::int32_t k, float newX, float newY, float dx,
                               float dy) {
  const SplineSegment left = segments[k], right = segments[k + 1];
  const AM_Point incoming{left.c2x + dx, left.c2y + dy}, outgoing{right.c1x + dx, right.c1y + dy};
  // The mirror of passRight: the segment at k starts at the neighbour already passed, so the
  // search begins one before it.
  std::int32_t j = k - 1;
  if (j < first) return;
  while (j > first && newX < segments[j].x0) --j;
  const SplineSegment target = segments[j];
  SplineSegment lower, upper;
  splitForPoint(target, newX, newY, incoming, outgoing, lower, upper);
  // The segments between move up one slot before the halves are stored, since the upper half takes
  // slot j + 1. With j = 0 and k = 2, T, S, L, R become T1, T2, S, M.
  std::copy_backward(segments + j + 1, segments + k, segments + k + 1);
  segments[k + 1] = merged(left, right);
  segments[k + 1].updateControlPoints();
  segments[j] = lower;
  segments[j + 1] = upper;
}
