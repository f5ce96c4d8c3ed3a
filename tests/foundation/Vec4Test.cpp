// The 4-lane vector type against plain float arithmetic, lane by lane, including the NaN and
// rounding rules that signal and pixel code rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "AM_Vec4Pixels.h"

namespace vec4_test_cpp {
namespace {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vec4, ArithmeticMatchesScalarLaneByLane) {
  alignas(16) const float a[4] = {1.5f, -2.f, 0.f, 1e30f};
  alignas(16) const float b[4] = {0.5f, 4.f, -3.f, 1e-30f};
  const AM_Vec4 va = AM_Vec4::load(a), vb = AM_Vec4::load(b);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((va + vb)[i], a[i] + b[i]) << i;
    EXPECT_EQ((va - vb)[i], a[i] - b[i]) << i;
    EXPECT_EQ((va * vb)[i], a[i] * b[i]) << i;
    EXPECT_EQ((va / vb)[i], a[i] / b[i]) << i;
    EXPECT_EQ((-va)[i], -a[i]) << i;
    EXPECT_EQ(min(va, vb)[i], std::fmin(a[i], b[i])) << i;
    EXPECT_EQ(max(va, vb)[i], std::fmax(a[i], b[i])) << i;
    EXPECT_EQ(abs(vb)[i], std::fabs(b[i])) << i;
  }
  EXPECT_FLOAT_EQ(horizontalSum(AM_Vec4(1.f, 2.f, 3.f, 4.f)), 10.f);
  EXPECT_FLOAT_EQ(sqrt(AM_Vec4(9.f))[2], 3.f);
}

TEST(Vec4, UnalignedLoadsAndStoresKeepLaneOrder) {
  float buffer[6] = {9.f, 1.f, 2.f, 3.f, 4.f, 9.f};
  const AM_Vec4 v = AM_Vec4::loadUnaligned(buffer + 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], float(i + 1));
  (v * AM_Vec4(2.f)).storeUnaligned(buffer + 1);
  EXPECT_EQ(buffer[0], 9.f);
  EXPECT_EQ(buffer[4], 8.f);
  EXPECT_EQ(buffer[5], 9.f);
}

TEST(Vec4, ComparisonsGiveMasksThatSelectAndCount) {
  const AM_Vec4 a(1.f, 2.f, 3.f, kNaN), b(2.f, 2.f, 2.f, 2.f);
  EXPECT_EQ(laneMask(a < b), 0b0001);
  EXPECT_EQ(laneMask(a <= b), 0b0011);
  EXPECT_EQ(laneMask(a > b), 0b0100);
  EXPECT_EQ(laneMask(a >= b), 0b0110);
  EXPECT_EQ(laneMask(a == b), 0b0010);  // NaN compares false everywhere
  const AM_Vec4 picked = select(a < b, AM_Vec4(10.f), AM_Vec4(20.f));
  EXPECT_EQ(picked[0], 10.f);
  EXPECT_EQ(picked[1], 20.f);
  EXPECT_EQ(laneMask((a < b) | (a > b)), 0b0101);
  EXPECT_EQ(laneMask((a <= b) & (a >= b)), 0b0010);
}

TEST(Vec4, ClampTurnsNaNIntoTheLowBound) {
  const AM_Vec4 c = clamp(AM_Vec4(-5.f, 0.5f, 5.f, kNaN), AM_Vec4(0.f), AM_Vec4(1.f));
  EXPECT_EQ(c[0], 0.f);
  EXPECT_EQ(c[1], 0.5f);
  EXPECT_EQ(c[2], 1.f);
  EXPECT_EQ(c[3], 0.f);
}

TEST(Vec4, IntegerConversionsRoundToEvenOrTruncate) {
  const AM_Vec4 a(0.5f, 1.5f, -2.5f, 2.7f);
  const AM_Vec4i r = toIntRound(a), t = toIntTruncate(a);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 2);
  EXPECT_EQ(r[2], -2);
  EXPECT_EQ(r[3], 3);
  EXPECT_EQ(t[2], -2);
  EXPECT_EQ(t[3], 2);
  const AM_Vec4 back = toFloat(r + AM_Vec4i(1) - AM_Vec4i(2));
  EXPECT_EQ(back[1], 1.f);
  EXPECT_EQ((AM_Vec4i(7) & AM_Vec4i(5))[0], 5);
}

