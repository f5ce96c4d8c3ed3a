#pragma once
// The snap points of a slider: named positions (fractions 0 to 1 of the range) delivered by a
// "Snapping" data parameter, which comes from presets and host state and so is outside input.
// The data block holds 16 records of 24 bytes (a 32-bit float position at byte 0, a name of 20
// bytes at byte 4, zero-terminated when shorter) and a 64-bit count at byte 384.
//
//   SliderSnapPoints snap;
//   snap.read(bytes, size);             // at most 16 points, largest position first
//   float v = snap.snap(4.5f, 0, 10);   // the nearer neighbour, or a range end
//
// A count above 16 reads 16 records, a name without a terminator is cut at its 20 bytes, a
// block shorter than 392 bytes holds no points and a non-finite position is left out; positions
// are limited to 0..1. Reading allocates nothing.
//
// Thread: [editor].
#include <cstddef>
#include <cstdint>

struct SliderSnapPoint {
  float position = 0.0f;
  char name[21] = {};
};

class SliderSnapPoints {
 public:
  static constexpr std::int32_t kMaxPoints = 16;
  static constexpr std::size_t kRecordSize = 24;
  static constexpr std::size_t kNameSize = 20;
  static constexpr std::size_t kCountOffset = 384;
  static constexpr std::size_t kBlockSize = 392;

  // Replaces the points with those of a block (none for null or a short block), sorted by
  // position in descending order.
  void read(const void* block, std::size_t size);
  void clear() { mCount = 0; }
  std::int32_t count() const { return mCount; }
  // Null for an index outside 0 .. count - 1.
  const SliderSnapPoint* at(std::int32_t index) const;
  // The value replaced by its snap target within [minimum, maximum]: the nearer of the snap
  // positions at or below and at or above it (the lower one on a tie); with one neighbour only,
  // the range end beyond it when that is at least as near. Without points the value stays.
  float snap(float value, float minimum, float maximum) const;

 private:
  SliderSnapPoint mPoints[kMaxPoints];
  std::int32_t mCount = 0;
};
