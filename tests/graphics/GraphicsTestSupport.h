#pragma once
// Test support of the drawing layer: reading pixels of a context, summing coverage, and a
// context whose text measure is a fixed width per character.
#include <cstdint>
#include <string>
#include <vector>

#include "AM_MemoryContext.h"

namespace trx_test {

struct Pixel {
  int b, g, r, a;
  bool operator==(const Pixel&) const = default;
};

inline Pixel pixelAt(const AM_Context& context, int x, int y) {
  const std::uint8_t* p = context.buffer() + (std::size_t(y) * context.stride() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline void setPixel(AM_Context& context, int x, int y, Pixel v) {
  std::uint8_t* p = context.buffer() + (std::size_t(y) * context.stride() + x) * 4;
  p[0] = std::uint8_t(v.b);
  p[1] = std::uint8_t(v.g);
  p[2] = std::uint8_t(v.r);
  p[3] = std::uint8_t(v.a);
}

// The alpha bytes of the whole buffer, row by row.
inline std::vector<int> alphaBytes(const AM_Context& context) {
  std::vector<int> out;
  for (int y = 0; y < context.height(); ++y)
    for (int x = 0; x < context.width(); ++x) out.push_back(pixelAt(context, x, y).a);
  return out;
}

// The covered area in pixels: the sum of alpha / 255.
inline double coveredArea(const AM_Context& context) {
  double sum = 0.0;
  for (int a : alphaBytes(context)) sum += a;
  return sum / 255.0;
}

// A context that measures every character as a fixed number of pixels and records what
// drawText is asked to draw.
class FixedWidthContext : public AM_MemoryContext {
 public:
  explicit FixedWidthContext(float pixelsPerCharacter = 10.0f)
      : AM_MemoryContext(64, 64), mAdvance(pixelsPerCharacter) {}
  float measureText(const char* text) override {
    return text ? float(std::string(text).size()) * mAdvance : 0.0f;
  }
  void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                bool verticalCentre) override {
    lines.push_back({text ? text : "", rect, alignment, verticalCentre});
  }
  struct Drawn {
    std::string text;
    AM_Rect rect;
    std::int32_t alignment;
    bool verticalCentre;
  };
  std::vector<Drawn> lines;

 private:
  float mAdvance;
};

}  // namespace trx_test
