/*
 * Presents 128 separate step parameters to the base step editor as one row of sixteen values.
 * Inbound, setParameterValue rereads the whole row from the ports when the morph picks another
 * snapshot or a step of the shown one arrives. Outbound, setValue splits the edited row into port
 * values, with mSending holding back rereads until the last one is out, then reads the row again.
 * The timer follows the light ports to mark the playing step.
 */
#include "AM_View_SequencerSteps.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "AM_CurveParts.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kSequencerBlockTypes[] = {0x904};

// The step editor's six ports, then the morph, the snapshots' steps and the lights.
const std::array<ParameterPortDescription, AM_View_SequencerSteps::kPortTotal> kSequencerPorts =
    [] {
      using S = AM_View_SequencerSteps;
      // Filled in port order: 6 editor ports, the morph, 128 steps and 16 lights make the 151 of
      // kPortTotal.
      std::array<ParameterPortDescription, S::kPortTotal> ports{};
      const ParameterPortDescription editor[] = {{0, "Steps", 1, kSequencerBlockTypes},
                                                 {1, "Meter", 1, AM_CurveParts::kMeterTypes},
                                                 {2, "NumSteps", 1, AM_CurveParts::kIntTypes},
                                                 {3, "StepMode", 1, AM_CurveParts::kIntTypes},
                                                 {4, "WaveMode", 1, AM_CurveParts::kMeterTypes},
                                                 {5, "WaveVal", 1, AM_CurveParts::kMeterTypes}};
      for (std::int32_t i = 0; i < S::kMorphPort; ++i) ports[std::size_t(i)] = editor[i];
      ports[S::kMorphPort] = {S::kMorphPort, "Morph", 1, AM_CurveParts::kFloatTypes};
      for (std::int32_t s = 0; s < S::kSnapshots; ++s)
        for (std::int32_t t = 0; t < S::kStepsPerSnapshot; ++t) {
          // Names count from 1 and indexes from 0: s = 1, t = 2 is port 7 + 16 + 2 = 25, named
          // "V2_3".
          const std::int32_t port = S::stepPort(s, t);
          auto& d = ports[std::size_t(port)];
          d = {port, "", 1, AM_CurveParts::kFloatTypes};
          std::snprintf(d.name, sizeof d.name, "V%d_%d", s + 1, t + 1);
        }
      for (std::int32_t t = 0; t < S::kStepsPerSnapshot; ++t) {
        const std::int32_t port = S::kFirstLightPort + t;
        auto& d = ports[std::size_t(port)];
        d = {port, "", 1, AM_CurveParts::kMeterTypes};
        std::snprintf(d.name, sizeof d.name, "Light%d", t + 1);
      }
      return ports;
    }();

// A step parameter's value (-100 .. 100) as the editor's row holds it (-1 .. 1), and back.
constexpr float kSequencerStepScale = 100.0f;

}  // namespace

const AM_ControlTraits AM_View_SequencerSteps::kTraits{
    .typeName = "SequencerSteps",
    .designMenuOrder = 860,
    .defaultWidth = 228,
    .defaultHeight = 68,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kSequencerPorts,
    .colourSlots = AM_CurveParts::kColourNames,
    .graphicSlots = AM_CurveParts::kGraphicNames,
    .inTimerChain = true};

AM_View_SequencerSteps::AM_View_SequencerSteps(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_GenericStep(viewMan, bounds) {
  setup(kTraits);
  mStepsElsewhere = true;
  // All steps at 0 until the parameters arrive (the step editor starts with random ones).
  const float zero[kStepsPerSnapshot] = {};
  showSteps(zero, kStepsPerSnapshot);
}

void AM_View_SequencerSteps::showSnapshot(std::int32_t snapshot) {
  mSnapshot = snapshot;
  float row[kStepsPerSnapshot];
  for (std::int32_t t = 0; t < kStepsPerSnapshot; ++t)
    row[t] = getValue(stepPort(snapshot, t)) / kSequencerStepScale;
  showSteps(row, kStepsPerSnapshot);
}

void AM_View_SequencerSteps::setParameterValue(std::int32_t port, void* value) {
  AM_View_GenericStep::setParameterValue(port, value);
  // While setValue is sending, a reread would show a row with its later steps still old.
  if (!value || mSending) return;
  if (port == kMorphPort) {
    // The morph runs 0 .. 8 and wraps: its whole part picks one of the eight.
    const float m = *static_cast<const float*>(value);
    // The second modulo brings negatives into range: 2.9 gives 2, 8.0 gives 0, and -0.5 floors to
    // -1 and gives 7. NaN and infinity give 0.
    const std::int32_t snapshot =
        std::isfinite(m) ? ((std::int32_t(std::floor(m)) % kSnapshots) + kSnapshots) % kSnapshots
                         : 0;
    // A morph moving within one whole number leaves the row alone.
    if (snapshot != mSnapshot) showSnapshot(snapshot);
  } else if (port >= stepPort(mSnapshot, 0) && port < stepPort(mSnapshot, kStepsPerSnapshot)) {
    // With snapshot 1 shown this covers ports 23 to 38; steps of hidden snapshots are read when
    // the morph reaches them.
    showSnapshot(mSnapshot);
  }
}

void AM_View_SequencerSteps::setValue(std::int32_t port, void* value) {
  if (port != kSteps || !value) {
    AM_View_GenericStep::setValue(port, value);
    return;
  }
  // The row as the step editor made it; each step that changed goes to its parameter.
  const auto* row = static_cast<const float*>(value);
  mSending = true;
  for (std::int32_t t = 0; t < kStepsPerSnapshot; ++t) {
    float v = row[t];
    if (!std::isfinite(v)) v = 0.0f;
    // Rounds to two decimals in the parameter's own scale: 0.33333 goes out as 33.33.
    changeValue(stepPort(mSnapshot, t), std::round(v * kSequencerStepScale * 100.0f) / 100.0f);
  }
  mSending = false;
  // Replaces the edited row with what the ports now hold, rounding included.
  showSnapshot(mSnapshot);
}

void AM_View_SequencerSteps::timer() {
  AM_View_GenericStep::timer();
  // Light1 stands for all the lights: unless it is bound, none is polled.
  if (!isVisible(true) || !mPorts[kFirstLightPort].parameter) return;
  // The lit step is the playing one; all dark (no voice) shows none.
  std::int32_t brightest = -1;
  // A light must exceed one half to count, and on a tie the earlier step stays.
  float best = 0.5f;
  for (std::int32_t t = 0; t < kStepsPerSnapshot; ++t) {
    const float light = liveValue(kFirstLightPort + t);
    if (light > best) {
      best = light;
      brightest = t;
    }
  }
  showPlayingStep(brightest);
}
