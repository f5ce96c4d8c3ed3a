#pragma once
// The multi-stage envelope block (kind 0x504, 560 bytes, little-endian) and the operations on
// one envelope's point list: the curve of a segment, the point and segment hit tests, insert,
// remove and the whole-envelope transforms. Pure functions over one record; the editor sends the
// whole record afterwards.
//
//   MultiStageEnvelope env = newMultiStageEnvelope();   // 16 segments, loop 4 .. 12
//   env.readFrom(bytes, size);                          // a preset's block, checked
//   insertPoint(env, 3.5f, 0.8f);
//
// Blocks come from presets and host state: readFrom copies at most 560 bytes and holds
// numSegments to 1 .. 32 and both loop markers to 0 .. numSegments with start <= end, so no
// operation here indexes past the 33 point records. The reserved fields are carried unchanged.
//
// Thread: [any]; one record is used by one thread at a time.
#include <cstddef>
#include <cstdint>

struct MultiStagePoint {
  float x = 0.0f;           // grid units, 0 .. 128, non-decreasing
  float y = 0.0f;           // level 0 .. 1
  float horizontal = 0.0f;  // curvature -1 .. 1 of the segment starting here
  float vertical = 0.0f;
};

struct MultiStageEnvelope {
  static constexpr std::int32_t kMaxSegments = 32;
  static constexpr std::int32_t kPoints = kMaxSegments + 1;
  static constexpr float kMaxUnits = 128.0f;

  std::uint32_t reserved0 = 0;
  std::int32_t numSegments = 0;
  std::int32_t loopStart = 0;
  std::int32_t loopEnd = 0;
  std::uint32_t modeWord = 0;
  std::uint32_t reserved1[3] = {};
  MultiStagePoint points[kPoints] = {};

  // Bits 0-2 (a value above 2 reads as 2), 8-14 and 16-22 of the mode word.
  std::int32_t editMode() const {
    return std::int32_t(modeWord & 7u) > 2 ? 2 : std::int32_t(modeWord & 7u);
  }
  std::int32_t unitSnap() const { return std::int32_t((modeWord >> 8) & 0x7Fu); }
  std::int32_t valueSnap() const { return std::int32_t((modeWord >> 16) & 0x7Fu); }
  void setMode(std::int32_t edit, std::int32_t unit, std::int32_t value) {
    modeWord = std::uint32_t(edit) + std::uint32_t(unit) * 256u + std::uint32_t(value) * 65536u;
  }
  MultiStagePoint& last() { return points[numSegments]; }

  // Takes a block of size bytes (at most 560) over this record, then holds the counts as the
  // class comment says. A null block changes nothing and answers false.
  bool readFrom(const void* block, std::size_t size);
  // Holds numSegments to 1 .. 32 and the loop markers to 0 .. numSegments, start <= end.
  void holdCounts();
};
static_assert(sizeof(MultiStageEnvelope) == 560, "the envelope block is 560 bytes");

// All 560 bytes zero.
MultiStageEnvelope& clearMultiStageEnvelope(MultiStageEnvelope& envelope);
// The editor's envelope before any value arrives: 16 segments, loop 4 .. 12, points 0 .. 31 at
// x = index, y 0, vertical curvature -0.3.
MultiStageEnvelope newMultiStageEnvelope();

// One segment as polynomials in t (0 .. 1) plus an evaluation cursor.
struct SegmentCurve {
  float aX, bX, cX, x0, x1;
  float aY, bY, cY, y0;
  float x, y, t;
  float xAt(float u) const { return ((aX * u + bX) * u + cX) * u + x0; }
  float yAt(float u) const { return ((aY * u + bY) * u + cY) * u + y0; }
};

struct AM_CurvePoint {
  float x, y;
};

// The two control points of the segment from p0 (with its curvatures) to p1, in whatever space
// the two points are given (data units, or screen pixels already mapped).
void segmentControlPoints(AM_CurvePoint p0, float horizontal, float vertical, AM_CurvePoint p1,
                          AM_CurvePoint& c1, AM_CurvePoint& c2);
void computeSegmentCurveCoefficients(const MultiStagePoint& start, const MultiStagePoint& end,
                                     SegmentCurve& out);

// The editor's graph area and the units it shows (offset .. offset + range).
struct MultiStageView {
  float left = 0, top = 0, width = 1, height = 1;
  float offset = 0, range = 16;
  AM_CurvePoint toScreen(float x, float y) const {
    return {(x - offset) / range * width + left, (top + height) - height * y};
  }
  float unitsAt(float screenX) const { return (screenX - left) / width * range + offset; }
  float levelAt(float screenY) const { return (height - (screenY - top)) / height; }
};

// The nearest point within a squared distance below 59 pixels (lower index on ties), or -1; the
// offset from the mouse to it goes to grab.
std::int32_t hitTestPoint(const MultiStageEnvelope& envelope, const MultiStageView& view,
                          AM_CurvePoint mouse, AM_CurvePoint* grab = nullptr);
// The segment whose curve passes under the mouse, or -1.
std::int32_t hitTestSegment(const MultiStageEnvelope& envelope, const MultiStageView& view,
                            AM_CurvePoint mouse);

// Inserts a point (x clamped to 0 .. 128, y to 0 .. 1) with its left neighbour's curvatures;
// nothing (false) when the envelope holds 32 segments already. Answers the new index via at.
bool insertPoint(MultiStageEnvelope& envelope, float x, float y, std::int32_t* at = nullptr);
// Removes point k; nothing (false) for point 0, an index past the last point, or an envelope of
// fewer than 2 segments.
bool removePoint(MultiStageEnvelope& envelope, std::int32_t k);

enum class MultiStageTransform : std::int32_t {
  kHalfSize,
  kDoubleSize,  // only while the last point lies at 64 or less
  kUpsideDown,
  kQuantise,  // to the mode word's unit and value snaps
  kUnitSpacing,
  kEvenSpacing,  // only with 2 segments or more
};
// False when the transform does not apply (and nothing changed).
bool transformEnvelope(MultiStageEnvelope& envelope, MultiStageTransform transform);
