/*
 * Computes point lists and cubic curves for drawing: it thins polylines, builds stroke outlines
 * around them, and joins, clips and flattens curve segments. Nothing is kept between calls;
 * results go into the caller's buffers or vectors, and the functions that fill buffers return the
 * number of points, 0 when they refuse. One list can hold several contours divided by
 * kPathSeparator, which must not be taken for a coordinate. Clipping finds the crossings with
 * solveCubic and cuts there with splitCubicBezierAt.
 */
#include "AM_PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_DebugLog.h"

namespace {

constexpr float kPathPi = 3.14159265358979f;

AM_Point add(AM_Point a, AM_Point b) { return {a.x + b.x, a.y + b.y}; }
AM_Point sub(AM_Point a, AM_Point b) { return {a.x - b.x, a.y - b.y}; }
AM_Point mul(AM_Point a, float k) { return {a.x * k, a.y * k}; }
float dot(AM_Point a, AM_Point b) { return a.x * b.x + a.y * b.y; }
float length(AM_Point a) { return std::sqrt(dot(a, a)); }
AM_Point lerp(AM_Point a, AM_Point b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// a scaled to length w; a zero vector stays zero rather than becoming NaN.
AM_Point withLength(AM_Point a, float w) {
  const float l = length(a);
  // A NaN length fails this test too and gives the zero vector.
  return l > 0.0f ? mul(a, w / l) : AM_Point{0.0f, 0.0f};
}

// The offset of the stroke side of segment a -> b: w x (-(b.y - a.y), b.x - a.x) / |b - a|.
AM_Point strokeNormal(AM_Point a, AM_Point b, float w) {
  // For a segment from (0, 0) to (10, 0) and w 2 this is (0, 2); a negative w gives the other
  // side.
  return withLength({-(b.y - a.y), b.x - a.x}, w);
}

// The very same coordinates, bit for bit (signed zeros and NaNs included).
bool sameBits(AM_Point a, AM_Point b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The four weights add up to 1; t 0 gives p0 and t 1 gives p3.
AM_Point bezierPoint(const AM_CubicSegment& s, float t) {
  const float u = 1.0f - t;
  const float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
  return {s.p0.x * b0 + s.c1.x * b1 + s.c2.x * b2 + s.p3.x * b3,
          s.p0.y * b0 + s.c1.y * b1 + s.c2.y * b2 + s.p3.y * b3};
}

// sin by its Taylor polynomial to x^9: exact enough on 0 .. pi/2, and without a library call.
float polySine(float x) {
  const float x2 = x * x;
  const float x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2, x9 = x7 * x2;
  return x - x3 * 0.16666667f + x5 * 0.0083333333f - x7 * 0.00019841270f + x9 * 2.7557319e-6f;
}

}  // namespace

// Thins the list in place and returns the new count. The write position never passes the read
// position, so points still to be read are intact. A point stays when it is at least minDistance
// from the last kept point and at least minDeviation off the line from there to its successor:
// (0,0), (5,0), (10,0) with a deviation of 0.1 loses its middle point.
std::int32_t optimizePath(AM_Point* points, std::int32_t count, float minDistance,
                          float minDeviation) {
  if (!points || count <= 0) return 0;
  // Two equal points shrink to one; other lists this short have nothing to drop.
  if (count <= 2) return count == 2 && samePoint(points[0], points[1]) ? 1 : count;

  const AM_Point last = points[count - 1];
  const float minDistance2 = minDistance * minDistance;
  AM_Point reference = points[0];
  std::int32_t kept = 1;
  bool lastKept = false;  // the last point survived where it is (a NaN equals nothing)
  std::int32_t i = 1;
  while (i < count) {
    const AM_Point p = points[i];
    if (std::isnan(p.x) || std::isnan(p.y)) AM_STD::debugPrintf("optimizePath %d is NaN", i);
    // Out and back: the spike goes. A return on the path's last point is no spike but the
    // closing of a ring (a closed triangle), which stays.
    if (i < count - 3 && samePoint(points[i + 2], reference)) {
      // In A B C A D with A as the reference, this jumps from B to D; the second A is already in
      // the list as the reference.
      i += 3;
      continue;
    }
    // Unlike the longer spike, this one also goes at the path's end: A B A leaves a single point.
    if (i < count - 1 && samePoint(points[i + 1], reference)) {
      i += 2;
      continue;
    }
    // The last point is its own successor, so its deviation is 0 and a positive minDeviation drops
    // it; the lines after the loop put it back.
    const AM_Point next = i + 1 < count ? points[i + 1] : p;
    const AM_Point step = sub(p, reference);
    const bool tooClose = dot(step, step) < minDistance2;
    const bool straight = length(vectorToSegment(p, reference, next)) < minDeviation;
    if (!tooClose && !straight) {
      points[kept++] = p;
      reference = p;
      lastKept = i == count - 1;
    }
    ++i;
  }
  if (lastKept || samePoint(points[kept - 1], last)) return kept;
  // There is room: without the last point at most count - 1 points were kept.
  points[kept] = last;
  return kept + 1;
}

std::int32_t strokeOutlineCapacity(std::int32_t count) {
  // Per side a flat end or a closing point, and up to three points per join; one separator.
  const std::int64_t n = count < 0 ? 0 : count;
  // Worked out in 64 bits so that a huge count is limited instead of overflowing. Three points
  // need 6 x 4 + 8 = 32.
  const std::int64_t needed = 6 * (n + 1) + 8;
  return needed > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : std::int32_t(needed);
}

// Fills one buffer from both ends. The second side is written backwards, so read forwards it runs
// from the path's end to its start and, placed behind the first side, completes the ring of an
// open path. A closed path gives two rings with a separator between them.
std::int32_t buildStrokeOutline(const AM_Point* points, std::int32_t count, float halfWidth,
                                AM_Point* outline, std::int32_t capacity) {
  if (!points || !outline || count < 2) return 0;
  // Checked once for the worst case, since addFirst and addSecond do not check for themselves.
  if (capacity < strokeOutlineCapacity(count)) {
    AM_STD::debugPrintf("ALERT: stroke outline of %d points does not fit %d", count, capacity);
    return 0;
  }
  const float w = halfWidth;
  const bool closed = samePoint(points[0], points[count - 1]);
  // The joins wrap around a closed polyline: its second point follows its last.
  const std::int32_t extended = closed ? count + 1 : count;
  // For a closed triangle A B C A the index 4 gives B, so the loop below joins at B, C and finally
  // A.
  auto at = [&](std::int32_t i) { return i < count ? points[i] : points[1]; };

  std::int32_t first = 0;          // first side: forward from the start of the buffer
  std::int32_t second = capacity;  // second side: backward from its end
  auto addFirst = [&](AM_Point p) { outline[first++] = p; };
  auto addSecond = [&](AM_Point p) { outline[--second] = p; };

  // An open path starts with a flat end: one point on either side of its first point.
  if (!closed) {
    const AM_Point n = strokeNormal(points[0], points[1], w);
    addFirst(add(points[0], n));
    addSecond(sub(points[0], n));
  }
  AM_Point previous = at(0);
  // The normal of the segment into the vertex is the last vertex's outgoing one when the
  // segment runs between the same points: kept instead of worked out again (the same numbers).
  AM_Point normalFrom{}, normalTo{}, normalKept{};
  bool normalValid = false;
  for (std::int32_t i = 1; i + 1 < extended; ++i) {
    const AM_Point vertex = at(i), next = at(i + 1);
    // A skipped vertex leaves previous alone, so the next join is measured from the last vertex
    // that was joined.
    if (length(sub(vertex, previous)) < 0.1f) {
      AM_STD::debugPrintf("pretty close points");
      continue;
    }
    if (length(sub(next, previous)) < 0.01f) {
      AM_STD::debugPrintf("pretty close spike");
      continue;
    }
    // After a skipped or parallel vertex the end points differ, and the normal is worked out anew.
    const bool reuse = normalValid && sameBits(normalFrom, previous) && sameBits(normalTo, vertex);
    const AM_Point incoming = reuse ? normalKept : strokeNormal(previous, vertex, w);
    const AM_Point outgoing = strokeNormal(vertex, next, w);
    normalFrom = vertex;
    normalTo = next;
    normalKept = outgoing;
    normalValid = true;
    bool joinedSecond = false;
    // Each side shifts both segments by w and joins them where the shifted lines meet. For (0,0),
    // (10,0), (10,10) and w 1, the first side meets at (9, 1) and the second at (11, -1).
    for (int side = 0; side < 2; ++side) {
      const float sign = side == 0 ? 1.0f : -1.0f;
      const AM_Point f = mul(incoming, sign);
      const AM_Point g = mul(outgoing, sign);
      AM_Point cross;
      const std::int32_t hit =
          intersectSegments(add(previous, f), add(vertex, f), add(vertex, g), add(next, g), cross);
      // A straight run needs no point here, as the shifted lines continue each other.
      if (hit == kSegmentsCollinearOrParallel) continue;
      const AM_Point gap = sub(add(vertex, f), add(vertex, g));
      auto put = [&](AM_Point q) { side == 0 ? addFirst(q) : addSecond(q); };
      // The squared gap is 2w² x (1 - cos of the turn), so up to a turn of 120 degrees the meeting
      // point is used as it is, even where the shifted segments stop short of it.
      if (hit == kSegmentsCross || dot(gap, gap) <= 3.0f * w * w) {
        put(cross);
      } else {
        // A sharp join: cut it at distance w from the vertex instead of a long spike.
        put(add(vertex, f));
        put(add(vertex, withLength(sub(cross, vertex), std::fabs(w))));
        put(add(vertex, g));
      }
      if (side == 1) joinedSecond = true;
    }
    // After a parallel vertex previous stays behind, and the next join works with the longer
    // straight piece.
    if (joinedSecond) previous = vertex;
  }
  if (!closed) {
    const AM_Point n = strokeNormal(points[count - 2], points[count - 1], w);
    addFirst(add(points[count - 1], n));
    addSecond(sub(points[count - 1], n));
  } else {
    if (first == 0 || second == capacity) return 0;  // no join survived: nothing to stroke
    // Repeats the ring's first point to close it before the separator.
    addFirst(outline[0]);
    addFirst(kPathSeparator);
    // The side's first point lies at the very end of the buffer; writing it once more at the front
    // closes this ring too.
    addSecond(outline[capacity - 1]);
  }
  const std::int32_t secondCount = capacity - second;
  // Source and target may overlap; copying towards the front is the direction std::copy allows.
  std::copy(outline + second, outline + capacity, outline + first);
  return first + secondCount;
}

// Builds one ring of exactly 2 x count + 6 points with a pointed, five-point cap at each end. The
// capacity is the room available on entry and the number of points on return, 0 on refusal.
std::int32_t buildOutlinePath(const AM_Point* points, std::int32_t count, float halfWidth,
                              AM_Point* outline, std::int32_t& capacity) {
  const std::int64_t needed = 2 * std::int64_t(count) + 6;
  if (!points || !outline || count < 2) {
    capacity = 0;
    return 0;
  }
  if (capacity < needed) {
    AM_STD::debugPrintf("too many points in outline path!");
    capacity = 0;
    return 0;
  }
  const std::int32_t n = count;
  const float w = halfWidth;
  // Coinciding points give a zero direction, which pulls the cap onto the point itself.
  const AM_Point u = withLength(sub(points[1], points[0]), 1.0f);
  const AM_Point uEnd = withLength(sub(points[n - 1], points[n - 2]), 1.0f);
  auto sideA = [](AM_Point v) { return AM_Point{-v.y, v.x}; };
  auto sideB = [](AM_Point v) { return AM_Point{v.y, -v.x}; };
  // The point at distance w from the centre halfway between two points of the cap.
  auto halfway = [w](AM_Point centre, AM_Point a, AM_Point b) {
    return add(centre, withLength(add(sub(a, centre), sub(b, centre)), w));
  };

  // For a path starting at (0,0) towards (10,0) with w 2, the tip is (-2, 0), the side point (0,
  // 2) and the one between them about (-1.41, 1.41).
  outline[0] = sub(points[0], mul(u, w));
  outline[2] = add(points[0], mul(sideA(u), w));
  outline[1] = halfway(points[0], outline[0], outline[2]);
  for (std::int32_t i = 1; i <= n - 2; ++i) {
    // The direction at an inner point is that of the line between its neighbours, so no
    // intersection is needed. Side A runs forwards and side B backwards to keep the ring in order:
    // with 3 points, the middle one fills places 3 and 9 of 12.
    const AM_Point chord = withLength(sub(points[i + 1], points[i - 1]), 1.0f);
    outline[i + 2] = add(points[i], mul(sideA(chord), w));
    outline[2 * n + 4 - i] = add(points[i], mul(sideB(chord), w));
  }
  const AM_Point end = points[n - 1];
  outline[n + 1] = add(end, mul(sideA(uEnd), w));
  outline[n + 3] = add(end, mul(uEnd, w));
  outline[n + 5] = add(end, mul(sideB(uEnd), w));
  outline[n + 2] = halfway(end, outline[n + 1], outline[n + 3]);
  outline[n + 4] = halfway(end, outline[n + 3], outline[n + 5]);
  outline[2 * n + 4] = add(points[0], mul(sideB(u), w));
  outline[2 * n + 5] = halfway(points[0], outline[2 * n + 4], outline[0]);
  capacity = std::int32_t(needed);
  return capacity;
}

// Gives the vector from the segment's nearest point to p: for p (5, 3) and a segment from (0,0) to
// (10,0), t is 0.5 and the result (0, 3). Beyond the ends, the end point counts; a segment without
// length is treated as the point a.
AM_Point vectorToSegment(AM_Point p, AM_Point a, AM_Point b) {
  const AM_Point ab = sub(b, a);
  const float l2 = dot(ab, ab);
  AM_Point nearest = a;
  if (l2 > 0.0f) {
    const float t = dot(sub(p, a), ab) / l2;
    if (t > 1.0f)
      nearest = b;
    else if (t >= 0.0f)
      nearest = add(a, mul(ab, t));
  }
  return sub(p, nearest);
}

// Looks for the nearest vertex, not the nearest segment, and returns the one or two segments that
// meet there. On equal distances the earlier vertex wins.
std::int32_t findNearestPathSegment(AM_Point p, const AM_Point* path, std::int32_t count,
                                    AM_Point outSegments[2][2]) {
  if (!path) {
    AM_STD::debugPrintf("NULL? Why would you do that?!");
    count = 0;
  }
  if (count <= 0) {
    AM_STD::debugPrintf("numberOfPointsInPath = 0? Why would you do that?!");
    AM_STD::debugPrintf("no points in path found!");
    return 0;
  }
  if (count == 1) return 0;  // no second point to make a segment with
  std::int32_t nearest = 0;
  float best = length(sub(path[0], p));
  for (std::int32_t i = 1; i < count; ++i) {
    const float d = length(sub(path[i], p));
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  // At the path's ends the nearest vertex comes first in the segment; in the two-segment case
  // below it comes second in both.
  if (nearest == 0) {
    outSegments[0][0] = path[0];
    outSegments[0][1] = path[1];
    return 1;
  }
  if (nearest == count - 1) {
    outSegments[0][0] = path[count - 1];
    outSegments[0][1] = path[count - 2];
    return 1;
  }
  outSegments[0][0] = path[nearest - 1];
  outSegments[0][1] = path[nearest];
  outSegments[1][0] = path[nearest + 1];
  outSegments[1][1] = path[nearest];
  return 2;
}

// Puts a straight segment wherever one segment ends elsewhere than the next begins. Control points
// at the thirds give even speed along the line: from (0,0) to (9,0) they are (3,0) and (6,0). The
// end of the last segment is not joined to the first.
void bridgeCubicGaps(std::vector<AM_CubicSegment>& segments) {
  if (segments.size() < 2) return;
  std::vector<AM_CubicSegment> bridged;
  bridged.reserve(segments.size() * 2);
  bridged.push_back(segments[0]);
  for (std::size_t i = 1; i < segments.size(); ++i) {
    const AM_Point from = segments[i - 1].p3, to = segments[i].p0;
    if (!samePoint(from, to))
      bridged.push_back({from, lerp(from, to, 1.0f / 3.0f), lerp(from, to, 2.0f / 3.0f), to});
    bridged.push_back(segments[i]);
  }
  segments.swap(bridged);
}

// Appends to out without clearing it. A separator is also added at the end, even for an empty
// list, so a single segment gives 33 entries.
void flattenCubicPath(const std::vector<AM_CubicSegment>& segments, std::vector<AM_Point>& out) {
  constexpr int kSteps = 32;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const AM_CubicSegment& s = segments[i];
    if (i > 0 && !samePoint(s.p0, segments[i - 1].p3) &&
        !(!out.empty() && isPathSeparator(out.back())))
      out.push_back(kPathSeparator);
    // Dividing by 31 makes the 32 samples include both ends, so a shared joint appears twice.
    for (int k = 0; k < kSteps; ++k) out.push_back(bezierPoint(s, float(k) / float(kSteps - 1)));
  }
  out.push_back(kPathSeparator);
}

// Repeated interpolation gives both halves. On one axis, 0, 0, 8, 8 at t 0.5 becomes 0, 0, 2, 4
// and 4, 6, 8, 8.
void splitCubicBezierAt(const AM_CubicSegment& s, float t, AM_CubicSegment& first,
                        AM_CubicSegment& second) {
  const AM_Point ab = lerp(s.p0, s.c1, t), bc = lerp(s.c1, s.c2, t), cd = lerp(s.c2, s.p3, t);
  const AM_Point abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
  const AM_Point mid = lerp(abc, bcd, t);
  const AM_CubicSegment source = s;  // s may be one of the outputs
  first = {source.p0, ab, abc, mid};
  second = {mid, bcd, cd, source.p3};
}

// Cuts the curves by one polygon edge after another, each pass working on what the last one kept.
// That amounts to an intersection of half planes, so the polygon has to be convex.
void clipCubicsToPolygon(std::vector<AM_CubicSegment>& segments, const AM_Point* polygon,
                         std::int32_t count) {
  if (!polygon || count <= 0) return;
  std::vector<AM_CubicSegment> kept;
  for (std::int32_t edge = 0; edge < count && !segments.empty(); ++edge) {
    const AM_Point a = polygon[edge];
    const AM_Point e = withLength(sub(polygon[(edge + 1) % count], a), 1.0f);
    // Positive means outside: for an edge from (0,0) to (10,0) the point (5, 3) has distance 3 and
    // is dropped, while (5, -3) is kept. The polygon's direction thus decides which side survives.
    auto distance = [&](AM_Point q) { return (q.y - a.y) * e.x - (q.x - a.x) * e.y; };
    kept.clear();
    std::size_t i = 0;
    for (; i < segments.size(); ++i) {
      const AM_CubicSegment& seg = segments[i];
      const float s0 = distance(seg.p0), s1 = distance(seg.c1), s2 = distance(seg.c2),
                  s3 = distance(seg.p3);
      // The signed distance along the curve as a polynomial in t, scaled by 0.01.
      const float ca = 0.01f * (-s0 + 3.0f * s1 - 3.0f * s2 + s3);
      // The scale works together with the fixed limits further on: solveCubic ignores a leading
      // coefficient below 0.001, here 0.1 in unscaled distance.
      const float cb = 0.01f * (3.0f * s0 - 6.0f * s1 + 3.0f * s2);
      const float cc = 0.01f * (-3.0f * s0 + 3.0f * s1);
      const float cd = 0.01f * s0;
      float found[3];
      const std::int32_t n = solveCubic(ca, cb, cc, cd, found);
      float roots[3];
      std::int32_t rootCount = 0;
      // The roots in [0.01, 1], ascending (at most three: inserted in order).
      for (std::int32_t r = 0; r < n; ++r) {
        // Roots just after the start are ignored, so a piece that begins on the edge is not cut
        // there again. The negated test also drops NaN.
        if (!(found[r] >= 0.01f && found[r] <= 1.0f)) continue;
        std::int32_t k = rootCount++;
        for (; k > 0 && roots[k - 1] > found[r]; --k) roots[k] = roots[k - 1];
        roots[k] = found[r];
      }

      if (rootCount == 0) {
        // Without a crossing the whole segment lies on one side. Its end decides, because its
        // start may lie on the edge itself.
        if (!(s3 > 0.0f)) kept.push_back(seg);
        continue;
      }
      if (rootCount == 1 && roots[0] > 0.99f) {
        // Crossing at its very end: the segment is decided by its start, and this edge clips no
        // further segment.
        if (!(s0 > 0.0f)) kept.push_back(seg);
        ++i;
        break;
      }
      AM_CubicSegment current = seg;
      bool keepRest = true;  // the part after the last crossing lies on the kept side
      float done = 0.0f;     // t of the original segment where current starts
      for (std::int32_t r = 0; r < rootCount; ++r) {
        const float t = roots[r];
        // The derivative of the distance: positive means that the curve is moving outwards.
        const float slope = 3.0f * ca * t * t + 2.0f * cb * t + cc;
        if (std::fabs(slope) < 0.01f) continue;  // touches the edge without crossing it
        // The root refers to the whole segment, but current is only its remainder: after a cut at
        // 0.25, a root at 0.5 is at 0.25 / 0.75 = 1/3 of it.
        const float local = done < 1.0f ? (t - done) / (1.0f - done) : 1.0f;
        AM_CubicSegment before, after;
        splitCubicBezierAt(current, local, before, after);
        if (slope >= 0.0f) {
          kept.push_back(before);  // leaving the kept side
          keepRest = false;
        } else {
          keepRest = true;  // entering it: what came before is dropped
        }
        current = after;
        done = t;
      }
      if (keepRest) kept.push_back(current);
    }
    for (; i < segments.size(); ++i) kept.push_back(segments[i]);
    segments.swap(kept);
  }
}

// Writes the real roots and returns their number; they are not sorted, so a caller that needs an
// order must sort them. A leading coefficient close to zero lowers the degree, which avoids
// dividing by a tiny number.
std::int32_t solveCubic(float a, float b, float c, float d, float roots[3]) {
  if (std::fabs(a) < 0.001f) {
    if (std::fabs(b) < 0.001f) {
      // With no t left in the equation there is no single root to report, even if d is zero too.
      if (std::fabs(c) < 0.001f) return 0;
      roots[0] = -d / c;
      return 1;
    }
    const double disc = double(c) * c - 4.0 * double(b) * d;
    if (disc < 0.0) return 0;
    const double root = std::sqrt(disc);
    // For b 1, c -3, d 2 this gives 2 first and then 1. A discriminant of 0 gives the same root
    // twice.
    roots[0] = float((root - c) / (2.0 * b));
    roots[1] = float((-c - root) / (2.0 * b));
    return 2;
  }
  // Divides by a and shifts by B / 3, which removes the square term and leaves y³ + py + q.
  const double B = double(b) / a, C = double(c) / a, D = double(d) / a;
  const double p = (3.0 * C - B * B) / 3.0;
  const double q = (2.0 * B * B * B - 9.0 * B * C + 27.0 * D) / 27.0;
  const double disc = (p / 3.0) * (p / 3.0) * (p / 3.0) + (q / 2.0) * (q / 2.0);
  const double shift = B / 3.0;
  // Three different real roots, found through a cosine. For 1, -6, 11, -6, p is -1, q is 0 and the
  // shift is -2, and the roots come out as 3, 1 and 2.
  if (disc < 0.0) {
    const double r = std::sqrt(-(p / 3.0) * (p / 3.0) * (p / 3.0));
    // Rounding can push the ratio slightly past 1, where acos would give NaN.
    const double phi = std::acos(std::clamp(-q / (2.0 * r), -1.0, 1.0));
    const double m = 2.0 * std::cbrt(r);
    roots[0] = float(m * std::cos(phi / 3.0) - shift);
    roots[1] = float(m * std::cos((phi + 2.0 * kPathPi) / 3.0) - shift);
    roots[2] = float(m * std::cos((phi + 4.0 * kPathPi) / 3.0) - shift);
    return 3;
  }
  if (disc > 0.0) {
    const double s = std::sqrt(disc);
    // cbrt accepts negative arguments, which pow with an exponent of 1/3 would not.
    roots[0] = float(std::cbrt(s - q / 2.0) - std::cbrt(s + q / 2.0) - shift);
    return 1;
  }
  // The discriminant is 0: a single root and a double one, the latter reported once. A triple root
  // appears as two equal values.
  const double u = std::cbrt(-q / 2.0);
  roots[0] = float(2.0 * u - shift);
  roots[1] = float(-u - shift);
  return 2;
}

// Prepares the factors for placing values on a logarithmic axis: 20 to 20000 gives a range of 3
// and a reciprocal of 1/3. A zero limit becomes 1e-13 to keep the logarithm finite, and equal
// limits get a tiny range so that the reciprocal stays finite. Negative limits have no logarithm
// and must not be passed.
AM_Log10Scale& setupLog10Scale(AM_Log10Scale& scale, float minimum, float maximum) {
  const double lo = minimum == 0.0f ? 1e-13 : double(minimum);
  const double hi = maximum == 0.0f ? 1e-13 : double(maximum);
  scale.logMinimum = std::log10(lo);
  scale.range = std::log10(hi) - scale.logMinimum;
  if (scale.range == 0.0) scale.range = 1e-13;
  scale.reciprocalRange = 1.0 / scale.range;
  return scale;
}

// Leaves out untouched when there are fewer than two entries or nothing but separators, so the
// caller should set it beforehand.
void boundingBoxOfPointList(AM_Rect& out, const AM_Point* points, std::int32_t count) {
  if (!points || count < 2) return;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (std::int32_t i = 0; i < count; ++i) {
    const AM_Point p = points[i];
    if (isPathSeparator(p)) continue;
    if (!any) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      any = true;
      continue;
    }
    // fmin and fmax pass over a NaN coordinate as long as the other value is a number.
    x0 = std::fmin(x0, p.x);
    x1 = std::fmax(x1, p.x);
    y0 = std::fmin(y0, p.y);
    y1 = std::fmax(y1, p.y);
  }
  if (any) out = {x0, y0, x1 - x0, y1 - y0};
}

// Samples one quarter and turns each sample into the other three. The buffer needs room for 4
// points per unit of radius, between 4 and 256 in all: a radius of 10 gives 40. The first point is
// not repeated at the end.
std::int32_t circlePolygon(AM_Point* out, AM_Point c, float radius) {
  constexpr float kHalfPi = 1.57079632679f;
  const std::int32_t d = truncToRange(radius, 1, 64);
  const float step = kHalfPi / float(d);
  for (std::int32_t k = 0; k < d; ++k) {
    const float s = float(k) * step;
    const float S = polySine(s);
    // Near pi/2 the polynomial comes out slightly above 1; folding the excess back below 1 keeps
    // points from lying outside the radius there.
    const float C = 1.0f - std::fabs(1.0f - polySine(kHalfPi - s));
    out[k] = {c.x + radius * S, c.y + radius * C};
    out[d + k] = {c.x + radius * C, c.y - radius * S};
    out[2 * d + k] = {c.x - radius * S, c.y - radius * C};
    out[3 * d + k] = {c.x - radius * C, c.y + radius * S};
  }
  return 4 * d;
}
