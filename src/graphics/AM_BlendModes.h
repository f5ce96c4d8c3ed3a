#pragma once
// The pixel compositor: blendPixelWithMode puts one 8-bit premultiplied source colour onto one
// pixel with one of 13 blend modes. The drawing context composites with it, the layered
// graphics name their layer modes with kBlendModeNames, and the lit primitives write their
// pixels through it.
//
// Pixels are the bytes blue, green, red, alpha (premultiplied: no colour byte above alpha); the
// source is the same four bytes in a 32-bit word, blue in the low byte. All arithmetic is in
// integers, rounding with + 127 before >> 8 where the mode says so; results are limited to
// 0..255.
//
//   std::uint8_t pixel[4] = {0, 0, 255, 255};             // opaque red
//   blendPixelWithMode(pixel, 0x80008000u, kBlendNormal);  // half-transparent green over it
//
// Thread: [any]; pure.
#include <cstdint>

enum AM_BlendMode : std::int32_t {
  kBlendSelected = 0,
  kBlendNormal = 1,
  kBlendMultiply = 2,
  kBlendScreen = 3,
  kBlendOverlay = 4,
  kBlendDarken = 5,
  kBlendLighten = 6,
  kBlendColourDodge = 7,
  kBlendColourBurn = 8,
  kBlendDifference = 9,
  kBlendColour = 10,
  kBlendAlpha = 11,
  kBlendErase = 12,
};
inline constexpr std::int32_t kBlendModeCount = 13;

// "selected", "normal", "multiply", "screen", "overlay", "darken", "lighten", "colourdodge",
// "colourburn", "difference", "colour", "alpha", "erase": index = mode.
extern const char* const kBlendModeNames[kBlendModeCount];
// The same names as 32-character entries ending with an empty one: the enumeration names of the
// layer property "Blendmode".
extern const char blendModeNames[kBlendModeCount + 1][32];

// Composites source onto pixel (4 bytes). Modes 4 to 10 leave the pixel alone when the source
// alpha is 0; modes outside 0..12 always do.
void blendPixelWithMode(std::uint8_t* pixel, std::uint32_t source, std::int32_t mode);
