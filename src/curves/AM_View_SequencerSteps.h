#pragma once
// AM_View_SequencerSteps ("SequencerSteps"): the step editor over a sequencer whose steps are
// plain parameters: eight snapshots of 16 steps ("V1_1" .. "V8_16", -100 .. 100), one of which
// it shows and edits at a time, the one the snapshot morph position stands in (the whole part of
// "Morph", wrapped to the eight). Drawing, gestures and commands are the step editor's; what it
// would send as one block goes to the shown snapshot's step parameters instead, each changed
// step as its own value (the base's press holds every bound port's edit and undo record, so a
// drag is one undo step).
//
//   CONTROL type='SequencerSteps' name='Seq' bounds='10 10 228 68' parent='root'
//   PARAMETER control='Seq' port='Morph' module='Seq1' parameter='SnMo'
//   PARAMETER control='Seq' port='V1_1' module='Seq1' parameter='V1_1'
//   ... one line per step parameter, "V1_1" .. "V8_16"
//   PARAMETER control='Seq' port='Light1' module='Seq1' parameter='SRL1'
//   ... "Light1" .. "Light16": the steps' lights; the brightest one is the playing step
//
// Ports: the step editor's six (its "Steps" block stays unbound here), then "Morph", the 128 step
// ports (snapshot-major) and the 16 light ports.
//
// Thread: [editor].
#include <cstdint>

#include "AM_View_GenericStep.h"

class AM_View_SequencerSteps : public AM_View_GenericStep {
 public:
  static constexpr std::int32_t kSnapshots = 8;
  static constexpr std::int32_t kStepsPerSnapshot = 16;
  static constexpr std::int32_t kMorphPort = 6;
  static constexpr std::int32_t kFirstStepPort = kMorphPort + 1;
  static constexpr std::int32_t kFirstLightPort = kFirstStepPort + kSnapshots * kStepsPerSnapshot;
  static constexpr std::int32_t kPortTotal = kFirstLightPort + kStepsPerSnapshot;

  static const AM_ControlTraits kTraits;

  AM_View_SequencerSteps(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  // The step editor's block (port "Steps") goes to the shown snapshot's step parameters.
  void setValue(std::int32_t port, void* value) override;
  void timer() override;

  // The snapshot shown (0 .. 7) and the port of a step of a snapshot.
  std::int32_t shownSnapshot() const { return mSnapshot; }
  static std::int32_t stepPort(std::int32_t snapshot, std::int32_t step) {
    return kFirstStepPort + snapshot * kStepsPerSnapshot + step;
  }

 private:
  // The shown snapshot's steps read from their ports into the editor's row.
  void showSnapshot(std::int32_t snapshot);

  std::int32_t mSnapshot = 0;
  bool mSending = false;  // the block's values are going out port by port
};
