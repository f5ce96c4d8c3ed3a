#pragma once
// AM_Vec4: four floats worked on together, the vector type of the DSP code and of the drawing
// layer's inner loops. It wraps the compiler's 16-byte vector type, which GCC and clang turn
// into SSE instructions on x86-64 (and into the target's own vector unit elsewhere).
//
//   alignas(16) float top[4], bottom[4];
//   const AM_Vec4 t = AM_Vec4::load(top), b = AM_Vec4::load(bottom);
//   const AM_Vec4 inside = (t <= y) & (b > y);      // lane masks: all bits set or clear
//   const int laneBits = inside.maskBits();          // bit i = lane i
//   AM_Vec4::select(inside, t, b).store(top);
//
// Comparisons give lane masks (all 32 bits set where true); & | combine them, select picks lanes
// and maskBits packs them into four bits. load and store take any address; buffers of the DSP
// code are 16-byte aligned, which makes them single aligned moves.
//
// Thread: [any]; plain values, nothing allocates.
#include <cstdint>
#include <cstring>

class AM_Vec4 {
 public:
  typedef float Lanes __attribute__((vector_size(16)));
  typedef std::int32_t Mask __attribute__((vector_size(16)));

  AM_Vec4() : mLanes{0.0f, 0.0f, 0.0f, 0.0f} {}
  explicit AM_Vec4(Lanes lanes) : mLanes(lanes) {}

  static AM_Vec4 splat(float value) { return AM_Vec4(Lanes{value, value, value, value}); }
  static AM_Vec4 set(float a, float b, float c, float d) { return AM_Vec4(Lanes{a, b, c, d}); }
  // Copies through memcpy keep the accesses free of aliasing questions; the compiler emits one
  // vector load or store.
  static AM_Vec4 load(const float* p) {
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return AM_Vec4(lanes);
  }
  void store(float* p) const { std::memcpy(p, &mLanes, sizeof mLanes); }

  float lane(int index) const { return mLanes[index & 3]; }
  Lanes lanes() const { return mLanes; }

  friend AM_Vec4 operator+(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(a.mLanes + b.mLanes); }
  friend AM_Vec4 operator-(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(a.mLanes - b.mLanes); }
  friend AM_Vec4 operator*(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(a.mLanes * b.mLanes); }
  friend AM_Vec4 operator/(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(a.mLanes / b.mLanes); }
  AM_Vec4& operator+=(AM_Vec4 b) { return *this = *this + b; }
  AM_Vec4& operator*=(AM_Vec4 b) { return *this = *this * b; }

  // Lane masks.
  friend AM_Vec4 operator<(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.mLanes < b.mLanes); }
  friend AM_Vec4 operator<=(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.mLanes <= b.mLanes); }
  friend AM_Vec4 operator>(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.mLanes > b.mLanes); }
  friend AM_Vec4 operator>=(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.mLanes >= b.mLanes); }
  friend AM_Vec4 operator==(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.mLanes == b.mLanes); }
  friend AM_Vec4 operator!=(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.mLanes != b.mLanes); }
  friend AM_Vec4 operator&(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.bits() & b.bits()); }
  friend AM_Vec4 operator|(AM_Vec4 a, AM_Vec4 b) { return fromMask(a.bits() | b.bits()); }

  static AM_Vec4 min(AM_Vec4 a, AM_Vec4 b) { return select(a < b, a, b); }
  static AM_Vec4 max(AM_Vec4 a, AM_Vec4 b) { return select(a > b, a, b); }
  // Lanes of a where the mask is set, of b elsewhere.
  static AM_Vec4 select(AM_Vec4 mask, AM_Vec4 a, AM_Vec4 b) {
    const Mask m = mask.bits();
    return fromMask((a.bits() & m) | (b.bits() & ~m));
  }
  // Bit i set when lane i of a mask is set.
  int maskBits() const {
    const Mask m = bits();
    return (m[0] < 0 ? 1 : 0) | (m[1] < 0 ? 2 : 0) | (m[2] < 0 ? 4 : 0) | (m[3] < 0 ? 8 : 0);
  }

 private:
  Mask bits() const {
    Mask m;
    std::memcpy(&m, &mLanes, sizeof m);
    return m;
  }
  static AM_Vec4 fromMask(Mask m) {
    Lanes lanes;
    std::memcpy(&lanes, &m, sizeof lanes);
    return AM_Vec4(lanes);
  }

  Lanes mLanes;
};
