#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "AM_MemoryContext.h"
#include "AM_PaintedPixels.h"

namespace painted_pixels_test_cpp {
namespace {

// A destination of every byte value, so that the over formula shows in each pixel.
void fillPattern(AM_MemoryContext& c) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const std::uint32_t word = std::uint32_t(x * 11 + y * 5) * 2654435761u;
      std::memcpy(c.buffer() + (std::size_t(y) * c.stride() + x) * 4, &word, 4);
    }
}

std::vector<std::uint8_t> bytesOf(const AM_MemoryContext& c) {
  return {c.buffer(), c.buffer() + std::size_t(c.stride()) * std::size_t(c.height()) * 4};
}

TEST(PaintedPixels, ReplayEqualsDrawingAgain) {
  // Thin bars (columns of one word, broken where the bars end), a translucent disc (runs of
  // changing words) and a bar along the last rows, apart (a pixel painted twice may round
  // differently), at scale 1 and 2 with an origin.
  const auto draw = [](AM_Context& c) {
    c.setPaintRGBA(0.5f, 0.6f, 0.7f, 0.75f);
    for (int k = 0; k < 7; ++k) {
      const float x = 3.3f + 7.1f * k, top = k % 3 ? 10.0f : 2.5f;
      const AM_Point bar[] = {
          {x - 0.25f, 70.0f}, {x - 0.25f, top}, {x + 0.25f, top}, {x + 0.25f, 70.0f}};
      c.fillPolygon(bar, 4);
    }
    c.setPaintRGBA(0.9f, 0.2f, 0.1f, 0.4f);
    c.fillCircle({76.5f, 40.25f}, 12.3f);
    c.setPaintRGBA(1, 1, 1, 1);
    c.fillRect({0, 78.5f, 100, 1.5f});
  };
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const int w = int(100 * scale), h = int(80 * scale);
    AM_MemoryContext drawn(w, h), replayed(w, h);
    for (AM_MemoryContext* c : {&drawn, &replayed}) {
      fillPattern(*c);
      c->setScale(scale);
      c->setOrigin(0.75f, -1.5f);
      c->setClip({0, 0, 100, 80});
    }
    draw(drawn);
    AM_PaintedPixels kept;
    const std::vector<float> key{1.0f};
    kept.record(replayed, key, draw);
    ASSERT_TRUE(kept.matches(replayed, key));
    EXPECT_GT(kept.pixelCount(), std::size_t(1000 * scale));
    kept.paintOver(replayed);
    EXPECT_TRUE(bytesOf(drawn) == bytesOf(replayed));
    // Kept for another geometry it paints nothing.
    AM_MemoryContext other(w + 1, h);
    fillPattern(other);
    const std::vector<std::uint8_t> before = bytesOf(other);
    EXPECT_FALSE(kept.matches(other, key));
    kept.paintOver(other);
    EXPECT_TRUE(bytesOf(other) == before);
  }
}

}  // namespace
}  // namespace painted_pixels_test_cpp
