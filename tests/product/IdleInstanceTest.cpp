// An instance that has played, released every note and fallen idle sounds from its next note's
// first block exactly as a fresh instance does: what an idle voice skips (its audio, the parts
// of the oscillator block nobody reads) leaves nothing behind that a new note would hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AM_Oscilloscope.h"
#include "HostBlocks.h"
#include "ProductFixture.h"
#include "Selk_Delay.h"
#include "Vendrak_Osc.h"

namespace idle_instance_test_cpp {
namespace {

namespace {

using trx_test::ProductFixture;

void set(Trommelux_AudioMan& engine, const char* module, const char* name, float value) {
  const std::int32_t index = engine.getParameterID(module, name);
  ASSERT_GE(index, 0) << module << ":" << name;
  engine.setParameterValue(index, value, false);
}

// The instrument with every voice sounding alike (no per-voice drift) and its envelope on the
// voice mixers, at 48 kHz in 64-frame blocks, after a quarter of a second of silence. With
// `chord`, a chord plays for a tenth of a second and the instance then waits `wait` frames
// (its voices end; with the delay on, its echoes fall silent and the delay rests); then key 69
// plays. Answers the left and right output from the chord's release on.
struct Output {
  std::vector<float> left, right;
  std::size_t noteAt = 0;  // where key 69 starts
};

Output noteAfter(bool delay, bool chord, std::int64_t wait, std::int32_t frames) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(48000.f);
  set(engine, "main", "#Delay1", delay ? 1.f : 0.f);
  set(engine, "Delay1", "Wow", 0.f);  // its swing runs on with time, idle or not
  set(engine, "VCC", "Drft", 0.f);
  set(engine, "VCA1", "VCA", 1.f);
  set(engine, "VCA2", "VCA", 1.f);
  set(engine, "Osc1", "PDVal", 100.f);
  f.render(12288, 64);
  if (chord) {
    for (std::int32_t key : {48, 55, 64, 71}) f.note(0x90, key, 100);
    f.render(4800, 64);
    for (std::int32_t key : {48, 55, 64, 71}) f.note(0x80, key, 0);
  }
  const std::size_t from = f.left.size();
  if (chord) f.render(wait, 64);
  Output run;
  run.noteAt = f.left.size() - from;
  f.note(0x90, 69, 100);
  f.render(frames, 64);
  run.left.assign(f.left.begin() + std::ptrdiff_t(from), f.left.end());
  run.right.assign(f.right.begin() + std::ptrdiff_t(from), f.right.end());
  return run;
}

// (The filter's noise comes from one generator per instance, so a patch through the filter
// differs between the two instances by that noise whatever the render does.)
TEST(IdleInstance, ANoteAfterSilenceSoundsAsInAFreshInstanceFromItsFirstBlock) {
  struct Case {
    const char* name;
    bool delay;
    std::int64_t wait;  // frames after the release: the instance falls idle in them
  };
  // Half a second ends the voices; the delay's echoes of the chord take seconds to fall below
  // -120 dBFS, after which the delay rests as well and writes nothing to its ring: the note
  // must not hear what the ring held from before.
  const Case cases[] = {{"delay off", false, 24000}, {"delay on", true, 16 * 48000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Output fresh = noteAfter(c.delay, false, 0, 16384);
    const Output again = noteAfter(c.delay, true, c.wait, 16384);
    // The tail before the note is silent: the instance was idle when the note came.
    for (std::size_t i = again.noteAt - 4800; i < again.noteAt; ++i) {
      ASSERT_EQ(again.left[i], 0.f) << "still sounding " << i << " frames after the release";
      ASSERT_EQ(again.right[i], 0.f) << "still sounding " << i << " frames after the release";
    }
    ASSERT_EQ(fresh.left.size() + again.noteAt, again.left.size());
    float loudest = 0.f;
    std::size_t firstDifference = fresh.left.size();
    for (std::size_t i = 0; i < fresh.left.size(); ++i) {
      loudest = std::max(loudest, std::fabs(fresh.left[i]));
      const bool same = fresh.left[i] == again.left[again.noteAt + i] &&
                        fresh.right[i] == again.right[again.noteAt + i];
      if (!same && firstDifference == fresh.left.size()) firstDifference = i;
    }
    EXPECT_GT(loudest, 0.05f);
    EXPECT_GT(std::fabs(fresh.left[40]), 0.f) << "the note sounds in its first block";
    EXPECT_EQ(firstDifference, fresh.left.size()) << "from frame " << firstDifference;
  }
}

TEST(IdleInstance, DisplaysWorkOnlyWhileAnEditorIsOpen) {
  // With no editor the oscilloscope and the level meters rest; the first block after an editor
  // opened fills them with what sounds, and the sound is the same with the editor open or not.
  auto play = [](ProductFixture& f, bool open) {
    Trommelux_AudioMan& engine = f.start(48000.f);
    if (open) engine.setEditorOpen(true);
    f.render(4096, 64);
    for (std::int32_t key : {48, 55, 64}) f.note(0x90, key, 100);
    f.render(9600, 64);
  };
  // One fixture at a time (each owns the process's timer service and data folder).
  std::vector<float> openLeft, openRight;
  float openVU = 0.f;
  {
    ProductFixture open;
    play(open, true);
    openLeft = open.left;
    openRight = open.right;
    openVU = open.engine->meters().outputVU;
  }
  ProductFixture closed;
  play(closed, false);
  EXPECT_EQ(closed.left, openLeft);
  EXPECT_EQ(closed.right, openRight);

  auto* scope = dynamic_cast<AM_Oscilloscope*>(closed.engine->findModule("Scope1"));
  ASSERT_NE(scope, nullptr);
  const AM_Oscilloscope::State* state = scope->state();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(closed.engine->meters().outputVU, -100.f) << "the meters rested";
  EXPECT_EQ(scope->ready(), 0.f);
  EXPECT_EQ(state->resting, 1);
  EXPECT_GT(openVU, -60.f);
  // Its display areas still hold the flat line they were set up with, although a chord sounded.
  auto bytesOffCentre = [&](std::int32_t area) {
    std::int32_t off = 0;
    for (const std::uint8_t byte : state->area[area]) off += byte != 127 ? 1 : 0;
    return off;
  };
  EXPECT_EQ(bytesOffCentre(0), 0);
  EXPECT_EQ(bytesOffCentre(1), 0);
  // The sequencer's display (its step values, lights and snapshot meter) rested too: nothing
  // stamped it with the time it was refreshed.
  auto* block = dynamic_cast<Vendrak_Osc*>(closed.engine->findModule("PhsIV"));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->displayUnit(), 0);

  // Opening: the next block measures, the scope starts a sweep of what sounds now and the
  // sequencer's display shows the current step.
  closed.engine->setEditorOpen(true);
  closed.render(64, 64);
  EXPECT_GT(closed.engine->meters().outputVU, -100.f);
  EXPECT_EQ(state->resting, 0);
  EXPECT_GT(state->point, 0) << "the sweep started at once";
  EXPECT_GE(block->displayUnit(), std::int64_t(closed.left.size() / 16) - 4)
      << "the sequencer's display follows the chunk just rendered";
  // By the editor's first timer step (25 ms) the scope has data ready, and it is the chord.
  closed.render(1200 - 64, 64);
  EXPECT_GT(scope->ready(), 0.f);
  EXPECT_GT(bytesOffCentre(0), 100) << "the sweep shows what sounds";
  // Closing again (twice: a stray close changes nothing) lets them rest.
  closed.engine->setEditorOpen(false);
  closed.engine->setEditorOpen(false);
  closed.render(64, 64);
  EXPECT_EQ(state->resting, 1);
  EXPECT_FALSE(closed.engine->editorOpen());
}

// A delay that rests once its echoes have died away plays, when it wakes, what a delay kept
// running plays: its ring still holds the older sound that taps reaching further find again.
// The default sound without feedback plays a short note with its taps at sixteen sixteenths;
// the taps are shortened to one sixteenth, or the host's tempo runs fast, while the tail dies
// away and the delay rests; then the taps reach 2 s again and the note echoes at 2.0 s.
struct Timeline {
  std::vector<float> left;
  bool rested = false;  // the delay rested at some block
};

Timeline delayTimeline(bool tempoChange, bool keepAwake) {
  constexpr float kRate = 48000.f;
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(kRate);
  AM_ProcessInfo* info = engine.getProcessInfo();
  auto* delay = static_cast<Selk_Delay*>(engine.findModule("Delay1"));
  Timeline run;
  if (!delay) {
    ADD_FAILURE() << "no delay";
    return run;
  }
  set(engine, "Delay1", "FeedB", 0.f);
  auto taps = [&](float sixteenths) {
    for (const char* tap : {"LDel", "CDel", "RDel"}) set(engine, "Delay1", tap, sixteenths);
  };
  taps(tempoChange ? 4.f : 16.f);
  info->tempo = tempoChange ? 480.0 : 120.0;  // sixteen sixteenths at 120, four at 30: 2 s
  auto until = [&](double seconds) {
    const auto frames = std::int64_t(seconds * kRate) - std::int64_t(f.left.size());
    trx_test::renderHostBlocks(engine, frames, 64, f.left, f.right, [&] {
      Selk_Delay::State* s = delay->state();
      run.rested = run.rested || s->silenced != 0;
      // A delay kept awake: the quiet it counts never covers what its taps reach.
      if (keepAwake) s->quiet = 0;
    });
  };
  f.note(0x90, 60, 100);
  until(0.05);
  f.note(0x80, 60, 0);
  if (tempoChange) {
    until(1.2);
    info->tempo = 30.0;
  } else {
    until(0.3);
    taps(1.f);
    until(0.9);
    taps(16.f);
  }
  until(2.4);
  run.left = f.left;
  return run;
}

TEST(IdleInstance, AWokenDelayPlaysWhatItsRingHeld) {
  for (const bool tempoChange : {false, true}) {
    SCOPED_TRACE(tempoChange ? "the host's tempo slows" : "the tap times come back");
    const Timeline awake = delayTimeline(tempoChange, true);
    const Timeline resting = delayTimeline(tempoChange, false);
    ASSERT_FALSE(awake.rested);
    ASSERT_TRUE(resting.rested) << "the tail never rested: the case shows nothing";
    ASSERT_EQ(awake.left.size(), resting.left.size());
    auto echoDb = [](const std::vector<float>& v) {
      float most = 0.f;
      for (std::size_t i = std::size_t(1.95 * 48000); i < std::size_t(2.3 * 48000); ++i)
        most = std::max(most, std::fabs(v[i]));
      return 20.f * std::log10(std::max(most, 1e-9f));
    };
    const float heard = echoDb(resting.left);
    const float expected = echoDb(awake.left);
    EXPECT_GT(expected, -40.f) << "the note's echo at 2.0 s";
    EXPECT_NEAR(heard, expected, 0.01f) << "the echo after a rest";
    // Resting changes nothing above the level it rests at.
    float differs = 0.f;
    for (std::size_t i = 0; i < awake.left.size(); ++i)
      differs = std::max(differs, std::fabs(awake.left[i] - resting.left[i]));
    EXPECT_LT(differs, 1e-5f);
  }
}

}  // namespace

}  // namespace
}  // namespace idle_instance_test_cpp
