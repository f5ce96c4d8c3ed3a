#pragma once
// Vendrak_OscVoice: the state of one voice of the oscillator block (Vendrak_Osc), its data
// block; the voice circuit keeps one per voice. Only the block's procedure and its gate handler
// touch it, on the audio thread [audio]; the reset word is the hand-over of Vendrak_Osc::reset.
//
// Lanes: every AM_Vec4 holds one value per lane (oscillator, multiple, filter or lag lane 0 .. 3).
// Units: phases in cycles; increments in cycles per output frame or internal sample as named.
#include <cstdint>

#include "AM_Polyphase.h"
#include "AM_Vec4.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscTables.h"

struct alignas(16) Vendrak_OscVoice {
  // The block's continuous values that are ramped per internal sample across a chunk.
  enum Ramp : std::int32_t {
    kPmDepth,       // "PMDpt" x 0.01
    kFmDepth,       // "FMDpt" x the FM resolution (octaves per source unit)
    kPdDepth,       // "PDDpt" x 0.01
    kFractalDepth,  // "FDpt" (0 where "FType" is off)
    kVolumeDepth,   // "VMDpt" x 0.01
    kPdValue,       // "PDVal" x 0.01
    kFractalValue,  // "FVal" (0 where "FType" is off)
    kVolume,        // "Vol" x 0.01, 0 .. 1
    kLevel12,       // the multiples' levels
    kLevel34,
    kCutoff,        // the filter's base cutoff (semitones)
    kCutoffDepth1,  // "FMDpt1" (0 for lanes 2, 3)
    kCutoffDepth2,  // "FMDpt2"
    kInputGain,     // 2^("FMDpt" x 0.5 x 0.16562499)
    kResonance,     // "Res" x 0.02
    kRampCount
  };

  // Oversampled output: interleaved left/right, up to 64 frames x 4 x 2 floats.
  alignas(16) float oversampled[64 * 4 * 2];
  // The chunk's decimated output, left and right, by frame of the chunk, while the voice circuit
  // renders its voices side by side (the voice's turn in the circuit comes before its samples).
  alignas(16) float decimated[2][64];
  std::uint8_t decimatedUnits;  // bit u: unit u of the chunk is in `decimated`
  // Noise of the chunk's output frames.
  alignas(16) float white[64];
  alignas(16) float pink[64];

  // The patch bus: one value per patch source (index 75 is spare).
  alignas(16) float bus[80];

  // Oscillator lanes.
  AM_Vec4 phase;           // master phase; not wrapped inside a chunk
  AM_Vec4 frameIncrement;  // cycles per output frame
  AM_Vec4 lastIncrement;   // the last effective increment per internal sample
  AM_Vec4 pmInput;         // the phase-modulation input fetched in the previous sample
  AM_Vec4 pmOffset, pmLinear, pmRelative;          // resolution factors A, B (scaled), C
  AM_Vec4 windowOffset, windowSlope, windowScale;  // fractal window O, P, N
  AM_Vec4 phaseOffset;                             // "Phase" x 0.01
  AM_Vec4 shape[VendrakOsc::kShapeValues];         // the first half-period's shape
  AM_Vec4 shapeDiff[VendrakOsc::kShapeValues];     // second shape minus first
  const float* table[4];                           // the cycle each lane reads

  // Ramps: current values and per-sample steps.
  AM_Vec4 ramp[kRampCount];
  AM_Vec4 rampStep[kRampCount];

  // Lags.
  AM_Vec4 lagOut;
  AM_Vec4 lagAttack, lagRelease;  // coefficients

  // Filter.
  VendrakOsc::LadderState ladder;
  AM_Vec4 resonanceModDepth;  // "ResDpt" x 0.02 (lanes 0, 1)
  AM_Vec4 feedbackHighPass;   // F
  float angleScale;           // 1382.3008 / internal rate (fallback coefficient)

  // Output.
  float dcIn[2];   // the DC blockers' last inputs, left and right
  float dcOut[2];  // and outputs
  float lastCv[2];

  // Sample-and-hold and quantiser.
  float lastTrigger;

  // Pink noise (Voss-McCartney rows with a leak).
  float pinkSum;
  float previousWhite;
  float pinkRows[9];
  std::uint32_t pinkCounter;  // 8 bits

  // Sequencer: per active output (in order of activity) its phase in steps, last step (-1 none),
  // last value (also the named "GateOn" value) and gate flag; the free snapshot phase.
  double seqPhase[4];
  std::int32_t seqLastStep[4];
  float seqLastValue[4];
  std::uint8_t gateFlag[4];
  double snapshotPhase;

  // Half-band decimators (the 4x path uses both, first = 4x to 2x).
  PolyphaseState decimateFirst;
  PolyphaseState decimateSecond;

  // What the chunk's set-up derived for this voice from its keys and modulation (the
  // oscillators' increments, the lanes' values of the block's set-up, the filter's cutoff), with
  // the words it read: a chunk that reads the same words of the same set-up keeps them. A reset
  // chunk, a new set-up (any word of the record, the rate) or a moved word derives them anew.
  struct KeptSetup {
    // The words read besides the record: the vibrato term, the keys of lanes 0 and 1, the
    // tempo's two halves, the cutoff modulation of filter lanes 2 and 3.
    static constexpr std::int32_t kWords = 7;
    std::uint64_t generation;  // Vendrak_OscChunkSetup::generation; 0: nothing kept
    std::uint32_t words[kWords];
    float pitch0;    // oscillator lane 0's note (the calibration capture)
    AM_Vec4 cutoff;  // the filter lanes' base cutoff (semitones)
  };
  KeptSetup kept;
  // 1: the voice's last chunk computed samples and left every ramp on its target with no step;
  // a chunk that keeps that chunk's set-up (KeptSetup) then has nothing to ramp.
  std::uint8_t rampsAtTargets;

  // Reset: set by setup, a gate start and Vendrak_Osc::reset (through resetTaken); cleared at
  // the end of the voice's next chunk, whose start then reinitialises the voice.
  std::uint8_t resetFlag;
  std::uint32_t resetTaken;
};
