// Graphics of several editors load the same PNG file on their own threads at once: the PNG lock
// serialises decoding and the cache, so they all end up with one shared pixel map, and giving it
// back on every thread frees it exactly once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AM_PixmapCache.h"
#include "TestPaths.h"

TEST(ParallelPngLoad, ThreadsLoadingOneFileShareOnePixelMap) {
  const std::filesystem::path path =
      std::filesystem::path(trx_test::testPath("PNG_FIXTURES")) / "interlaced.png";
  constexpr int kThreads = 8;
  const std::int32_t entriesBefore = AM_PixmapCache::entryCount();
  for (int round = 0; round < 20; ++round) {
    std::vector<std::unique_ptr<AM_AGG_Graphic>> graphics;
    for (int t = 0; t < kThreads; ++t)
      graphics.push_back(std::make_unique<AM_AGG_Graphic>(nullptr, path, "interlaced.png", 0));
    std::vector<std::thread> threads;
    std::vector<int> painted(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        AM_AGG_Graphic& graphic = *graphics[std::size_t(t)];
        EXPECT_FALSE(graphic.ensureLoaded());
        AM_AGG_Context context(16, 16);
        graphic.paint(&context, {0, 0, 8, 8}, 0.0f);
        painted[std::size_t(t)] = context.buffer()[3];
      });
    for (auto& thread : threads) thread.join();
    const AM_PixelMap* shared = graphics[0]->pixelMap();
    ASSERT_NE(shared, nullptr);
    for (auto& graphic : graphics) EXPECT_EQ(graphic->pixelMap(), shared);
    EXPECT_EQ(AM_PixmapCache::referenceCount(shared), kThreads);
    for (int alpha : painted) EXPECT_EQ(alpha, 255);
    // Released on as many threads as loaded it.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] { graphics[std::size_t(t)]->releasePixmap(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(AM_PixmapCache::entryCount(), entriesBefore);
  }
}