TEST(Vec4, BitCastsShiftsAndHalvesKeepEveryBit) {
  const AM_Vec4 a(1.f, -2.f, kNaN, 0.5f);
  const AM_Vec4i bits = bitsOf(a);
  EXPECT_EQ(bits[0], 0x3F800000);
  EXPECT_EQ(bits[1], int32_t(0xC0000000u));
  EXPECT_EQ(bits[3], 0x3F000000);
  const AM_Vec4 back = fromBits(bits);
  EXPECT_EQ(bitsOf(back)[2], bits[2]);  // a NaN's payload survives the round trip
  // Adding n << 23 to the bits multiplies a normal float by 2^n.
  const AM_Vec4 scaled = fromBits(bits + shiftLeft<23>(AM_Vec4i(3, 1, 0, -2)));
  EXPECT_EQ(scaled[0], 8.f);
  EXPECT_EQ(scaled[1], -4.f);
  EXPECT_EQ(scaled[3], 0.125f);
  EXPECT_EQ(shiftLeft<31>(AM_Vec4i(1, 2, 3, -1))[0], int32_t(0x80000000u));
  EXPECT_EQ(shiftLeft<31>(AM_Vec4i(1, 2, 3, -1))[1], 0);  // bits shifted out are lost
  const AM_Vec4 b(5.f, 6.f, 7.f, 8.f);
  const AM_Vec4 lo = lowHalves(a, b), hi = highHalves(a, b);
  const float expectLo[4] = {1.f, -2.f, 5.f, 6.f};
  const float expectHi[4] = {0.f, 0.5f, 7.f, 8.f};  // lane 0 is the NaN, checked below
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lo[i], expectLo[i]) << i;
  for (int i = 1; i < 4; ++i) EXPECT_EQ(hi[i], expectHi[i]) << i;
  EXPECT_TRUE(std::isnan(hi[0]));
}

TEST(Vec4, FloorMatchesTheLibraryAndKeepsLargeAndNonFiniteLanes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float cases[][4] = {{-0.5f, 0.f, 2.99f, -3.f},
                            {1e9f, -1e9f, 8388607.5f, -8388607.5f},
                            {inf, -inf, 1e-30f, -1e-30f}};
  for (const auto& c : cases) {
    const AM_Vec4 f = floor(AM_Vec4(c[0], c[1], c[2], c[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], std::floor(c[i])) << c[i];
  }
  EXPECT_TRUE(std::isnan(floor(AM_Vec4(kNaN))[0]));
}

TEST(Vec4, EstimatesStayWithinTheirStatedError) {
  const float values[4] = {1e-3f, 0.7f, 3.f, 5e4f};
  const AM_Vec4 v(values[0], values[1], values[2], values[3]);
  const AM_Vec4 r = reciprocalEstimate(v), s = reciprocalSqrtEstimate(v);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(r[i] * values[i], 1.f, 1.5f / 4096.f) << values[i];
    EXPECT_NEAR(s[i] * std::sqrt(values[i]), 1.f, 1.5f / 4096.f) << values[i];
  }
}

}  // namespace

TEST(Vec4, PixelBytesScaleUnpackAndPackExactly) {
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = std::uint8_t(i * 17);
  std::uint8_t scaled[16];
  for (int factor : {0, 1, 128, 254, 255}) {
    storeBytes(scaleBytes(loadBytes(bytes), std::uint8_t(factor)), scaled);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(scaled[i], (bytes[i] * factor) >> 8) << factor << " " << i;
  }
  const AM_Vec4 lanes = unpackBytes(0x80FF0102u);
  EXPECT_EQ(lanes[0], 2.f);
  EXPECT_EQ(lanes[1], 1.f);
  EXPECT_EQ(lanes[2], 255.f);
  EXPECT_EQ(lanes[3], 128.f);
  // Truncated toward zero and limited to a byte; NaN and infinities land on the bounds.
  EXPECT_EQ(packBytesTruncated(AM_Vec4(2.9f, -3.f, 300.f, kNaN)), 0x00FF0002u);
  EXPECT_EQ(packBytesTruncated(AM_Vec4(std::numeric_limits<float>::infinity(), 254.99f, 0.5f,
                                       -std::numeric_limits<float>::infinity())),
            0x0000FEFFu);
}

