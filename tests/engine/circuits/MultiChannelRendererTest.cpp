/*
 * Checks how the renderer cuts host blocks of arbitrary length into engine chunks and hands the
 * result back 16 frames late. Chunks are multiples of 16 frames, at most 64. Input frames that
 * don't fill a unit of 16 are carried to the next block, and rendered frames not yet delivered are
 * held back; the two latency counters track both and add up to 16. The fixtures engage the engine,
 * reset the renderer and prepare the root entry before the first render, while the recording host
 * ticks the engine for each chunk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "AM_MultiChannelRenderer.h"
#include "CircuitTestSupport.h"

namespace multi_channel_renderer_test_cpp {
namespace {

using trx_test::CircuitEngine;
using trx_test::ProbeModule;

namespace {

// The engine side of a render: ticks the root before every chunk and records what it is asked.
class RenderHost : public AM_RendererHost {
 public:
  explicit RenderHost(CircuitEngine& engine) : mEngine(engine) {}
  // Ticks once per chunk, not once per block: a first block of 100 frames gives chunks of 64 and
  // 32 and so two ticks.
  void beginChunk(std::int32_t frames) override {
    chunks.push_back(frames);
    mEngine.tick();
  }
  void dispatchMidiEvents(std::int32_t from, std::int32_t to) override {
    ranges.push_back({from, to});
  }
  void endChunk(std::int32_t frames) override { songFrames += frames; }

  std::vector<std::int32_t> chunks;
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  std::int64_t songFrames = 0;

 private:
  CircuitEngine& mEngine;
};

// Writes 1 into both its channels at one engine frame, 0 elsewhere.
class ImpulseModule : public ProbeModule {
 public:
  ImpulseModule(AM_AudioMan* engine) : ProbeModule(engine, "IMP: Impulse", 0, 2) {}
  void process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
               AM_ProcessInfo* info) override {
    // Offset and count arrive in units of 16 frames, and each channel owns 64 floats in the shared
    // buffer. An offset of 2 therefore starts at sample 32 of the channel.
    const std::int32_t start = 16 * *offset;
    for (std::int32_t c = 0; c < 2; ++c) {
      float* out = info->channelBuffers + (entry->outputChannel + c) * 64 + start;
      // The impulse is found by absolute engine frame, so it appears once however the frames are
      // split into chunks. The other frames are written as 0 to clear what the buffer held.
      for (std::int32_t k = 0; k < 16 * *count; ++k)
        out[k] = info->framePosition + start + k == at ? 1.f : 0.f;
    }
  }
  std::int64_t at = 0;
};

struct RenderFixture {
  explicit RenderFixture(bool withReset = true) : host(engine) {
    impulse = engine.add(new ImpulseModule(&engine));
    engine.engage(48000.f);
    // Skipping the reset leaves the counters at (0, 0), the state one test needs.
    if (withReset) renderer.reset(false);
    renderer.prepareRootEntry(engine.main(), engine.info());
  }
  // Renders one block of n frames into left and right from position pos.
  std::int32_t block(std::vector<float>& left, std::vector<float>& right, std::size_t pos,
                     std::int32_t n) {
    AM_ProcessInfo* info = engine.info();
    // The block's length and output pointers travel in the process info, so they are set anew for
    // each call. Both vectors must hold at least pos + n frames.
    info->blockFrames = n;
    info->outputs[0] = left.data() + pos;
    info->outputs[1] = right.data() + pos;
    return renderer.render(host, info);
  }

  CircuitEngine engine{2};
  ImpulseModule* impulse = nullptr;
  AM_MultiChannelRenderer renderer;
  RenderHost host;
};

// A DC source of 1 on its engine channels (outputs of them), rendered in blocks of 64 frames into
// left and right.
struct DcRender {
  explicit DcRender(std::int32_t outputs) : host(engine) {
    source = engine.add(new ProbeModule(&engine, "DC: Dc", 0, outputs));
    source->setSignal(1.f);
  }
  // Engages the engine, resets the renderer with the output channel map (output, engine
  // channel), prepares the root and points the block's outputs at left and right.
  void start(const std::vector<std::pair<std::int32_t, std::int32_t>>& outputMap = {}) {
    engine.engage(48000.f);
    renderer.reset(false);
    for (const auto& [output, channel] : outputMap) renderer.setOutputChannel(output, channel);
    renderer.prepareRootEntry(engine.main(), engine.info());
    info = engine.info();
    info->blockFrames = 64;
    // These pointers lead into the fixture's own vectors, so left and right must not be resized
    // after start.
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
  }

  CircuitEngine engine{2};
  ProbeModule* source = nullptr;
  AM_MultiChannelRenderer renderer;
  RenderHost host;
  std::vector<float> left = std::vector<float>(64);
  std::vector<float> right = std::vector<float>(64);
  AM_ProcessInfo* info = nullptr;
};

// Fills output buffers before a render. NaN compares unequal to everything, itself included, so a
// frame the renderer forgot to write fails the check.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(MultiChannelRenderer, AnImpulseComesOutSixteenFramesLateForEveryBlockSize) {
  RenderFixture f;
  for (std::int32_t size = 1; size <= 512; ++size) {
    f.renderer.reset(false);
    // The impulse is placed by engine frame, so the position has to return to 0 for each block
    // size.
    f.engine.info()->framePosition = 0;
    const std::int64_t at = 40 + size % 23;
    f.impulse->at = at;
    // Rounds at + 17 up to whole blocks, so that frame at + 16 is included. For size 100, at is
    // 48, and the 65 frames needed become 100.
    const std::size_t total = std::size_t((at + 17 + size - 1) / size * size);
    std::vector<float> left(total, kNaN);
    std::vector<float> right(total, kNaN);
    for (std::size_t pos = 0; pos < total; pos += std::size_t(size))
      f.block(left, right, pos, size);
    for (std::size_t t = 0; t < total; ++t) {
      const float expected = std::int64_t(t) == at + 16 ? 1.f : 0.f;
      ASSERT_EQ(left[t], expected) << "block size " << size << " frame " << t;
      ASSERT_EQ(right[t], expected) << "block size " << size << " frame " << t;
    }
  }
}

TEST(MultiChannelRenderer, HundredFrameBlocksMoveTheLatencyCounters) {
  RenderFixture f;
  // Pairs of frames carried in and frames held back. Block 1 renders 96 of its 100 frames and
  // carries 4; block 4 has 12 + 100 = 112 frames, renders them all as 64 + 48 and is back at (0,
  // 16).
  const std::pair<std::int32_t, std::int32_t> counters[] = {{4, 12}, {8, 8}, {12, 4}, {0, 16}};
  const std::vector<std::int32_t> chunks[] = {{64, 32}, {64, 32}, {64, 32}, {64, 48}};
  std::int32_t renderedTotal = 0;
  for (std::int32_t b = 0; b < 4; ++b) {
    std::vector<float> left(100, kNaN);
    std::vector<float> right(100, kNaN);
    f.host.chunks.clear();
    renderedTotal += f.block(left, right, 0, 100);
    EXPECT_EQ(f.renderer.inLatencyCounter(), counters[b].first) << b;
    EXPECT_EQ(f.renderer.outLatencyCounter(), counters[b].second) << b;
    EXPECT_EQ(f.host.chunks, chunks[b]) << b;
    for (std::int32_t t = 0; t < 100; ++t) {
      ASSERT_TRUE(std::isfinite(left[t])) << b << " " << t;
      ASSERT_TRUE(std::isfinite(right[t])) << b << " " << t;
    }
  }
  EXPECT_EQ(renderedTotal, 400);
  EXPECT_EQ(f.engine.info()->framePosition, 400);
  EXPECT_EQ(f.host.songFrames, 400);
  // MIDI of a block is dispatched per chunk, by frames from the block's start.
  using Range = std::pair<std::int32_t, std::int32_t>;
  const std::vector<Range> firstRanges = {{0, 64}, {64, 96}};
  ASSERT_GE(f.host.ranges.size(), 2u);
  const std::vector<Range> seen(f.host.ranges.begin(), f.host.ranges.begin() + 2);
  EXPECT_EQ(seen, firstRanges);
}

TEST(MultiChannelRenderer, ShortBlocksAreCarriedIntoTheNext) {
  RenderFixture f;
  f.impulse->at = 0;
  std::vector<float> left(16, kNaN);
  std::vector<float> right(16, kNaN);
  // The return value is the number of frames rendered, not delivered. Eight frames don't fill a
  // unit of 16, so no chunk runs and the output comes from the 16 held silent frames.
  EXPECT_EQ(f.block(left, right, 0, 8), 0);
  EXPECT_TRUE(f.host.chunks.empty());
  EXPECT_EQ(f.renderer.inLatencyCounter(), 8);
  EXPECT_EQ(f.renderer.outLatencyCounter(), 8);
  for (std::int32_t t = 0; t < 8; ++t) EXPECT_EQ(left[t], 0.f);
  // The 8 carried frames and the 8 new ones make one chunk of 16, while the last 8 silent frames
  // go out.
  EXPECT_EQ(f.block(left, right, 8, 8), 16);
  EXPECT_EQ(f.host.chunks, std::vector<std::int32_t>{16});
  EXPECT_EQ(f.renderer.inLatencyCounter(), 0);
  EXPECT_EQ(f.renderer.outLatencyCounter(), 16);
  for (std::int32_t t = 8; t < 16; ++t) EXPECT_EQ(left[t], 0.f);
  // The impulse rendered at engine frame 0 waits for the next block.
  std::vector<float> next(16, kNaN);
  std::vector<float> nextRight(16, kNaN);
  f.block(next, nextRight, 0, 16);
  EXPECT_EQ(next[0], 1.f);
}

TEST(MultiChannelRenderer, CountersThatDoNotAddUpAreResetBeforeRendering) {
  RenderFixture f(false);  // never reset: the counters start at (0, 0)
  EXPECT_EQ(f.renderer.outLatencyCounter(), 0);
  f.impulse->at = 0;
  std::vector<float> left(64, kNaN);
  std::vector<float> right(64, kNaN);
  // The other tests get the two channels of bus 0 from reset(false); without that call they are
  // set by hand.
  f.renderer.setBusChannelCount(0, 2);
  // Counters of (0, 0) don't add up to 16, so render restores (0, 16) first. The impulse at engine
  // frame 0 then comes out at frame 16, as after an explicit reset.
  EXPECT_EQ(f.block(left, right, 0, 64), 64);
  EXPECT_EQ(f.host.chunks, std::vector<std::int32_t>{64});
  EXPECT_EQ(f.renderer.inLatencyCounter(), 0);
  EXPECT_EQ(f.renderer.outLatencyCounter(), 16);
  for (std::int32_t t = 0; t < 64; ++t) EXPECT_EQ(left[t], t == 16 ? 1.f : 0.f) << t;
}

TEST(MultiChannelRenderer, OutputLevelRampsAcrossTheBlock) {
  DcRender f(2);
  f.start();
  f.renderer.render(f.host, f.info);
  EXPECT_EQ(f.renderer.outputFactor(), 1.f);
  EXPECT_EQ(f.left[15], 0.f);
  // The first block after a reset takes the level at once: the first frame after the latency is
  // already exactly 1, with no ramp.
  EXPECT_EQ(f.left[16], 1.f);

  f.engine.paraMan()->setParam(f.engine.indexOf(f.engine.main(), 0), 50.f, 48000.f, true);
  f.renderer.render(f.host, f.info);
  // The factor falls linearly from 1 to 0.5: about 0.992 at frame 0, 0.75 at frame 31 and 0.5 at
  // frame 63. The next block starts from there and stays level.
  for (std::int32_t k = 0; k < 64; ++k) {
    ASSERT_NEAR(f.left[k], 1.f - 0.5f * float(k + 1) / 64.f, 1e-6) << k;
    ASSERT_EQ(f.right[k], f.left[k]);
  }
  EXPECT_FLOAT_EQ(f.left[63], 0.5f);
  f.renderer.render(f.host, f.info);
  EXPECT_FLOAT_EQ(f.left[0], 0.5f);

  // One buffer for both host channels is written and scaled once.
  std::vector<float> shared(64);
  f.info->outputs[0] = shared.data();
  f.info->outputs[1] = shared.data();
  // Scaling the shared buffer once per channel would give 0.25 instead of 0.5.
  f.renderer.render(f.host, f.info);
  for (float v : shared) ASSERT_FLOAT_EQ(v, 0.5f);
}

TEST(MultiChannelRenderer, OutputChannelMapChoosesTheEngineChannel) {
  DcRender f(1);
  f.source->setChannels(1, 1);
  f.start({{0, 1}, {1, 0}});
  f.renderer.render(f.host, f.info);
  // The first block opens with 16 silent frames, so frame 0 carries the signal only from the
  // second render on.
  f.renderer.render(f.host, f.info);
  EXPECT_EQ(f.left[0], 1.f);
  EXPECT_EQ(f.right[0], 0.f);

  // Only the busses' channels are rendered.
  f.renderer.reset(false);
  // The source still plays on engine channel 1, so a left output of 1 below also shows that the
  // channel map survives a reset.
  f.renderer.setBusChannelCount(0, 1);
  // The marker 7 stays in the right buffer when its channel is not part of a bus; rendering it
  // would leave 0 there.
  std::fill(f.right.begin(), f.right.end(), 7.f);
  f.renderer.render(f.host, f.info);
  f.renderer.render(f.host, f.info);
  EXPECT_EQ(f.left[0], 1.f);
  EXPECT_EQ(f.right[0], 7.f);

  // The engine's reset: bus 0 has 1 channel in a mono instance, 2 otherwise; the other busses
  // 1 in mono, else none.
  f.renderer.reset(true);
  EXPECT_EQ(f.renderer.busChannelCount(0), 1);
  EXPECT_EQ(f.renderer.busChannelCount(5), 1);
  f.renderer.reset(false);
  EXPECT_EQ(f.renderer.busChannelCount(0), 2);
  EXPECT_EQ(f.renderer.busChannelCount(5), 0);
  // The negative factor stands for no level yet, which is why the first block after a reset
  // doesn't ramp.
  EXPECT_EQ(f.renderer.outputFactor(), -1.f);
}

}  // namespace
}  // namespace multi_channel_renderer_test_cpp
