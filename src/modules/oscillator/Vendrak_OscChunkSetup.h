#pragma once
// Vendrak_OscChunkSetup: what a chunk of the oscillator block derives from its parameter record
// and the sample rate alone: the checked record, the patch selectors by lane, the engine sources
// of the patch bus, the sequencer's active outputs, the oscillator lanes' fixed values, the ramp
// targets, the lag coefficients and the plan of what the per-sample loop computes. The block
// keeps the last one it built with the record words it came from (Vendrak_Osc::chunkSetup);
// a chunk whose record reads the same words at the same rate takes it as it is, so a patch that
// nobody touches costs its set-up once, not once per voice and chunk. What depends on the voice
// (its key, its ramps, its reset, whether it sounds) is still set up per chunk by
// Vendrak_OscRenderer.
//
//   const Vendrak_OscChunkSetup& setup = block.chunkSetup(record, rate);
//   setup.plan[idle ? 1 : 0].oscillators ...
//
// Thread: built and read on the audio thread [audio]; nothing allocates.
#include <cstdint>

#include "AM_Vec4.h"
#include "Vendrak_OscParams.h"
#include "Vendrak_OscTables.h"
#include "Vendrak_OscVoice.h"

struct Vendrak_OscChunkSetup {
  using Lanes = std::int32_t[4];

  // A patch source that follows an engine modulation row.
  struct ControlSource {
    std::int32_t bus;
    std::int32_t row;
  };
  // An active sequencer output: its patch source, its steps and its speed factor.
  struct SequencerOutput {
    std::int32_t source;
    std::int32_t start;
    std::int32_t length;
    double speed;
  };

  // What a chunk computes per sample.
  struct Plan {
    // The per-sample loop runs: something reads the bus (a voice that plays nothing, reading
    // nothing, skips it; the controls it would have moved start afresh with its next note).
    bool samples;
    bool output;  // the voice's audio (not for a voice that plays nothing)
    // What someone reads of the noise: 0 nothing, 1 the white noise (the filter adds white),
    // 2 white and pink.
    std::uint8_t noise;
    // Someone reads a control that glides per sample ("ADSR1" .. "XPress", "Key2"), or one that
    // steps every 4 frames (the LFO sources, "Map1"). Unread, they rest; read again within a
    // note, a glide starts from where it rested.
    bool controls, stepped;
    bool lags, oscillators, sampleHold, quantiser, multiples, filter;
    // Someone reads a filter output besides the four-pole one (the high-pass, the band-pass,
    // the one-, two- and three-pole outputs): unread, they are computed on a span's last
    // sample only, for the bus to end as it would have.
    bool filterTaps;
    bool inverter1, inverter2, rectifier1, rectifier2;
    // Terms of the oscillator step that are not constant: phase modulation (a source, or an
    // input left from the last chunk), frequency modulation, distortion modulation, volume
    // modulation, the fractal ratio, the fractal window, the shapes' window, a second shape.
    bool pm, fm, pd, volumeMod, fractalRatio, fractalWindow, shapeWindow, twoShapes;
    // Ramps that move within the chunk (the others hold their value).
    bool gainRamps, pdValueRamps, volumeRamps;
    // The distortion amount holds its value (no modulation, no ramp): its terms are set up once.
    bool amountConstant;

    bool operator==(const Plan&) const = default;

    // Nothing modulates the oscillators per sample (phase, frequency, distortion, volume, fractal
    // ratio, windows), no controls or stepped sources, no lags, sample-and-hold, quantiser,
    // inverters, rectifiers or multiples: the per-sample loops have variants compiled for such a
    // plan, without the tests of those terms on every sample.
    bool plain() const { return !(controls || stepped) && plainButControls(); }
    // All that but the controls and stepped sources (the per-voice loop has variants for such
    // plans too: most sounds have an envelope or an LFO on the bus).
    bool plainButControls() const {
      return !(lags || sampleHold || quantiser || multiples || inverter1 || inverter2 ||
               rectifier1 || rectifier2 || pm || fm || pd || volumeMod || fractalRatio ||
               fractalWindow || shapeWindow);
    }
    // The plan with those terms off, as such a variant sees it (the same plan when plain()).
    Plan asPlain() const {
      Plan p = *this;
      p.controls = p.stepped = p.lags = p.sampleHold = p.quantiser = p.multiples = false;
      p.inverter1 = p.inverter2 = p.rectifier1 = p.rectifier2 = false;
      p.pm = p.fm = p.pd = p.volumeMod = p.fractalRatio = p.fractalWindow = p.shapeWindow = false;
      return p;
    }
  };

  // The oscillator lanes' values that follow the record alone (the voice keeps them for the
  // per-sample loop).
  struct OscillatorLanes {
    AM_Vec4 pmOffset, pmLinear, pmRelative;          // resolution factors A, B (scaled), C
    AM_Vec4 windowOffset, windowSlope, windowScale;  // fractal window O, P, N
    AM_Vec4 phaseOffset;                             // "Phase" x 0.01
    AM_Vec4 shape[VendrakOsc::kShapeValues];
    AM_Vec4 shapeDiff[VendrakOsc::kShapeValues];
  };

  // The patch selectors by lane.
  struct Selectors {
    alignas(16) Lanes pm, fm, pd, volume, fractal, lag;
    alignas(16) Lanes in1A, in1B, inRM, in2A, in2B;
    alignas(16) Lanes filterIn, filterInB, cutoffMod1, cutoffMod2, resonanceMod;
    AM_Vec4 ringOperand2Is1;  // lanes whose "InRM" is 0 (their second ring operand is 1)
  };

  static constexpr std::int32_t kRampedCount = 10;
  static constexpr std::int32_t kSteppedCount = 4;

  // Checks `record` in place (every range held, selectors of sources this product does not
  // compute read "none") and derives the rest for the rate (the renderer's, above 0).
  void build(float rate);

  Vendrak_OscParams record;  // checked; its tap maps are not read from here
  // Which build this is: the block numbers its builds from 1, so a voice that derived values
  // from a set-up can tell whether it is still the same one (Vendrak_OscVoice::KeptSetup).
  std::uint64_t generation = 0;
  float rate = 0.f;
  std::int32_t oversampling = 2;
  // The DC blockers' pole at the internal rate, and the ramps' step scale 1 / (16 n OS) for a
  // span of n units (1 .. 4; an empty span has no ramps).
  float dcPole = 0.f;
  float rampScale[5] = {};
  Selectors selectors;
  ControlSource ramped[kRampedCount];
  ControlSource stepped[kSteppedCount];
  SequencerOutput outputs[4];
  std::int32_t outputCount = 0;
  OscillatorLanes lanes;
  // The ramp targets (the cutoff's follows the voice's key and is set per chunk).
  AM_Vec4 rampTarget[Vendrak_OscVoice::kRampCount];
  AM_Vec4 lagAttack, lagRelease;
  // The plan of a voice that sounds [0] and of one that plays nothing [1], before the terms that
  // follow the voice's own state (a phase-modulation input left over, fractal ramps under way)
  // and the ramps that move.
  Plan plan[2];
  // Whether the samples of a voice that sounds [0] or plays nothing [1] may wait for later
  // (Vendrak_OscRenderer::deferrable).
  bool deferrable[2] = {false, false};

 private:
  void check();
  void resolveSelectors();
  void findSequencerOutputs();
  void setUpLanes();
  void setUpRampTargets();
  void setUpLags();
  Plan planSections(bool sounding) const;
  void planDeferral();
  void planOscillator(Plan& plan) const;
};