// d x k / 255 correctly rounded, from doubles (255 is odd, so there is never a tie).
int exactScaled(int d, int k) { return int(std::lround(d * k / 255.0)); }

// The premultiplied over of one byte: d x (255 - a) / 255 rounded, + the source held to its alpha.
int exactOver(int d, int s, int a) { return exactScaled(d, 255 - a) + std::min(s, a); }

TEST(Vec4, Divide255IsExactForEveryBytePair) {
  for (int d = 0; d < 256; ++d)
    for (int k = 0; k < 256; ++k)
      ASSERT_EQ(int(divide255(unsigned(d * k))), exactScaled(d, k)) << d << " x " << k;
}

// Every source alpha against every source and destination byte, colours above the alpha too.
TEST(Vec4, OverPixelsIsTheExactOverEverywhere) {
  std::uint8_t source[16], destination[16], out[16];
  for (int a = 0; a < 256; ++a)
    for (int s = 0; s < 256; ++s) {
      for (int p = 0; p < 4; ++p) {
        source[4 * p] = std::uint8_t(s);
        source[4 * p + 1] = std::uint8_t(255 - s);
        source[4 * p + 2] = std::uint8_t(s ^ 0x5A);
        source[4 * p + 3] = std::uint8_t(a);
      }
      for (int base = 0; base < 256; base += 16) {
        for (int i = 0; i < 16; ++i) destination[i] = std::uint8_t(base + i);
        storeBytes(overPixels(loadBytes(destination), loadBytes(source)), out);
        for (int i = 0; i < 16; ++i)
          ASSERT_EQ(out[i], exactOver(destination[i], source[i], a))
              << "alpha " << a << " source " << int(source[i]) << " destination "
              << int(destination[i]);
      }
    }
}

// Drawing nothing changes nothing and an opaque source replaces the destination, however many
// times it is composited (a division by 256 lost a level per layer on every byte above 127).
TEST(Vec4, OverPixelsKeepsTheDestinationUnderEmptySourcesLayerAfterLayer) {
  struct Case {
    const char* name;
    std::uint32_t sourceWords[4];
    bool replaces;  // else the destination must stay
  };
  const Case cases[] = {
      {"all empty", {0, 0, 0, 0}, false},
      {"opaque", {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u, 0xFF80FF7Fu}, true},
  };
  std::uint8_t source[16], destination[16], start[16];
  for (const Case& c : cases) {
    std::memcpy(source, c.sourceWords, sizeof source);
    for (int base = 0; base < 256; base += 16) {
      for (int i = 0; i < 16; ++i) start[i] = destination[i] = std::uint8_t(base + (i * 7) % 16);
      for (int layer = 0; layer < 8; ++layer)
        storeBytes(overPixels(loadBytes(destination), loadBytes(source)), destination);
      for (int i = 0; i < 16; ++i)
        ASSERT_EQ(destination[i], c.replaces ? source[i] : start[i])
            << c.name << " byte " << i << " from " << int(start[i]);
    }
  }
}

// Empty source pixels beside a pixel with alpha: the shortcut for an empty group must not
// swallow a group with anything in it.
TEST(Vec4, OverPixelsOfMostlyEmptySourcesIsTheExactOver) {
  struct Case {
    const char* name;
    std::uint32_t sourceWords[4];
  };
  const Case cases[] = {
      {"all empty", {0, 0, 0, 0}},
      {"one faint pixel last", {0, 0, 0, 0x01000000u}},
      {"one colour byte without alpha", {0, 0x00000001u, 0, 0}},
      {"opaque first", {0xFF102030u, 0, 0, 0}},
      {"half alpha first", {0x80402010u, 0, 0, 0}},
  };
  std::uint8_t source[16], destination[16], out[16];
  for (const Case& c : cases) {
    std::memcpy(source, c.sourceWords, sizeof source);
    for (int base = 0; base < 256; base += 16) {
      for (int i = 0; i < 16; ++i) destination[i] = std::uint8_t(base + (i * 7) % 16);
      storeBytes(overPixels(loadBytes(destination), loadBytes(source)), out);
      for (int i = 0; i < 16; ++i)
        ASSERT_EQ(out[i], exactOver(destination[i], source[i], source[(i & ~3) + 3]))
            << c.name << " byte " << i << " destination " << int(destination[i]);
    }
  }
}

}  // namespace
}  // namespace vec4_test_cpp
