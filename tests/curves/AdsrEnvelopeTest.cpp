// The envelope editor over an envelope's plain parameters: its handles stand where the values
// say, each handle's drag changes exactly its parameters inside one host edit each and one undo
// step, drags stop at the ranges, and values from outside (NaN, out of range) are held.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_AdsrEnvelope.h"
#include "InputTestSupport.h"

namespace adsr_envelope_test_cpp {
namespace {

namespace {

using E = AM_View_AdsrEnvelope;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

constexpr std::uint32_t kEnvelopeFlags = 0xf;  // fine, smoothed, automatable, learnable

// A 212 x 72 editor "E" at the origin over "ENV1": inner area 200 x 60 from (6, 6), so a
// quarter (a stage's whole time range) is 50 pixels and the level runs from y 66 (0) to 6 (100).
// The indices come first: the bench's constructor sets them.
struct AdsrIndex {
  std::int32_t atk = -1, dec = -1, sus = -1, rel = -1, fr = -1;
};

struct AdsrDesk : AdsrIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  E* e = nullptr;

  AdsrDesk()
      : EditorBench(
            {.product = "AdsrDesk",
             .module = "ENV1",
             .registerTypes = &registerTypes,
             .build = [this](view_test::TestProvider& p, std::int32_t m) {
               atk = p.addParameter(m, "Atk", "Attack", k_float, 0, 100, 20, kEnvelopeFlags);
               dec = p.addParameter(m, "Dec", "Decay", k_float, 0, 100, 40, kEnvelopeFlags);
               sus = p.addParameter(m, "Sus", "Sustain", k_float, 0, 100, 50, kEnvelopeFlags);
               rel = p.addParameter(m, "Rel", "Release", k_float, 0, 100, 60, kEnvelopeFlags);
               fr = p.addParameter(m, "FR", "Fall-Rise", k_float, -100, 100, 0, kEnvelopeFlags);
             }}) {
    editRoot->setEditable(false);
    const std::string text =
        "CONTROL type='ADSREnvelope' name='E' bounds='0 0 212 72' parent='root'\n"
        "PARAMETER control='E' port='Attack' module='ENV1' parameter='Atk'\n"
        "PARAMETER control='E' port='Decay' module='ENV1' parameter='Dec'\n"
        "PARAMETER control='E' port='Sustain' module='ENV1' parameter='Sus'\n"
        "PARAMETER control='E' port='Release' module='ENV1' parameter='Rel'\n"
        "PARAMETER control='E' port='FallRise' module='ENV1' parameter='FR'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    e = dynamic_cast<E*>(find("E"));
    if (e) e->setFlags(e->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The engine sets a value: the editor hears it.
  void engineSets(std::int32_t index, float value) {
    provider.setParameterValue(index, value, false);
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  void drag(AM_Point from, AM_Point to, std::uint32_t modifiers = 0) {
    viewMan->handleMouseDown(from, modifiers);
    viewMan->handleMouseDrag({(from.x + to.x) / 2, (from.y + to.y) / 2}, modifiers);
    viewMan->handleMouseDrag(to, modifiers);
    viewMan->handleMouseUp(to, modifiers);
  }
};

}  // namespace

TEST(AdsrEnvelope, TheHandlesStandWhereTheValuesSay) {
  AdsrDesk desk;
  ASSERT_NE(desk.e, nullptr);
  // Atk 20, Dec 40, Sus 50, Rel 60: the peak 10 pixels in, the decay 20 after it at half height,
  // the sustain a quarter long, the release 30 pixels more down to the floor.
  const AM_Point peak = desk.e->handlePoint(E::kAttackHandle);
  const AM_Point decay = desk.e->handlePoint(E::kDecayHandle);
  const AM_Point release = desk.e->handlePoint(E::kReleaseHandle);
  EXPECT_FLOAT_EQ(peak.x, 16.0f);
  EXPECT_FLOAT_EQ(peak.y, 6.0f);
  EXPECT_FLOAT_EQ(decay.x, 36.0f);
  EXPECT_FLOAT_EQ(decay.y, 36.0f);
  EXPECT_FLOAT_EQ(release.x, 116.0f);
  EXPECT_FLOAT_EQ(release.y, 66.0f);

  // The engine's changes move them; values it cannot hold are shown at the range's ends.
  desk.engineSets(desk.atk, 100);
  desk.engineSets(desk.sus, 0);
  EXPECT_FLOAT_EQ(desk.e->handlePoint(E::kAttackHandle).x, 56.0f);
  EXPECT_FLOAT_EQ(desk.e->handlePoint(E::kDecayHandle).y, 66.0f);
  float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e30f;
  desk.e->setParameterValue(E::kDecay, &nan);
  desk.e->setParameterValue(E::kRelease, &huge);
  EXPECT_EQ(desk.e->fraction(E::kDecay), 0.0f);
  EXPECT_EQ(desk.e->fraction(E::kRelease), 1.0f);
}

TEST(AdsrEnvelope, EachHandleDragsItsOwnParametersInOneEditAndOneUndoStep) {
  struct Case {
    const char* what;
    E::Handle handle;
    float dx, dy;
    std::uint32_t modifiers;
    // Expected values afterwards of Atk, Dec, Sus, Rel (from 20, 40, 50, 60).
    float atk, dec, sus, rel;
  } cases[] = {
      {"the peak sideways: the attack", E::kAttackHandle, 10, 30, 0, 40, 40, 50, 60},
      {"the decay's end: decay and sustain", E::kDecayHandle, -10, -12, 0, 20, 20, 70, 60},
      {"the release's end: the release", E::kReleaseHandle, 15, -40, 0, 20, 40, 50, 90},
      {"shift: a tenth as fast", E::kReleaseHandle, 20, 0, 1, 20, 40, 50, 64},
      {"past the left: the range's end", E::kAttackHandle, -300, 0, 0, 0, 40, 50, 60},
      {"past the top and right", E::kDecayHandle, 400, -400, 0, 20, 100, 100, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdsrDesk desk;
    ASSERT_NE(desk.e, nullptr);
    const AM_Point from = desk.e->handlePoint(c.handle);
    desk.drag(from, {from.x + c.dx, from.y + c.dy}, c.modifiers);
    EXPECT_NEAR(desk.value(desk.atk), c.atk, 0.011f);
    EXPECT_NEAR(desk.value(desk.dec), c.dec, 0.011f);
    EXPECT_NEAR(desk.value(desk.sus), c.sus, 0.011f);
    EXPECT_NEAR(desk.value(desk.rel), c.rel, 0.011f);
    EXPECT_EQ(desk.value(desk.fr), 0.0f);
    EXPECT_EQ(desk.e->draggedHandle(), E::kNoHandle);
    // Every value the host heard lies inside that parameter's one edit.
    std::vector<std::int32_t> open;
    for (const std::string& line : desk.viewInterface.host) {
      const std::int32_t index = std::stoi(line.substr(line.find(' ') + 1));
      if (line.rfind("begin ", 0) == 0) {
        EXPECT_EQ(std::count(open.begin(), open.end(), index), 0) << line;
        open.push_back(index);
      } else if (line.rfind("end ", 0) == 0) {
        EXPECT_EQ(std::count(open.begin(), open.end(), index), 1) << line;
        open.erase(std::find(open.begin(), open.end(), index));
      } else {
        EXPECT_EQ(std::count(open.begin(), open.end(), index), 1) << line;
      }
    }
    EXPECT_TRUE(open.empty());
    // One undo gives back every value of the gesture.
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_EQ(desk.value(desk.atk), 20.0f);
    EXPECT_EQ(desk.value(desk.dec), 40.0f);
    EXPECT_EQ(desk.value(desk.sus), 50.0f);
    EXPECT_EQ(desk.value(desk.rel), 60.0f);
  }
}

TEST(AdsrEnvelope, APressAwayFromTheHandlesChangesNothing) {
  AdsrDesk desk;
  ASSERT_NE(desk.e, nullptr);
  // Beside the curve, and just outside the grab distance of the peak.
  for (const AM_Point at : {AM_Point{180, 20}, AM_Point{16, 15}}) {
    desk.drag(at, {at.x + 40, at.y + 20});
    EXPECT_TRUE(desk.viewInterface.sent.empty());
    EXPECT_TRUE(desk.viewInterface.host.empty());
  }
  // Where the peak and the decay's end meet (no decay time), the decay's end is taken: it also
  // carries the sustain.
  desk.engineSets(desk.dec, 0);
  desk.engineSets(desk.sus, 100);
  EXPECT_EQ(desk.e->handleAt(desk.e->handlePoint(E::kAttackHandle)), E::kDecayHandle);
}

}  // namespace
}  // namespace adsr_envelope_test_cpp
