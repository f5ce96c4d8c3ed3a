#pragma once
// AM_PngGraphic: a graphic backed by the pixels of one PNG file of the image folders (type name
// "png"). This base keeps the file name and the frame count, answers the image-load request and
// holds the image adjustments that pixels pass through (applyAdjustments); where the pixels come
// from, and how they are painted, is the concrete class's: AM_MemoryPngGraphic holds an image in
// memory, the window's back end decodes the file.
//
// The name is the file name without ".png": the first length - 4 characters of a file name of at
// most 30 characters, the first 30 of a longer one (a name of 4 characters or fewer gives an
// empty name). File names are kept up to kFileNameSize - 1 bytes.
//
// PNG graphics are found again from the image folders, so they write no GUI description lines;
// the write message (39) and the image-load request (127) are ignored while no control uses the
// graphic (use count 0).
//
// Thread: [editor]; load, through the image-load request, also on the image loader thread.
#include <cstdint>

#include "AM_Graphic.h"

class AM_PngGraphic : public AM_Graphic {
 public:
  static constexpr std::int32_t kFileNameSize = 256;
  // A broadcast of the image-load request loads at most this many images.
  static constexpr std::uint32_t kLoadsPerRequest = 10;

  AM_PngGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId, const char* fileName);

  // Message 127 (data: the unsigned load counter shared by one broadcast): a used graphic that is
  // not loaded, while the counter is below 10, raises it and loads.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  const char* getTypeName() const override { return "png"; }
  // PNG graphics write nothing.
  void writeSetup(std::string* /*out*/) override {}

  virtual std::int32_t getFrameCount() const { return mFrameCount; }
  virtual const char* getFileName() const { return mFileName; }
  // This graphic or a later one of its list with that file name; null when none.
  virtual AM_PngGraphic* findByFileName(const char* fileName);
  virtual bool isLoaded() const = 0;
  // Loads when not loaded (or when the last load failed); answers the failure flag.
  virtual bool ensureLoaded() = 0;
  // True when already loaded; otherwise loads and answers whether that failed.
  virtual bool load() = 0;
  // The adjustments, and a gamma factor, applied in place to count premultiplied pixels (bytes
  // blue, green, red, alpha). Sets the has-alpha flag from the pixels. Does nothing more when
  // the factor is 1 within 0.001 and no adjustment total is set.
  virtual void applyAdjustments(std::uint8_t* pixels, std::int64_t count, float gammaFactor);

  // Adjustment k (0 Exposure, 1 Offset, 2 Gamma, 3 Hue, 4 Saturation, 5 Value) of the graphic
  // plus that of every graphic it derives from; 0 for another k or a null graphic.
  static float sumAdjustment(const AM_Graphic* graphic, std::int32_t k);
  // Whether any of the six totals is not 0; each such total is logged.
  static bool hasAnyAdjustment(const AM_Graphic* graphic);

 protected:
  std::int32_t mFrameCount = 1;
  char mFileName[kFileNameSize] = {};
};
