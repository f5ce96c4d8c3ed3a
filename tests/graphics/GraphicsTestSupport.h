#pragma once
// Test support of the drawing layer: reading pixels of a context, summing coverage, a context
// whose text measure is a fixed width per character, one that records what shapes ask it to
// fill, and a control that counts graphics' changes.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "AM_Graphic.h"
#include "AM_MemoryContext.h"
#include "AM_Object.h"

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

// A memory context that records every polygon fill (its points and the paint colour's channels
// at that moment), every ring and every stroke, and then draws them as usual.
class RecordingContext : public AM_MemoryContext {
 public:
  using AM_MemoryContext::AM_MemoryContext;
  struct Fill {
    std::vector<AM_Point> points;
    float rgba[4];
  };
  struct Ring {
    AM_Point centre;
    float inner, outer, start, end;
    float rgba[4];
  };
  void fillPolygon(const AM_Point* points, std::int32_t count, AM_PathShader* shader) override {
    Fill f{std::vector<AM_Point>(points, points + (count > 0 ? count : 0)), {}};
    if (paintColour()) paintColour()->getRGBAf(f.rgba);
    fills.push_back(f);
    AM_MemoryContext::fillPolygon(points, count, shader);
  }
  void fillRing(AM_Point centre, float inner, float outer, float start, float end) override {
    Ring r{centre, inner, outer, start, end, {}};
    if (paintColour()) paintColour()->getRGBAf(r.rgba);
    rings.push_back(r);
    AM_MemoryContext::fillRing(centre, inner, outer, start, end);
  }
  std::int32_t strokePolyline(const AM_Point* points, std::int32_t count, float width,
                              bool closed) override {
    strokes.push_back({std::vector<AM_Point>(points, points + (count > 0 ? count : 0)), {}});
    if (paintColour()) paintColour()->getRGBAf(strokes.back().rgba);
    strokeWidths.push_back(width);
    return AM_MemoryContext::strokePolyline(points, count, width, closed);
  }
  std::vector<Fill> fills;
  std::vector<Ring> rings;
  std::vector<Fill> strokes;
  std::vector<float> strokeWidths;
};

// A control of the host that counts the messages saying a graphic's look changed (54, mask 2048).
class ChangeCounter : public AM_Object {
 public:
  explicit ChangeCounter(AM_ObjectHost& host) {
    setMessageMask(AM_Graphic::kChangedMask);
    setHost(&host);
  }
  ~ChangeCounter() override { setHost(nullptr); }
  void receive(AM_Object*, std::int32_t code, std::int32_t, void*) override {
    if (code == AM_Graphic::kMessageChanged) ++changes;
  }
  int changes = 0;
};

// Draws the frame of every seed 0 .. threads - 1 alone, then on one thread per seed at once
// (each drawing it repeats times), and answers whether every thread drew what it drew alone.
template <class Draw>
bool threadsDrawWhatOneThreadDraws(Draw draw, int threads, int repeats) {
  std::vector<std::vector<std::uint8_t>> alone;
  std::vector<std::vector<std::uint8_t>> together(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) alone.push_back(draw(t));
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([t, repeats, &together, &draw] {
      for (int repeat = 0; repeat < repeats; ++repeat) together[std::size_t(t)] = draw(t);
    });
  for (auto& thread : running) thread.join();
  return together == alone;
}

}  // namespace trx_test
