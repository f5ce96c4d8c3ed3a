#include <gtest/gtest.h>

#include <array>

#include "AM_BlendModes.h"

namespace blend_modes_test_cpp {
namespace {

namespace {

using Bytes = std::array<int, 4>;  // blue, green, red, alpha

std::uint32_t word(Bytes s) {
  return std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[2]) << 16) |
         (std::uint32_t(s[3]) << 24);
}

Bytes blend(Bytes destination, Bytes source, std::int32_t mode) {
  std::uint8_t p[4] = {std::uint8_t(destination[0]), std::uint8_t(destination[1]),
                       std::uint8_t(destination[2]), std::uint8_t(destination[3])};
  blendPixelWithMode(p, word(source), mode);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

// One translucent premultiplied source over one translucent pixel, worked out by hand from each
// mode's integer formula.
TEST(BlendModes, EveryModeOnOnePixel) {
  const Bytes destination{40, 80, 120, 160};
  const Bytes source{30, 60, 90, 128};
  struct Case {
    std::int32_t mode;
    Bytes expected;
  };
  const Case cases[] = {
      {kBlendSelected, {50, 100, 150, 208}},
      {kBlendNormal, {50, 100, 150, 208}},
      {kBlendMultiply, {25, 59, 102, 160}},
      {kBlendScreen, {54, 99, 134, 160}},
      {kBlendOverlay, {40, 99, 161, 208}},
      {kBlendDarken, {50, 99, 149, 208}},
      {kBlendLighten, {51, 102, 153, 208}},
      {kBlendColourDodge, {57, 137, 173, 208}},
      {kBlendColourBurn, {30, 61, 144, 208}},
      {kBlendDifference, {33, 65, 98, 208}},
      {kBlendColour, {29, 58, 87, 160}},
      {kBlendAlpha, {20, 40, 60, 80}},
      {kBlendErase, {20, 40, 60, 80}},
      {13, destination},
      {-1, destination},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode >= 0 && c.mode < kBlendModeCount ? kBlendModeNames[c.mode] : "none");
    EXPECT_EQ(blend(destination, source, c.mode), c.expected);
  }
}

TEST(BlendModes, LimitingSources) {
  const Bytes red{0, 0, 255, 255};
  const Bytes opaqueGreen{0, 255, 0, 255};
  const Bytes clear{0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes destination, source;
    std::int32_t mode;
    Bytes expected;
  };
  const Case cases[] = {
      {"normal with an opaque source replaces", red, opaqueGreen, kBlendNormal, opaqueGreen},
      {"erase with an opaque source clears", red, opaqueGreen, kBlendErase, clear},
      {"alpha with a transparent source clears", red, clear, kBlendAlpha, clear},
      {"alpha with an opaque source keeps all", red, opaqueGreen, kBlendAlpha, red},
      // A transparent source leaves every byte as it was, the ones above 127 too.
      {"normal with a transparent source keeps", red, clear, kBlendNormal, red},
      {"multiply with a transparent source keeps", red, clear, kBlendMultiply, red},
      {"screen with a transparent source keeps", red, clear, kBlendScreen, red},
      {"erase with a transparent source keeps", red, clear, kBlendErase, red},
      {"the separable modes skip a transparent source", red, clear, kBlendOverlay, red},
      {"colour skips a transparent source", red, clear, kBlendColour, red},
      // The alpha of these modes, rounded by a shift, comes to 256 over an opaque pixel; it
      // must stay opaque instead of wrapping to 0.
      {"darken over opaque stays opaque", red, {20, 30, 40, 204}, kBlendDarken, {0, 0, 91, 255}},
      {"difference over opaque stays opaque", red, {0, 0, 0, 128}, kBlendDifference, red},
      // Not premultiplied (colour above alpha): no division by zero, a byte result.
      {"colour burn with a zero source channel",
       {200, 200, 200, 100},
       {0, 0, 0, 255},
       kBlendColourBurn,
       {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(blend(c.destination, c.source, c.mode), c.expected);
  }
}

TEST(BlendModes, NamesByIndex) {
  EXPECT_STREQ(kBlendModeNames[0], "selected");
  EXPECT_STREQ(kBlendModeNames[7], "colourdodge");
  EXPECT_STREQ(kBlendModeNames[12], "erase");
}

}  // namespace
}  // namespace blend_modes_test_cpp
