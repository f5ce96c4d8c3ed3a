#include "AM_BlendModes.h"

#include <algorithm>

#include "AM_Vec4Pixels.h"

const char blendModeNames[kBlendModeCount + 1][32] = {
    "selected",    "normal",     "multiply",   "screen", "overlay", "darken", "lighten",
    "colourdodge", "colourburn", "difference", "colour", "alpha",   "erase",  ""};

const char* const kBlendModeNames[kBlendModeCount] = {
    blendModeNames[0],  blendModeNames[1],  blendModeNames[2], blendModeNames[3], blendModeNames[4],
    blendModeNames[5],  blendModeNames[6],  blendModeNames[7], blendModeNames[8], blendModeNames[9],
    blendModeNames[10], blendModeNames[11], blendModeNames[12]};

namespace {

// x / 255 rounded for the modes' sums, which may run below 0 when a colour byte passes its alpha.
int divided255(int x) {
  return x < 0 ? -int(divide255(unsigned(-x))) : int(divide255(unsigned(x)));
}

// The colour channel of modes 4 to 9, from source S, destination D and both alphas.
int separableChannel(std::int32_t mode, int s, int d, int sa, int da) {
  const int nsa = 255 - sa, nda = 255 - da;
  switch (mode) {
    case kBlendOverlay:
      if (2 * d < da) return (d * nsa + 2 * s * d + s * nda) >> 8;
      return (2 * (da - d) * (s - sa) + 127 + d * nsa + s * nda + sa * da) >> 8;
    case kBlendDarken:
      return (d * nsa + std::min(s * da, sa * d) + s * nda + 127) >> 8;
    case kBlendLighten:
      return (d * nsa + std::max(s * da, sa * d) + s * nda + 127) >> 8;
    case kBlendColourDodge: {
      // The divisor is never 0 for premultiplied input (s <= sa); other input takes the
      // saturated branch instead of dividing by zero.
      const int divisor = 255 - (256 * s) / sa;
      if (sa * d + da * s < sa * da && divisor != 0)
        return sa * d / divisor + ((d * nsa + s * nda + 127) >> 8);
      return (sa * da + d * nsa + s * nda + 127) >> 8;
    }
    case kBlendColourBurn:
      // s is above 0 whenever the condition holds for premultiplied input; the test keeps other
      // input from dividing by zero.
      if (sa * da < sa * d + da * s && s != 0)
        return ((sa * d + da * s - sa * da) * sa / s + s * nda + d * nsa + 127) >> 8;
      return (d * nsa + s * nda) >> 8;
    default:  // kBlendDifference
      return d + s - ((2 * std::min(s * da, sa * d) + 127) >> 8);
  }
}

}  // namespace

void blendPixelWithMode(std::uint8_t* pixel, std::uint32_t source, std::int32_t mode) {
  if (!pixel) return;
  int s[4], d[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = int((source >> (8 * i)) & 255u);
    d[i] = pixel[i];
  }
  const int sa = s[3], da = d[3], nsa = 255 - sa;
  int out[4] = {d[0], d[1], d[2], d[3]};
  switch (mode) {
    case kBlendSelected:
    case kBlendNormal:
      for (int i = 0; i < 4; ++i) out[i] = s[i] + int(divide255(unsigned(d[i] * nsa)));
      break;
    case kBlendMultiply:
      for (int i = 0; i < 4; ++i) out[i] = divided255(d[i] * (s[i] + nsa));
      break;
    case kBlendScreen:
      for (int i = 0; i < 3; ++i)
        out[i] = divided255(nsa * d[i] + sa * da - (da - d[i]) * (sa - s[i]));
      out[3] = divided255(sa * da + da * nsa);
      break;
    case kBlendOverlay:
    case kBlendDarken:
    case kBlendLighten:
    case kBlendColourDodge:
    case kBlendColourBurn:
    case kBlendDifference:
      if (sa == 0) return;
      for (int i = 0; i < 3; ++i) out[i] = separableChannel(mode, s[i], d[i], sa, da);
      out[3] = da + sa - divided255(da * sa);
      break;
    case kBlendColour: {
      if (sa == 0) return;
      const int luminance = (d[0] + d[2] + 2 * d[1]) >> 2;
      for (int i = 0; i < 3; ++i) out[i] = (d[i] * nsa + s[i] * luminance) >> 8;
      break;
    }
    case kBlendAlpha:
      for (int i = 0; i < 4; ++i) out[i] = int(divide255(unsigned(d[i] * sa)));
      break;
    case kBlendErase:
      for (int i = 0; i < 4; ++i) out[i] = int(divide255(unsigned(d[i] * nsa)));
      break;
    default:
      return;
  }
  // Limited to a byte rather than cut to its low 8 bits: the alpha of modes 4 to 9 rounds
  // through a shift by 8, so an opaque pixel under a source alpha of 128 or more comes to 256,
  // which as a byte would make the pixel transparent.
  for (int i = 0; i < 4; ++i) pixel[i] = static_cast<std::uint8_t>(std::clamp(out[i], 0, 255));
}
