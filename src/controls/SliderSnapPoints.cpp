/*
 * Turns a raw data block into a sorted list of named positions and moves slider values onto them.
 * read replaces the list, which at and snap then use. snap works in fractions of the range, so the
 * same points serve any finite, non-empty range, even one whose minimum is above its maximum.
 */
#include "SliderSnapPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SliderSnapPoints::read(const void* block, std::size_t size) {
  // Cleared before the size check, so a refused block leaves no points from an earlier one.
  mCount = 0;
  if (!block || size < kBlockSize) return;
  const auto* bytes = static_cast<const unsigned char*>(block);
  std::uint64_t stored = 0;
  std::memcpy(&stored, bytes + kCountOffset, sizeof stored);
  // The count comes from outside: never more records than the block holds.
  const auto records = std::int32_t(std::min<std::uint64_t>(stored, kMaxPoints));
  for (std::int32_t i = 0; i < records; ++i) {
    const unsigned char* record = bytes + std::size_t(i) * kRecordSize;
    float position = 0.0f;
    std::memcpy(&position, record, sizeof position);
    if (!std::isfinite(position)) continue;
    // mCount moves on only for kept records, so skipped ones leave no gaps.
    SliderSnapPoint& point = mPoints[mCount++];
    point.position = std::clamp(position, 0.0f, 1.0f);
    std::memcpy(point.name, record + 4, kNameSize);
    point.name[kNameSize] = 0;
  }
  std::sort(mPoints, mPoints + mCount, [](const SliderSnapPoint& a, const SliderSnapPoint& b) {
    return a.position > b.position;
  });
}

const SliderSnapPoint* SliderSnapPoints::at(std::int32_t index) const {
  return index >= 0 && index < mCount ? &mPoints[index] : nullptr;
}

float SliderSnapPoints::snap(float value, float minimum, float maximum) const {
  const double range = double(maximum) - double(minimum);
  if (mCount == 0 || !(range != 0.0) || !std::isfinite(range)) return value;
  const double f = (double(value) - minimum) / range;
  if (!std::isfinite(f)) return value;
  // The nearest positions at or below f and at or above f (equal to f: both).
  double below = -1.0, above = 2.0;
  bool hasBelow = false, hasAbove = false;
  for (std::int32_t i = 0; i < mCount; ++i) {
    const double p = mPoints[i].position;
    if (p <= f && (!hasBelow || p > below)) {
      below = p;
      hasBelow = true;
    }
    if (p >= f && (!hasAbove || p < above)) {
      above = p;
      hasAbove = true;
    }
  }
  // With points at 0.25 and 0.75, 4.5 in 0..10 gives f = 0.45; 0.25 is 0.2 away and 0.75 is 0.3
  // away, so the result is 2.5. A value beyond the last point and the range, such as f = 1.2, ends
  // at 1.
  double target;
  if (hasBelow && hasAbove)
    target = above - f < f - below ? above : below;
  else if (hasBelow)
    target = 1.0 - f <= f - below ? 1.0 : below;
  else
    target = f <= above - f ? 0.0 : above;
  return float(minimum + range * target);
}
