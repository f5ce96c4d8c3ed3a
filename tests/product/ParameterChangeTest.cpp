// Modules keep what they derived from their parameter records while the render record counts no
// parameter change (AM_ProcessInfo::parameterChanges). A change between two 16-frame calls must be
// heard from the next call on exactly as when every call derives everything afresh: each case
// renders a chord in 16-frame blocks, changes something between two blocks, and compares the
// output with a render whose count moves after every block (so nothing is kept) and with a
// render without the change (so the case shows something).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AM_ProcessInfo.h"
#include "ProductFixture.h"

namespace parameter_change_test_cpp {
namespace {

using trx_test::ProductFixture;

constexpr std::int32_t kBlock = 16;
constexpr std::int64_t kBeforeChange = 2400;  // frames, 150 blocks
constexpr std::int64_t kAfterChange = 2400;

struct Case {
  const char* name;
  std::function<void(ProductFixture&)> change;  // between two blocks, on the render thread
  // Before the chord: what routes the changed module to the output.
  std::function<void(ProductFixture&)> route = {};
  // Before the engine starts (the preset a preset load reads).
  std::function<void(ProductFixture&)> prepare = {};
};

// The LFO moves the first mixer's pan (row 15, "LFO1 Tri").
void panByLfo(ProductFixture& f);

void set(ProductFixture& f, const char* module, const char* parameter, float value) {
  Trommelux_AudioMan& engine = *f.engine;
  const std::int32_t index = engine.getParameterID(module, parameter);
  ASSERT_GE(index, 0) << module << " " << parameter;
  engine.setParameterValue(index, value, false);
}

enum class Run { kKept, kAfresh, kUnchanged };

// The case's chord in 16-frame blocks with its change between two of them (kUnchanged: without
// it); kAfresh counts a parameter change after every block.
std::vector<float> play(const Case& c, Run run) {
  const bool afresh = run == Run::kAfresh;
  ProductFixture f;
  if (c.prepare) c.prepare(f);
  Trommelux_AudioMan& engine = f.start(48000.f);
  set(f, "main", "CcOp", 100.f);
  if (c.route) c.route(f);
  f.render(kBlock, kBlock);
  for (const std::int32_t key : {48, 55, 60, 64}) f.note(0x90, key, 100);
  AM_ProcessInfo* info = engine.getProcessInfo();
  auto renderBlocks = [&](std::int64_t frames) {
    trx_test::renderHostBlocks(engine, frames, kBlock, f.left, f.right, [&] {
      if (afresh) info->noteParameterChange();
    });
  };
  renderBlocks(kBeforeChange);
  if (run != Run::kUnchanged) c.change(f);
  renderBlocks(kAfterChange);
  return f.left;
}

void panByLfo(ProductFixture& f) {
  set(f, "VCA1", "PanSrc", 15.f);
  set(f, "VCA1", "PanDpt", 80.f);
}

// A preset of the instrument's own state with many values changed, as a preset load sets them
// all at once between two blocks.
void writePreset(ProductFixture& f) {
  std::string text;
  {
    Trommelux_AudioMan& writer = f.start(48000.f);
    set(f, "main", "CcOp", 100.f);
    set(f, "Osc1", "Tune", 5.f);
    set(f, "Osc1", "PDWv1", 2.f);
    set(f, "ENV1", "Atk", 40.f);
    set(f, "ENV1", "Sus", 60.f);
    set(f, "LFO1", "Rate", 4.f);
    set(f, "MMap1", "Mode", 1.f);
    std::int32_t length = 0;
    const AM_StateText state = writer.getStateInfo(length, 0, nullptr);
    ASSERT_TRUE(state);
    text.assign(state->data(), ::strnlen(state->data(), std::size_t(length)));
    f.engine.reset();
  }
  std::ofstream(f.folder.home() / "changed.qvp", std::ios::binary) << text;
}

TEST(ParameterChanges, AChangeBetweenTwoShortCallsIsHeardInTheNextAsWhenNothingIsKept) {
  const Case cases[] = {
      {"a word of the oscillator block's record", [](auto& f) { set(f, "Osc1", "Tune", 7.f); }},
      {"a ramped value of the oscillator block", [](auto& f) { set(f, "Osc1", "Vol", 10.f); }},
      {"the oscillator lanes' shape", [](auto& f) { set(f, "Osc1", "PDWv1", 3.f); }},
      {"a selector of the oscillator block", [](auto& f) { set(f, "PhsIV", "OutSrc1", 9.f); }},
      {"an envelope's sustain", [](auto& f) { set(f, "ENV1", "Sus", 20.f); }},
      {"an envelope's decay", [](auto& f) { set(f, "ENV1", "Dec", 5.f); }},
      {"the LFO's rate", [](auto& f) { set(f, "LFO1", "Rate", 6.f); }, panByLfo},
      {"the LFO's symmetry", [](auto& f) { set(f, "LFO1", "Sym", 10.f); }, panByLfo},
      {"several modules at once",
       [](auto& f) {
         set(f, "Osc1", "Fine", 20.f);
         set(f, "ENV1", "Rel", 10.f);
         set(f, "LFO1", "Rate", 1.f);
       },
       panByLfo},
      {"a preset load",
       [](auto& f) { EXPECT_TRUE(f.engine->loadPreset(f.folder.home() / "changed.qvp")); },
       {},
       writePreset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> unchanged = play(c, Run::kUnchanged);
    const std::vector<float> kept = play(c, Run::kKept);
    const std::vector<float> afresh = play(c, Run::kAfresh);
    ASSERT_EQ(kept.size(), afresh.size());
    ASSERT_EQ(kept.size(), unchanged.size());
    const std::size_t changeAt = std::size_t(kBlock + kBeforeChange);
    ASSERT_EQ(std::memcmp(unchanged.data(), afresh.data(), changeAt * sizeof(float)), 0);
    ASSERT_NE(std::memcmp(unchanged.data() + changeAt, afresh.data() + changeAt,
                          (afresh.size() - changeAt) * sizeof(float)),
              0)
        << "the change is not heard: the case shows nothing";
    EXPECT_EQ(std::memcmp(kept.data(), afresh.data(), kept.size() * sizeof(float)), 0);
  }
}

}  // namespace
}  // namespace parameter_change_test_cpp
