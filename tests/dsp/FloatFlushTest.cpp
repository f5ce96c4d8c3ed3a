// The float flush: each class of float, counts that are not multiples of four, the vector form,
// and four megabytes of arbitrary bit patterns against the rule "exponent field 0 or 255 becomes
// +0, everything else keeps every bit".
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "AM_FloatFlush.h"

namespace float_flush_test_cpp {
namespace {

namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
float fromBits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}
std::uint32_t expectedBits(std::uint32_t in) {
  const std::uint32_t exponent = in & 0x7F800000u;
  return exponent == 0u || exponent == 0x7F800000u ? 0u : in;
}

TEST(FloatFlush, EachKindOfFloat) {
  struct Case {
    const char* what;
    std::uint32_t in, out;
  } cases[] = {
      {"+0", 0x00000000u, 0u},
      {"-0 becomes +0", 0x80000000u, 0u},
      {"smallest denormal", 0x00000001u, 0u},
      {"largest negative denormal", 0x807FFFFFu, 0u},
      {"smallest normal", 0x00800000u, 0x00800000u},
      {"negative smallest normal", 0x80800000u, 0x80800000u},
      {"largest finite", 0x7F7FFFFFu, 0x7F7FFFFFu},
      {"negative largest finite", 0xFF7FFFFFu, 0xFF7FFFFFu},
      {"one", 0x3F800000u, 0x3F800000u},
      {"minus one half", 0xBF000000u, 0xBF000000u},
      {"+infinity", 0x7F800000u, 0u},
      {"-infinity", 0xFF800000u, 0u},
      {"quiet NaN", 0x7FC00000u, 0u},
      {"signalling NaN", 0x7F800001u, 0u},
      {"negative NaN with payload", 0xFFF12345u, 0u},
  };
  for (const Case& c : cases) {
    // Each value in every lane position and in the tail.
    for (int count = 1; count <= 8; ++count) {
      std::vector<float> buffer(count, 1.f);
      buffer[count - 1] = fromBits(c.in);
      flushDenormalsAndNonFinite(buffer.data(), count);
      EXPECT_EQ(bits(buffer[count - 1]), c.out) << c.what << ", count " << count;
      for (int i = 0; i + 1 < count; ++i) EXPECT_EQ(buffer[i], 1.f) << c.what;
    }
  }
}

// A count that is not a multiple of four cleans its tail and nothing after it; counts of 0 or
// below touch nothing.
TEST(FloatFlush, ExactlyTheCountedFloatsAreCleaned) {
  const float inf = std::numeric_limits<float>::infinity();
  for (int count : {-5, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 13}) {
    std::vector<float> buffer(16, inf);
    flushDenormalsAndNonFinite(buffer.data(), count);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(buffer[i], i < count ? 0.f : inf) << "count " << count << " index " << i;
  }
  // Any start address: one float past an aligned one.
  alignas(16) float shifted[9];
  for (float& v : shifted) v = -inf;
  flushDenormalsAndNonFinite(shifted + 1, 7);
  EXPECT_EQ(shifted[0], -inf);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(bits(shifted[i]), 0u) << i;
  EXPECT_EQ(shifted[8], -inf);
}

TEST(FloatFlush, TheVectorFormCleansWholeVectorsOnly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AM_Vec4 vectors[3] = {AM_Vec4(nan, 1.f, -0.f, 1e-40f), AM_Vec4(2.f, -nan, 3.f, 4.f),
                        AM_Vec4(nan)};
  flushDenormalsAndNonFinite(vectors, 2);
  const std::uint32_t expected[8] = {0u, bits(1.f), 0u, 0u, bits(2.f), 0u, bits(3.f), bits(4.f)};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bits(vectors[i / 4][i % 4]), expected[i]) << i;
  EXPECT_TRUE(std::isnan(vectors[2][0])) << "the third vector was not counted";
  flushDenormalsAndNonFinite(vectors + 2, 0);
  flushDenormalsAndNonFinite(vectors + 2, -3);
  EXPECT_TRUE(std::isnan(vectors[2][3]));
}

// Four megabytes of random bit patterns (every exponent, sign and payload appears) at an odd
// count: every float ends as the rule says, +0 or its own bits.
TEST(FloatFlush, MegabytesOfArbitraryBitsFollowTheRule) {
  const int count = (1 << 20) + 3;
  std::mt19937 rng(20);
  std::vector<std::uint32_t> in(count);
  for (auto& b : in) b = rng();
  // Make the rare classes common: a quarter with exponent 0, a quarter with exponent 255.
  for (int i = 0; i < count; i += 4) in[i] &= 0x807FFFFFu;
  for (int i = 1; i < count; i += 4) in[i] |= 0x7F800000u;
  std::vector<float> buffer(count);
  std::memcpy(buffer.data(), in.data(), count * sizeof(float));
  flushDenormalsAndNonFinite(buffer.data(), count);
  int wrong = 0;
  for (int i = 0; i < count; ++i) wrong += bits(buffer[i]) != expectedBits(in[i]);
  EXPECT_EQ(wrong, 0);
}

}  // namespace

}  // namespace
}  // namespace float_flush_test_cpp
