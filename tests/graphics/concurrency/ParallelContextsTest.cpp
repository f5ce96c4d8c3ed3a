// Contexts filling on several threads at once: each has its own rasteriser tables, so the
// results equal those drawn alone.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "../GraphicsTestSupport.h"
#include "AM_MemoryContext.h"

namespace parallel_contexts_test_cpp {
namespace {

namespace {

// Many polygons of many edges, strokes and circles: a frame's worth of filling.
std::vector<std::uint8_t> drawFrame(int seed) {
  AM_MemoryContext context(300, 200);
  for (int i = 0; i < 40; ++i) {
    std::vector<AM_Point> star;
    const int corners = 150 + (i * 7 + seed) % 50;  // past 100 edges: some go by columns
    for (int k = 0; k < corners; ++k) {
      const float a = 6.2831853f * float(k) / float(corners);
      const float r = (k % 2 ? 30.0f : 12.0f) + float((i + seed) % 5);
      star.push_back({150.0f + (i % 8) * 20.0f - 70.0f + r * std::cos(a) * 0.3f,
                      100.0f + r * std::sin(a) * 2.5f});
    }
    context.setPaintRGBA(float(i % 3) / 2.0f, float(i % 5) / 4.0f, 0.5f, 0.6f);
    context.fillPolygon(star.data(), std::int32_t(star.size()));
    context.strokePolyline(star.data(), std::int32_t(star.size()), 1.5f, true);
    context.fillCircle({float(i * 7 % 300), float(i * 13 % 200)}, 9.0f);
  }
  return std::vector<std::uint8_t>(context.buffer(), context.buffer() + 300 * 200 * 4);
}

}  // namespace

TEST(ParallelContexts, ThreadsDrawWhatOneThreadDraws) {
  EXPECT_TRUE(trx_test::threadsDrawWhatOneThreadDraws(drawFrame, 4, 3));
}

}  // namespace
}  // namespace parallel_contexts_test_cpp
