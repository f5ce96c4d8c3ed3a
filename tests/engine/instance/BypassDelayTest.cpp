// The wrapper's bypass path: the input reaches the output through the sample delays, late by the
// base latency, and the delays keep being fed while not bypassed so that a switch is seamless.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestEngine.h"

namespace {

struct BypassCase {
  std::int32_t fedFrames;    // rendered normally before the switch
  std::int32_t blockFrames;  // bypassed blocks
};

TEST(BypassDelay, TheOutputIsTheInputSixteenFramesLateAcrossTheSwitch) {
  const BypassCase cases[] = {{32, 32}, {64, 10}, {16, 7}, {0, 64}};
  for (const BypassCase& c : cases) {
    auto engine = std::make_unique<trx_test::TestEngine>();
    engine->engage();
    ASSERT_TRUE(engine->allocateSampleDelays(64));
    AM_ProcessInfo* info = engine->info();
    // A ramp 1, 2, 3 ... on the left, its negative on the right.
    auto sample = [](std::int32_t n) { return float(n + 1); };
    std::int32_t position = 0;
    auto blockOf = [&](std::int32_t frames, std::vector<float>& l, std::vector<float>& r) {
      l.resize(std::size_t(frames));
      r.resize(std::size_t(frames));
      for (std::int32_t i = 0; i < frames; ++i) {
        l[std::size_t(i)] = sample(position + i);
        r[std::size_t(i)] = -sample(position + i);
      }
      info->blockFrames = frames;
      info->inputs[0] = l.data();
      info->inputs[1] = r.data();
    };
    std::vector<float> inL, inR;
    for (std::int32_t fed = 0; fed < c.fedFrames; fed += 16) {
      blockOf(16, inL, inR);
      engine->feedSampleDelays();
      position += 16;
    }
    for (std::int32_t round = 0; round < 5; ++round) {
      blockOf(c.blockFrames, inL, inR);
      std::vector<float> outL(inL.size(), -7.f), outR(inR.size(), -7.f);
      info->outputs[0] = outL.data();
      info->outputs[1] = outR.data();
      engine->processBypassDelayed();
      for (std::int32_t i = 0; i < c.blockFrames; ++i) {
        const std::int32_t source = position + i - 16;
        const float expected = source < 0 ? 0.f : sample(source);
        ASSERT_EQ(outL[std::size_t(i)], expected) << c.fedFrames << "/" << c.blockFrames;
        ASSERT_EQ(outR[std::size_t(i)], -expected) << c.fedFrames << "/" << c.blockFrames;
      }
      position += c.blockFrames;
    }
    info->inputs[0] = info->inputs[1] = nullptr;
    info->outputs[0] = info->outputs[1] = nullptr;
  }
}

}  // namespace
