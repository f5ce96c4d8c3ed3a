/*
 * Scans a context's picture row by row, gathers neighbouring pixels of non-zero alpha and turns
 * each stretch into a run that owns its converted bytes.
 */
#include "AM_ViewCompressedImageData.h"

#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"

AM_ViewPixelRun::AM_ViewPixelRun(std::int32_t inX, std::int32_t inY, const std::uint32_t* words,
                                 std::uint16_t inLength)
    : x(inX), y(inY), length(inLength) {
  if (length == 0) {
    AM_STD::debugPrintf("error: AM_ViewPixelRun::AM_ViewPixelRun -> dataLengthInPixels == 0");
    return;
  }
  data = std::make_unique<std::uint8_t[]>(std::size_t(length) * 4);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t w = words[i];
    data[i * 4 + 0] = std::uint8_t(w >> 16);
    data[i * 4 + 1] = std::uint8_t(w >> 8);
    data[i * 4 + 2] = std::uint8_t(w);
    data[i * 4 + 3] = std::uint8_t(w >> 24);
  }
}

void AM_ViewCompressedImageData::clear() {
  mRuns.clear();
  mCompressed = false;
}

void AM_ViewCompressedImageData::compress(const AM_Context& context) {
  // Set before the buffer check, so the flag can be true with no runs.
  mCompressed = true;
  const std::uint8_t* buffer = context.buffer();
  if (!buffer) return;
  const std::int32_t width = context.width(), height = context.height();
  std::vector<std::uint32_t> pending;
  // endColumn is one past the last pending pixel: columns 3 to 5 flushed at 6 start at 6 - 3 = 3.
  auto flush = [&](std::int32_t endColumn, std::int32_t y) {
    const std::int32_t n = std::int32_t(pending.size());
    if (n > 0)
      mRuns.push_back(
          std::make_unique<AM_ViewPixelRun>(endColumn - n, y, pending.data(), std::uint16_t(n)));
    pending.clear();
  };
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = buffer + std::size_t(y) * std::size_t(context.stride()) * 4;
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t word;
      std::memcpy(&word, row + std::size_t(x) * 4, 4);
      if ((word >> 24) == 0) {
        flush(x, y);
        continue;
      }
      pending.push_back(word);
      // Flushing here keeps the count within the 16-bit length; 65,536 would wrap to 0.
      if (std::int32_t(pending.size()) == AM_ViewPixelRun::kMaxLength) flush(x + 1, y);
    }
    // Ends a stretch that touches the right edge, which would otherwise run on into the next row.
    flush(width, y);
  }
}
