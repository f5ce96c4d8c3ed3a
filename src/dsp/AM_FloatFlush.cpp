#include "AM_FloatFlush.h"

#include <cstddef>
#include <limits>

namespace {

// +infinity is the exponent field alone (0x7F800000).
constexpr float kExponentMask = std::numeric_limits<float>::infinity();
constexpr float kThreshold = 0.f;

// A lane survives when its exponent field is neither 0 (zero, denormal) nor all ones (infinity,
// NaN); the comparisons are false for NaN lanes, so those clear too.
AM_Vec4 flushed(AM_Vec4 v) {
  const AM_Vec4 mask(kExponentMask);
  const AM_Vec4 exponent = v & mask;
  return v & ((exponent < mask) & (AM_Vec4(kThreshold) < exponent));
}

}  // namespace

void flushDenormalsAndNonFinite(AM_Vec4* vectors, int count) {
  for (int i = 0; i < count; ++i) vectors[i] = flushed(vectors[i]);
}

void flushDenormalsAndNonFinite(float* samples, int count) {
  if (count <= 0) return;
  const std::ptrdiff_t whole = count & ~3;
  std::ptrdiff_t i = 0;
  // Sixteen at a time (a chunk is 64): the loop's count and test, and a second load the
  // compiler made of each vector, were a third of the work.
  for (; i + 16 <= whole; i += 16) {
    const AM_Vec4 a = AM_Vec4::loadUnaligned(samples + i);
    const AM_Vec4 b = AM_Vec4::loadUnaligned(samples + i + 4);
    const AM_Vec4 c = AM_Vec4::loadUnaligned(samples + i + 8);
    const AM_Vec4 d = AM_Vec4::loadUnaligned(samples + i + 12);
    flushed(a).storeUnaligned(samples + i);
    flushed(b).storeUnaligned(samples + i + 4);
    flushed(c).storeUnaligned(samples + i + 8);
    flushed(d).storeUnaligned(samples + i + 12);
  }
  for (; i < whole; i += 4)
    flushed(AM_Vec4::loadUnaligned(samples + i)).storeUnaligned(samples + i);
  const int tail = count & 3;
  if (tail == 0) return;
  // The tail goes through the same vector rule, padded with zeros that are not written back.
  alignas(16) float lanes[4] = {0.f, 0.f, 0.f, 0.f};
  for (int i = 0; i < tail; ++i) lanes[i] = samples[whole + i];
  flushed(AM_Vec4::load(lanes)).store(lanes);
  for (int i = 0; i < tail; ++i) samples[whole + i] = lanes[i];
}
