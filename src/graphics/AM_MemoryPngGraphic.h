#pragma once
// AM_MemoryPngGraphic: a PNG graphic whose image is already in memory (premultiplied bytes blue,
// green, red, alpha, rows top down): the graphic of tools and tests, and of images made by the
// program itself. Loading copies the image into the graphic's pixel context through the image
// adjustments (so adjustments set before a load or reload show); until then the graphic is
// unloaded like one whose file is not decoded yet, and the image-load request loads it.
//
//   auto* led = new AM_MemoryPngGraphic(&registry, 0, "led_on.png", 16, 16, pixels);
//   registry.addGraphic(led);           // found as "led_on"
//   led->paint(&context, {0, 0, 16, 16}, 0.0f);
//
// Painting: at angle 0 and alpha 1 the image is drawn into the rectangle through the context's
// composite mode (resampled when the sizes differ); otherwise it is resampled bilinearly, turned
// clockwise by the angle about the rectangle's centre and scaled by the alpha.
//
// Thread: [editor]; load may run on the image loader thread while nothing paints.
#include <cstdint>
#include <vector>

#include "AM_MemoryContext.h"
#include "AM_PngGraphic.h"

class AM_MemoryPngGraphic : public AM_PngGraphic {
 public:
  // The image is copied; sides of 0 (or a null image) make a graphic whose loads fail. Sides are
  // limited to AM_Context::kMaxSide.
  AM_MemoryPngGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId, const char* fileName,
                      std::int32_t width, std::int32_t height, const std::uint8_t* pixels);

  bool isLoaded() const override { return mLoaded; }
  bool ensureLoaded() override;
  bool load() override;
  // Forgets the loaded pixels; the next paint or load makes them again.
  void release();
  // Loaded: the image's size (loading first); otherwise the stored size.
  float getWidth() override;
  float getHeight() override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  // The loaded pixels (empty while unloaded).
  const AM_Context& pixels() const { return mPixels; }

 protected:
  // A loaded graphic makes its pixels again and says so (graphicChanged).
  bool reloadOne() override;

 private:
  // Copies the image and applies the adjustments; true on failure.
  bool loadPixels();
  void drawTransformed(AM_Context& target, const AM_Rect& rect, float angle, float alpha) const;

  std::int32_t mSourceWidth;
  std::int32_t mSourceHeight;
  std::vector<std::uint8_t> mSource;
  AM_MemoryContext mPixels;
  bool mLoaded = false;
  bool mLoadFailed = false;
};
