/*
 * Finds and loads a PNG graphic on request and corrects the colours of its pixels. A load request
 * reaches load() only while the graphic is in use and the broadcast's shared counter has room.
 * applyAdjustments then works on the decoded pixels in place, using adjustment totals that
 * sumAdjustment adds up along the chain of parent graphics. It needs premultiplied input and
 * returns premultiplied output.
 */
#include "AM_PngGraphic.h"

#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_DebugLog.h"
#include "AM_UnpremultiplyTable.h"
#include "AM_Vec4Pixels.h"

AM_PngGraphic::AM_PngGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId,
                             const char* fileName)
    : AM_Graphic(registry, themeId) {
  setKind(kPng);
  const char* file = fileName ? fileName : "";
  // At most 255 bytes are copied, which leaves room for the terminator.
  const std::size_t length = strnlen(file, kFileNameSize - 1);
  std::memcpy(mFileName, file, length);
  mFileName[length] = 0;
  // The name without the extension; long names keep their first 30 characters.
  const std::size_t keep = length <= 4 ? 0 : (length <= 30 ? length - 4 : 30);
  // The zero fill terminates the copy: "knob.png" has length 8, keeps 4 and gives "knob".
  char name[32] = {};
  std::memcpy(name, file, keep);
  setName(name);
}

void AM_PngGraphic::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                            void* data) {
  if (code == kMessageLoadImages) {
    auto* counter = static_cast<std::uint32_t*>(data);
    if (counter && mUseCount > 0 && !isLoaded() && *counter < kLoadsPerRequest) {
      // Counted before loading, so a failed load uses up a place too.
      ++*counter;
      load();
    }
    return;
  }
  if (code == kMessageWriteSetup && mUseCount == 0) return;
  AM_Graphic::receive(sender, code, argument, data);
}

AM_PngGraphic* AM_PngGraphic::findByFileName(const char* fileName) {
  if (!fileName) return nullptr;
  // The search starts at this graphic, so call it on the head of the list to cover all of it.
  for (AM_Graphic* g = this; g; g = g->nextGraphic()) {
    auto* png = dynamic_cast<AM_PngGraphic*>(g);
    if (png && std::strcmp(png->mFileName, fileName) == 0) return png;
  }
  return nullptr;
}

float AM_PngGraphic::sumAdjustment(const AM_Graphic* graphic, std::int32_t k) {
  if (k < 0 || k >= kAdjustmentCount) return 0.0f;
  float total = 0.0f;
  for (const AM_Graphic* g = graphic; g; g = g->parentGraphic()) total += g->adjustment(k);
  return total;
}

bool AM_PngGraphic::hasAnyAdjustment(const AM_Graphic* graphic) {
  // No early return, so that every total that is set gets logged. Totals that cancel, such as 10
  // and -10, count as unset.
  bool any = false;
  for (std::int32_t k = 0; k < kAdjustmentCount; ++k) {
    const float total = sumAdjustment(graphic, k);
    if (total != 0.0f) {
      AM_STD::debugPrintf("%s Adjustment %d = %f", graphic->getName(), k, double(total));
      any = true;
    }
  }
  return any;
}

void AM_PngGraphic::applyAdjustments(std::uint8_t* pixels, std::int64_t count, float gammaFactor) {
  if (!pixels || count <= 0) return;
  // Set before the early return below, so the flag is right even when no colour changes.
  mHasAlpha = false;
  for (std::int64_t i = 0; i < count && !mHasAlpha; ++i) mHasAlpha = pixels[i * 4 + 3] != 255;
  if (std::fabs(gammaFactor - 1.0f) <= 0.001f && !hasAnyAdjustment(this)) return;

  // The curve is not linear, so it must see colours without their alpha factor.
  const std::uint8_t* table = unpremultiplyTable();
  if (mHasAlpha) {
    for (std::int64_t i = 0; i < count; ++i) {
      std::uint8_t* p = pixels + i * 4;
      for (int c = 0; c < 3; ++c) p[c] = unpremultiplied(table, p[3], p[c]);
    }
  }

  // The tone curve, in double precision.
  const double gain = std::pow(2.0, double(sumAdjustment(this, kExposure)) / 3.0);
  const double offset = sumAdjustment(this, kOffset);
  // The lower limit of 0.001 prevents division by zero or a negative exponent.
  const double exponent =
      1.0 / std::fmax(0.001, double(sumAdjustment(this, kGamma)) + double(gammaFactor));
  std::uint8_t tone[256];
  for (std::int32_t i = 0; i < 256; ++i)
    tone[i] = std::uint8_t(
        truncToRange(std::pow((i * gain + offset) / 255.0, exponent) * 255.0 + 0.5, 0, 255));
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint8_t* p = pixels + i * 4;
    for (int c = 0; c < 3; ++c) p[c] = tone[p[c]];
  }

  const float hue = sumAdjustment(this, kHue);
  const float saturation = sumAdjustment(this, kSaturation) * 0.01f;
  const float value = sumAdjustment(this, kValue) * 0.01f;
  if (hue != 0.0f || saturation != 0.0f || value != 0.0f) {
    // The shift of the hue wrapped once into 0..360, so one wrap of the sum is enough.
    float shift = std::isfinite(hue) ? std::fmod(hue, 360.0f) : 0.0f;
    // fmod keeps the sign: -450 leaves -90, which becomes 270.
    if (shift < 0.0f) shift += 360.0f;
    AM_Colour colour;
    for (std::int64_t i = 0; i < count; ++i) {
      std::uint8_t* p = pixels + i * 4;
      // Bytes are stored blue first, hence the reversed order.
      colour.setRGBA8(p[2], p[1], p[0], 255);
      colour.updateHSVFromRGB();
      colour.shiftHSV(shift, saturation, value);
      colour.updateRGBFromHSV();
      p[0] = std::uint8_t(truncToRange(double(colour.blue()) * 255.0 + 0.5, 0, 255));
      p[1] = std::uint8_t(truncToRange(double(colour.green()) * 255.0 + 0.5, 0, 255));
      p[2] = std::uint8_t(truncToRange(double(colour.red()) * 255.0 + 0.5, 0, 255));
    }
  }

  // Alpha was never altered above, so it can scale the colours back.
  if (mHasAlpha) {
    for (std::int64_t i = 0; i < count; ++i) {
      std::uint8_t* p = pixels + i * 4;
      for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(divide255(unsigned(p[c] * p[3])));
    }
  }
}
