#pragma once
// AM_AGG_Graphic: the PNG graphic of the drawing back end. It decodes its file with libpng into
// premultiplied BGRA pixels (every colour type converted, gamma corrected to the screen gamma the
// user chose), shares the decoded pixels with every graphic of the process that shows the same
// file through the pixmap cache, and keeps up to kScaledCopies copies of itself resampled to the
// widths it is painted at, so that a scaled graphic is resampled once and then composited.
//
//   auto* knob = new AM_AGG_Graphic(&viewManager, "/data/Images/knob.png", "knob.png", 0);
//   viewManager.addGraphic(knob);                  // found as "knob"
//   knob->paint(&context, {10, 10, 48, 48}, 0.0f); // loads on first use
//
// Loading happens lazily (first paint, size query, ensureLoaded or load) or on the image loader
// thread (message 127). A failed load is not final: ensureLoaded tries again. Failures log
// "Can't open '<path>'" or "problem reading '<path>'".
//
// Screen gamma from the editor's graphics-gamma index: 0 -> 2.6, 1 -> 2.4, 3 -> 2.05, 4 -> 1.9,
// anything else (2 among them) and no editor -> 2.2.
//
// Thread: [editor]; loading also on the image loader thread, under the PNG lock
// (AM_PixmapCache::pngLock). Painting, releasing and the scaled copies on the editor thread.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "AM_PngGraphic.h"

class AM_AGG_Context;
class AM_PixelMap;

class AM_AGG_Graphic : public AM_PngGraphic {
 public:
  static constexpr std::int32_t kScaledCopies = 16;
  // The view manager's broadcast after which scaled copies are made again.
  static constexpr std::int32_t kMessageDropCopies = 74;

  AM_AGG_Graphic(AM_IGraphicsRegistry* registry, const std::filesystem::path& path,
                 const char* fileName, std::int32_t themeId);
  // Gives the pixels back to the cache and deletes the scaled copies.
  ~AM_AGG_Graphic() override;

  // 74 deletes the scaled copies; the rest as a PNG graphic.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Loaded (loading first when not): the image's size; otherwise the stored size.
  float getWidth() override;
  float getHeight() override;
  using AM_Graphic::paint;
  // At angle 0 and alpha 1: drawn through a scaled copy of the painted width (or directly at the
  // graphic's own width), composited in the context's mode; otherwise resampled and turned by
  // the angle (the alpha does not make it translucent).
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  bool isLoaded() const override;
  bool ensureLoaded() override;
  bool load() override;

  // Gives the pixels back to the cache; the graphic is unloaded.
  void releasePixmap();
  float screenGamma() const;
  // Decodes the file (or takes it from the cache) under the PNG lock; true on failure. The text
  // only names the caller in an alert.
  bool loadPng(const char* caller, float gamma);

  const AM_PixelMap* pixelMap() const { return mPixelMap; }
  const std::filesystem::path& path() const { return mPath; }
  bool loadFailed() const { return mLoadFailed; }
  // The scaled copy in slot i (null when empty or out of range).
  const AM_AGG_Context* scaledCopy(std::int32_t i) const;

 protected:
  bool reloadOne() override;

 private:
  void dropCopies();
  // The slot holding a copy of that width, made when missing; null when all slots are taken.
  AM_AGG_Context* copyOfWidth(std::int32_t width);

  const AM_PixelMap* mPixelMap = nullptr;  // shared through the cache
  std::filesystem::path mPath;
  bool mLoadFailed = false;
  std::unique_ptr<AM_AGG_Context> mCopies[kScaledCopies];
};
