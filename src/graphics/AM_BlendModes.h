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

// The over formula of the "normal" mode on a whole pixel word, as the fillers paint a coverage:
// each byte becomes byte x keep / 255 rounded (divide255's steps) + the source byte. Two bytes at
// a time in 16-bit lanes (a lane never exceeds 255 x 255 + 128 + 254); the sums stay within a
// byte because the source bytes of a coverage c are at most c and keep is 255 - c.
inline std::uint32_t overWord(std::uint32_t destination, std::uint32_t source, std::uint32_t keep) {
  const std::uint32_t rbt = (destination & 0x00FF00FFu) * keep + 0x00800080u;
  const std::uint32_t agt = ((destination >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
  const std::uint32_t rb = ((rbt + ((rbt >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (agt + ((agt >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb + ag + source;
}
