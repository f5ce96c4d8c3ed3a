// The sequencer's step editor over its step parameters: it shows and edits the snapshot the morph
// stands in, a drawn step goes to that snapshot's parameter only (scaled to -100 .. 100) in one
// undo step, the engine's step values and lights reach the row, and hostile values are held.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_SequencerSteps.h"
#include "InputTestSupport.h"

namespace sequencer_steps_test_cpp {
namespace {

namespace {

using Q = AM_View_SequencerSteps;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

// The bench with the sequencer's morph (automatable, 0 .. 8), its 128 step values and 16 lights,
// and a 132 x 68 editor "Q" at the origin bound to all of them: step i's centre lies at
// x = 8.5 + 7 i, value v (-1 .. 1) at y = 34 - 29 v.
// The indices come first: the bench's constructor sets them.
struct SeqIndex {
  std::int32_t morph = -1, firstStep = -1, firstLight = -1;
};

struct SeqDesk : SeqIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  Q* q = nullptr;

  SeqDesk()
      : EditorBench({.product = "SeqDesk",
                     .module = "Seq1",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t m) {
                       morph = p.addParameter(m, "SnMo", "Snapshot Morph", k_float, 0, 8, 0, 0x207);
                       for (int s = 1; s <= 8; ++s)
                         for (int t = 1; t <= 16; ++t) {
                           const std::string name =
                               "V" + std::to_string(s) + "_" + std::to_string(t);
                           const std::int32_t i =
                               p.addParameter(m, name.c_str(), name.c_str(), k_float, -100, 100,
                                              float(s * 10 - t));
                           if (firstStep < 0) firstStep = i;
                         }
                       for (int t = 1; t <= 16; ++t) {
                         const std::string name = "SRL" + std::to_string(t);
                         const std::int32_t i =
                             p.addParameter(m, name.c_str(), name.c_str(), k_meter, 0, 1, 0);
                         if (firstLight < 0) firstLight = i;
                       }
                     }}) {
    editRoot->setEditable(false);
    std::string text =
        "CONTROL type='SequencerSteps' name='Q' bounds='0 0 132 68' parent='root'\n"
        "PARAMETER control='Q' port='Morph' module='Seq1' parameter='SnMo'\n";
    for (int s = 1; s <= 8; ++s)
      for (int t = 1; t <= 16; ++t) {
        const std::string name = "V" + std::to_string(s) + "_" + std::to_string(t);
        text +=
            "PARAMETER control='Q' port='" + name + "' module='Seq1' parameter='" + name + "'\n";
      }
    for (int t = 1; t <= 16; ++t)
      text += "PARAMETER control='Q' port='Light" + std::to_string(t) +
              "' module='Seq1' parameter='SRL" + std::to_string(t) + "'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    q = dynamic_cast<Q*>(find("Q"));
    if (q) q->setFlags(q->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  std::int32_t step(int snapshot, int t) const { return firstStep + snapshot * 16 + t; }
  void engineSets(std::int32_t index, float value) {
    provider.setParameterValue(index, value, false);
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  static AM_Point at(int step, float value) {
    return {8.5f + 7.0f * float(step), 34.0f - 29.0f * value};
  }
};

}  // namespace

TEST(SequencerSteps, ItShowsAndEditsTheSnapshotTheMorphStandsIn) {
  struct Case {
    float morph;
    std::int32_t snapshot;
  } cases[] = {{0, 0},
               {2.3f, 2},
               {7.99f, 7},
               // The morph is cyclic: its ends meet, and it wraps as the engine does.
               {8, 0},
               {-1, 7},
               {17.5f, 1},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.morph);
    SeqDesk desk;
    ASSERT_NE(desk.q, nullptr);
    // Start away from the case's snapshot, so that the change shows.
    desk.engineSets(desk.morph, 5);
    ASSERT_EQ(desk.q->shownSnapshot(), 5);
    float morph = c.morph;
    desk.q->setParameterValue(Q::kMorphPort, &morph);
    EXPECT_EQ(desk.q->shownSnapshot(), c.snapshot);
    EXPECT_TRUE(desk.q->showsSteps());
    EXPECT_EQ(desk.q->stepCount(), 16);
    // Step t of snapshot s holds 10 (s + 1) - (t + 1), shown / 100.
    for (int t = 0; t < 16; ++t)
      EXPECT_FLOAT_EQ(desk.q->step(t), float(10 * (c.snapshot + 1) - (t + 1)) / 100.0f);

    // Drawing step 3 up to 0.5 sets that snapshot's step 4 to 50 and nothing else.
    desk.viewInterface.sent.clear();
    desk.viewMan->handleMouseDown(SeqDesk::at(3, 0.5f), 0);
    desk.viewMan->handleMouseUp(SeqDesk::at(3, 0.5f));
    ASSERT_EQ(desk.viewInterface.sent.size(), 1u);
    EXPECT_EQ(desk.viewInterface.sent[0].first, desk.step(c.snapshot, 3));
    EXPECT_NEAR(desk.value(desk.step(c.snapshot, 3)), 50.0f, 2.0f);
    EXPECT_NEAR(desk.q->step(3), 0.5f, 0.02f);
    // One undo step gives the old value back.
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_EQ(desk.value(desk.step(c.snapshot, 3)), float(10 * (c.snapshot + 1) - 4));
  }
}

TEST(SequencerSteps, ADragOverTheRowSetsEachStepItCrossesOnce) {
  SeqDesk desk;
  ASSERT_NE(desk.q, nullptr);
  desk.viewMan->handleMouseDown(SeqDesk::at(0, -1.0f), 0);
  for (int t = 1; t < 16; ++t) desk.viewMan->handleMouseDrag(SeqDesk::at(t, -1.0f));
  desk.viewMan->handleMouseUp(SeqDesk::at(15, -1.0f));
  for (int t = 0; t < 16; ++t) EXPECT_EQ(desk.value(desk.step(0, t)), -100.0f) << t;
  // Each changed step is sent when it changes, not again with every later drag event.
  EXPECT_EQ(desk.viewInterface.sent.size(), 16u);
  // The other snapshots are untouched.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(desk.value(desk.step(1, t)), float(20 - (t + 1)));
}

TEST(SequencerSteps, TheEnginesStepsAndLightsReachTheRow) {
  SeqDesk desk;
  ASSERT_NE(desk.q, nullptr);
  // A shown step's new value, a hidden snapshot's (no change), a value out of range (held).
  desk.engineSets(desk.step(0, 5), 75);
  desk.engineSets(desk.step(4, 5), -75);
  desk.engineSets(desk.step(0, 6), 1000);
  EXPECT_FLOAT_EQ(desk.q->step(5), 0.75f);
  EXPECT_FLOAT_EQ(desk.q->step(6), 1.0f);
  // The lit step plays; no light lit, none plays.
  desk.engineSets(desk.firstLight + 9, 1.0f);
  desk.viewMan->onTimer();
  EXPECT_EQ(desk.q->playingStep(), 9);
  desk.engineSets(desk.firstLight + 9, 0.0f);
  desk.viewMan->onTimer();
  EXPECT_EQ(desk.q->playingStep(), -1);
}

}  // namespace
}  // namespace sequencer_steps_test_cpp
