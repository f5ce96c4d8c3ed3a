#pragma once
// AM_ViewCompressedImageData: the visible pixels of a drawing context kept as horizontal runs, so
// that a mostly transparent picture (a rendered patch cable) is stored, redrawn and hit-tested
// without its transparent area.
//
//   AM_ViewCompressedImageData runs;
//   runs.compress(cableContext);            // appends the runs of every row, top to bottom
//   for (const AM_ViewPixelRun* run : runs.runs()) ... run->x, run->y, run->length, run->data
//
// A run is a row's stretch of pixels whose alpha is above 0, its bytes converted to red, green,
// blue, alpha (still premultiplied). Runs never cross rows, and one is at most 65,535 pixels long
// (a longer stretch continues in a second run).
//
// Thread: not locked; one thread at a time (the patch-cable worker guards its own).
#include <cstdint>
#include <memory>
#include <vector>

class AM_Context;

class AM_ViewPixelRun {
 public:
  static constexpr std::int32_t kMaxLength = 65535;

  // The run starting at column x of row y: length pixels taken from words 0xAARRGGBB.
  AM_ViewPixelRun(std::int32_t x, std::int32_t y, const std::uint32_t* words, std::uint16_t length);
  AM_ViewPixelRun(const AM_ViewPixelRun&) = delete;
  AM_ViewPixelRun& operator=(const AM_ViewPixelRun&) = delete;

  std::int32_t x;
  std::int32_t y;
  std::unique_ptr<std::uint8_t[]> data;  // 4 bytes per pixel: red, green, blue, alpha
  std::uint16_t length;
};

class AM_ViewCompressedImageData {
 public:
  AM_ViewCompressedImageData() = default;
  AM_ViewCompressedImageData(const AM_ViewCompressedImageData&) = delete;
  AM_ViewCompressedImageData& operator=(const AM_ViewCompressedImageData&) = delete;
  // Deletes every run.
  ~AM_ViewCompressedImageData() { clear(); }

  // Appends the runs of the context's picture (earlier runs stay: clear first to replace them)
  // and sets the compressed flag. An empty or transparent context gives no runs.
  void compress(const AM_Context& context);
  // Deletes every run and clears the flag.
  void clear();

  const std::vector<std::unique_ptr<AM_ViewPixelRun>>& runs() const { return mRuns; }
  bool isCompressed() const { return mCompressed; }

 private:
  std::vector<std::unique_ptr<AM_ViewPixelRun>> mRuns;
  bool mCompressed = false;
};
