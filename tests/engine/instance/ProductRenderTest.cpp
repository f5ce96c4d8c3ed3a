// The test product with voices, engaged the whole way and rendered through the render entry
// from its first block, as a host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "VoiceProduct.h"

namespace product_render_test_cpp {
namespace {

namespace {

using trx_test::ProductEnvironment;
using trx_test::ProductHost;
using trx_test::VoiceProduct;

// A note at frame 0 of the very first block sounds in that block: the first render overrides
// the output fade that engage's reloadState, or a host state set before it, requested.
TEST(ProductRendering, TheFirstBlockPlaysANoteAtFrameZero) {
  struct Case {
    const char* name;
    bool hostStateFirst;
  };
  for (const Case c :
       {Case{"engage only", false}, Case{"host state before the first block", true}}) {
    ProductEnvironment env;
    VoiceProduct engine;
    ProductHost host(engine, 48000.f);
    if (c.hostStateFirst) {
      const std::string state = trx_test::stateTextWithAttack(25.f);
      engine.setStateInfo(state.data(), std::int32_t(state.size()), 1);
    }
    engine.addMidiEvent(0, 0, 69.f, 100.f, 0);
    host.blocks(8, 64);
    // Heard from the first frame after the latency the product reports.
    const std::int64_t latency = engine.getLatencySamples();
    EXPECT_EQ(trx_test::firstAbove(host.left, 1e-6), latency + 1) << c.name;
    EXPECT_GT(trx_test::peak(host.left, 0, 64), 0.05) << c.name;
    for (std::int32_t b = 0; b < 8; ++b)
      EXPECT_GT(trx_test::rms(host.left, std::size_t(b) * 64, std::size_t(b + 1) * 64), 0.02)
          << c.name << ": block " << b;
    EXPECT_EQ(engine.recorder->log().substr(0, 7), "0:v0+69") << c.name;
  }
}

// A change of the "Output" level glides to the new level frame by frame, without a step at
// block boundaries, and ends at it. The ratio to an instance left at its level shows the gain of
// each frame.
TEST(ProductRendering, AnOutputLevelChangeGlidesFrameByFrame) {
  ProductEnvironment env;
  VoiceProduct steady;
  VoiceProduct changed;
  ProductHost a(steady, 48000.f);
  ProductHost b(changed, 48000.f);
  for (VoiceProduct* engine : {&steady, &changed}) engine->addMidiEvent(0, 0, 69.f, 100.f, 0);
  a.blocks(8, 64);
  b.blocks(8, 64);
  const float level = steady.getParameterValue(steady.indexOf(steady.getRootModule(), 0), false);
  ASSERT_GT(level, 60.f);
  changed.setParameterValue(changed.indexOf(changed.getRootModule(), 0), level - 50.f, false);
  a.blocks(400, 64);
  b.blocks(400, 64);
  const double target = double(level - 50.f) / double(level);
  double previous = 1.0;
  std::size_t firstLower = 0;
  for (std::size_t i = 0; i < a.left.size(); ++i) {
    if (std::fabs(a.left[i]) < 0.01f) continue;
    const double r = double(b.left[i]) / double(a.left[i]);
    if (i < 8 * 64) {
      ASSERT_EQ(r, 1.0) << i;
    }
    ASSERT_LE(r, previous + 1e-6) << i;
    ASSERT_LT(previous - r, 1e-3) << i;
    if (firstLower == 0 && r < 1.0 - 1e-6) firstLower = i;
    previous = r;
  }
  EXPECT_GT(firstLower, 0u);
  EXPECT_LT(firstLower, 10u * 64u);
  EXPECT_NEAR(previous, target, 1e-5);
}

}  // namespace

namespace {

// Renders a phrase in blocks of `frames` and answers, per note-on, how far the phase of the note
// in the output is from that of a note starting at the expected frame, in frames: the sine of a
// voice starts at phase 0 on its first frame, so its upward zero crossings lie whole periods
// after the frame before. Notes are (host frame, key, velocity); each block gets the events of
// its frames.
std::vector<double> timingErrors(std::int32_t outputBusses, std::int32_t frames) {
  struct Note {
    std::int64_t at;
    float key, velocity;
  };
  const Note phrase[] = {{100, 69, 100}, {1000, 69, 0},    {12003, 72, 100},
                         {13001, 72, 0}, {23999, 64, 100}, {25111, 64, 0}};
  ProductEnvironment env;
  VoiceProduct engine;
  engine.getProcessDescription().outputBusses = outputBusses;
  ProductHost host(engine, 48000.f);
  engine.setPreferenceValue(1, 1);  // every path renders behind the 16 frames of latency
  engine.reset();
  constexpr std::int64_t kLength = 26000;
  while (host.rendered() < kLength) {
    const std::int64_t from = host.rendered();
    for (const Note& n : phrase)
      if (n.at >= from && n.at < from + frames)
        engine.addMidiEvent(0, 0, n.key, n.velocity, std::int32_t(n.at - from));
    host.block(frames);
  }
  std::vector<double> errors;
  for (const Note& n : phrase) {
    if (n.velocity <= 0.f) continue;
    // Each note starts with the 16-frame unit its event falls into, 16 frames late.
    const double start = double(16 * (n.at / 16) + 16);
    const double period = 48000.0 / (440.0 * std::exp2((n.key - 69.0) / 12.0));
    double crossing = -1.0;
    for (std::size_t i = std::size_t(start + 3 * period); i + 1 < host.left.size(); ++i) {
      if (host.left[i] < 0.f && host.left[i + 1] >= 0.f) {
        crossing = double(i) + double(-host.left[i]) / double(host.left[i + 1] - host.left[i]);
        break;
      }
    }
    const double cycles = (crossing - (start - 1.0)) / period;
    errors.push_back((cycles - std::round(cycles)) * period);
  }
  return errors;
}

}  // namespace

// A note's timing does not depend on how the host cuts its blocks: each note-on sounds from the
// 16-frame unit of its event on, 16 frames (the reported latency) late, with one output bus or
// two.
TEST(ProductRendering, NoteTimingIsTheSameAtEveryBlockSize) {
  // The test voice's pitch is a float: its phase drifts by a fraction of a frame over the
  // periods measured; a note starting a frame off is off by the whole frame.
  const std::vector<double> reference = timingErrors(1, 64);
  ASSERT_EQ(reference.size(), 3u);
  for (const std::int32_t busses : {1, 2}) {
    for (const std::int32_t frames : {1, 7, 64, 4096}) {
      const std::vector<double> errors = timingErrors(busses, frames);
      ASSERT_EQ(errors.size(), 3u);
      for (std::size_t n = 0; n < errors.size(); ++n) {
        EXPECT_NEAR(errors[n], 0.0, 0.5)
            << "note " << n << ", " << busses << " output busses, blocks of " << frames;
        EXPECT_NEAR(errors[n], reference[n], 0.01)
            << "note " << n << ", " << busses << " output busses, blocks of " << frames;
      }
    }
  }
}

}  // namespace
}  // namespace product_render_test_cpp
