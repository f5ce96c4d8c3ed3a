// An instance that has played, released every note and fallen idle sounds from its next note's
// first block exactly as a fresh instance does: what an idle voice skips (its audio, the parts
// of the oscillator block nobody reads) leaves nothing behind that a new note would hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ProductFixture.h"

namespace {

using trx_test::ProductFixture;

void set(Trommelux_AudioMan& engine, const char* module, const char* name, float value) {
  const std::int32_t index = engine.getParameterID(module, name);
  ASSERT_GE(index, 0) << module << ":" << name;
  engine.setParameterValue(index, value, false);
}

// The instrument with every voice sounding alike (no per-voice drift), its envelope on the
// voice mixers and the delay switched off (its echoes of earlier notes would be heard), at
// 48 kHz in 64-frame blocks, after a quarter of a second of silence. `before` plays a chord for a
// tenth of a second and waits half a second (the voices end, the instance falls idle); then key
// 69 plays. Answers the left output from the block of that note on, `frames` long.
std::vector<float> noteAfter(bool before, std::int32_t frames) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(48000.f);
  set(engine, "main", "#Delay1", 0.f);
  set(engine, "VCC", "Drft", 0.f);
  set(engine, "VCA1", "VCA", 1.f);
  set(engine, "VCA2", "VCA", 1.f);
  set(engine, "Osc1", "PDVal", 100.f);
  f.render(12288, 64);
  if (before) {
    for (std::int32_t key : {48, 55, 64, 71}) f.note(0x90, key, 100);
    f.render(4800, 64);
    for (std::int32_t key : {48, 55, 64, 71}) f.note(0x80, key, 0);
    f.render(24000, 64);
  }
  const std::size_t from = f.left.size();
  f.note(0x90, 69, 100);
  f.render(frames, 64);
  return std::vector<float>(f.left.begin() + std::ptrdiff_t(from), f.left.end());
}

// (The filter's noise comes from one generator per instance, so a patch through the filter
// differs between the two instances by that noise whatever the render does.)
TEST(IdleInstance, ANoteAfterSilenceSoundsAsInAFreshInstanceFromItsFirstBlock) {
  const std::vector<float> fresh = noteAfter(false, 4096);
  const std::vector<float> again = noteAfter(true, 4096);
  ASSERT_EQ(fresh.size(), again.size());
  float loudest = 0.f;
  std::size_t firstDifference = fresh.size();
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    loudest = std::max(loudest, std::fabs(fresh[i]));
    if (fresh[i] != again[i] && firstDifference == fresh.size()) firstDifference = i;
  }
  EXPECT_GT(loudest, 0.05f);
  EXPECT_GT(std::fabs(fresh[40]), 0.f) << "the note sounds in its first block";
  EXPECT_EQ(firstDifference, fresh.size()) << "from frame " << firstDifference;
}

}  // namespace
