// The instrument rendered through the host entry in blocks of every size: what a host's way of
// cutting the stream into blocks must not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ProductFixture.h"

namespace product_block_test_cpp {
namespace {

namespace {

using trx_test::ProductFixture;

// Plays a key, sets the output level to `percent` after 0.1 s, and renders 0.4 s more, all in
// blocks of `block` frames; answers the left output.
std::vector<float> levelChange(std::int32_t block, float percent) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(48000.f);
  f.note(0x90, 60, 100);
  f.render(4800, block);
  const std::int32_t level = engine.getParameterID("main", "CcOp");
  EXPECT_GE(level, 0);
  engine.setParameterValue(level, percent, false);
  f.render(19200, block);
  return f.left;
}

// Short blocks render up to 16 frames ahead of the host; the level ramp of such a block once
// overshot its target and, block after block, grew until the output was no number.
TEST(ProductBlocks, OutputLevelSettlesOnItsTargetAtEveryBlockSize) {
  for (const std::int32_t block : {1, 3, 7, 100, 256}) {
    const std::vector<float> full = levelChange(block, 100.f);
    const std::vector<float> half = levelChange(block, 50.f);
    ASSERT_EQ(full.size(), half.size()) << block;
    EXPECT_TRUE(std::all_of(half.begin(), half.end(), [](float s) { return std::isfinite(s); }))
        << "block " << block;
    // Once the ramp is over, the output is the same sound at half the level.
    double worst = 0.0, loudest = 0.0;
    for (std::size_t k = full.size() - 4800; k < full.size(); ++k) {
      worst = std::max(worst, std::fabs(double(half[k]) - 0.5 * double(full[k])));
      loudest = std::max(loudest, std::fabs(double(full[k])));
    }
    EXPECT_GT(loudest, 0.01) << "block " << block;
    EXPECT_LT(worst, 1e-5) << "block " << block;
  }
}

// Notes at frames inside blocks, rendered in blocks of one size or a mix of sizes that are all
// whole 64-frame chunks: the chunks fall on the same frames, so the audio is the same to the bit.
// (Blocks that cut a chunk give shorter chunks, whose per-chunk control values differ.)
TEST(ProductBlocks, BlocksOfWholeChunksGiveTheSameAudio) {
  auto render = [](const std::vector<std::int32_t>& sizes) {
    ProductFixture f;
    Trommelux_AudioMan& engine = f.start(48000.f);
    const std::int32_t events[][3] = {{0, 0x90, 57}, {1500, 0x90, 64}, {5000, 0x80, 57}};
    std::int32_t at = 0;
    for (std::size_t k = 0; at < 8192; ++k) {
      const std::int32_t n = sizes[k % sizes.size()];
      for (const auto& e : events)
        if (e[0] >= at && e[0] < at + n)
          f.note(std::uint8_t(e[1]), e[2], e[1] == 0x90 ? 100 : 0, e[0] - at);
      trx_test::renderHostBlock(engine, n, f.left, f.right);
      at += n;
    }
    f.left.resize(8192);
    return f.left;
  };
  const std::vector<float> reference = render({1024});
  float loudest = 0.f;
  for (float s : reference) loudest = std::max(loudest, std::fabs(s));
  ASSERT_GT(loudest, 0.01f);
  for (const auto& sizes :
       std::vector<std::vector<std::int32_t>>{{64}, {128, 64, 512, 192}, {960, 64}})
    EXPECT_EQ(render(sizes), reference) << "first size " << sizes.front();
}

}  // namespace

}  // namespace
}  // namespace product_block_test_cpp
