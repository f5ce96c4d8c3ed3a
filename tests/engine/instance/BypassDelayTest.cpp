// The wrapper's bypass path: the input reaches the output through the sample delays, late by the
// base latency, and the delays keep being fed while not bypassed so that a switch is seamless.
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "TestEngine.h"

namespace bypass_delay_test_cpp {
namespace {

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

// Denormal or non-finite host input leaves a bypass as silence, through the sample delays and
// through the plain pass of the render entry: a host's output must never carry them.
TEST(BypassDelay, DenormalAndNonFiniteInputLeavesAsSilence) {
  const float bad[] = {
      std::numeric_limits<float>::denorm_min(), -1e-39f, std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (const bool delayed : {true, false}) {
    auto engine = std::make_unique<trx_test::TestEngine>();
    engine->engage();
    if (delayed) {
      ASSERT_TRUE(engine->allocateSampleDelays(64));
    }
    engine->setBypass(true);
    AM_ProcessInfo* info = engine->info();
    std::vector<float> in(64), outL, outR;
    for (std::size_t i = 0; i < in.size(); ++i)
      in[i] = i % 2 ? bad[(i / 2) % std::size(bad)] : 0.25f;
    std::vector<float> heard;
    for (int block = 0; block < 3; ++block) {
      outL.assign(in.size(), -7.f);
      outR.assign(in.size(), -7.f);
      info->blockFrames = std::int32_t(in.size());
      info->inputs[0] = info->inputs[1] = in.data();
      info->outputs[0] = outL.data();
      info->outputs[1] = outR.data();
      if (delayed)
        engine->processBypassDelayed();
      else
        engine->process();
      heard.insert(heard.end(), outL.begin(), outL.end());
      heard.insert(heard.end(), outR.begin(), outR.end());
    }
    info->inputs[0] = info->inputs[1] = nullptr;
    info->outputs[0] = info->outputs[1] = nullptr;
    std::size_t passed = 0;
    for (float s : heard) {
      ASSERT_TRUE(s == 0.f || s == 0.25f) << s << (delayed ? " (delayed)" : " (plain)");
      passed += s == 0.25f;
    }
    EXPECT_GT(passed, heard.size() / 3) << (delayed ? "delayed" : "plain");  // the good half passes
  }
}

}  // namespace

}  // namespace
}  // namespace bypass_delay_test_cpp
