#pragma once
// Vendrak_OscParams: the parameter record of the oscillator block (Vendrak_Osc), one per block,
// shared with its fronts (Vendrak_ModOsc, Vendrak_Multiple, Vendrak_Filter, Vendrak_Lag,
// Vendrak_Sequencer), whose parameters are lanes of the block's 4-lane arrays: lane 0 and 1 are
// the first and second instance of a front kind (oscillator 1 and 2, multiple 1 and 2, filter
// lane 1 and 2, lag 1A and 1B); lanes 2 and 3 are computed too, but no front addresses them.
//
// The record lives in the block's parameter struct; the engine may hand the procedure a copy of
// it (while modulation links apply themselves), so it is a plain record without pointers to
// itself. Integer parameters and patch selectors are int32, continuous values float32.
//
// Thread: the parameter manager writes values from any thread [any] through atomic stores; the
// procedure reads them once per chunk with atomic loads [audio]. The calibrated coefficient
// table and the tap-map pointers are written word by word atomically by whichever thread
// calibrates or resets.
#include <cstdint>

namespace VendrakOsc {
inline constexpr std::int32_t kLanes = 4;
// Points of the filter's calibration: pitches 0, 6, .. 174 and two empty points.
inline constexpr std::int32_t kCalibrationPoints = 32;
}  // namespace VendrakOsc

struct alignas(16) Vendrak_OscParams {
  using Ints = std::int32_t[VendrakOsc::kLanes];
  using Floats = float[VendrakOsc::kLanes];

  // Oscillators (Vendrak_ModOsc, lane = oscillator).
  Ints tuneMode;          // "TMode"
  Floats tune;            // "Tune"
  Ints fineType;          // "FineTy"
  Floats fine;            // "Fine"
  Floats phase;           // "Phase", percent of a cycle
  Ints phaseReset;        // "Reset": 0 random, 1 gate, 2 catch
  Ints waveTable;         // the block's "Map1" .. "Map4": 0 cosine, m the tap map m
  Floats pmDepth;         // "PMDpt"
  Ints pmResolution;      // "PMRes"
  Floats fmDepth;         // "FMDpt"
  Ints fmResolution;      // "FMRes"
  Floats volume;          // "Vol"
  Floats volumeModDepth;  // "VMDpt"
  Ints pdWave1;           // "PDWv1"
  Ints pdWave2;           // "PDWv2": 0 same as PDWv1, n row n - 1
  Floats pdValue;         // "PDVal"
  Floats pdDepth;         // "PDDpt"
  Ints fractalType;       // "FType"
  Floats fractalValue;    // "FVal"
  Floats fractalDepth;    // "FDpt"

  // Lags (Vendrak_Lag): "Attack" and "Release" of lag 1, then of lag 2.
  float lagTime[2][2];

  // Multiples (Vendrak_Multiple).
  Floats gain12;  // "Gain12"
  Floats gain34;  // "Gain34"

  // Filter lanes (Vendrak_Filter).
  Floats inputGain;          // "FMDpt": input gain in dB
  Floats cutoff;             // "Cutoff", semitones
  Floats cutoffModDepth1;    // "FMDpt1"
  Floats cutoffModDepth2;    // "FMDpt2"
  Floats keyFollow;          // "KeyFol", percent
  Floats resonance;          // "Res", percent
  Floats resonanceModDepth;  // "ResDpt"

  // The cutoff coefficient table: per calibration point the Catmull-Rom segment (A, B, C, D)
  // that the filter evaluates as ((A t - B) t + C) t + D. Written by calibration.
  float cutoffTable[VendrakOsc::kCalibrationPoints][4];

  // Oscillator patch selectors.
  Ints pmSource;       // "PMSrc"
  Ints fmSource;       // "FMSrc"
  Ints pdSource;       // "PDSrc"
  Ints volumeSource;   // "VMSc"
  Ints fractalSource;  // "FSrc"
  // Lag inputs: "Input" and "Input2" of lag 1, then of lag 2.
  std::int32_t lagInput[2][2];
  // Multiple patch selectors.
  Ints in1A;  // "In1A"
  Ints in1B;  // "In1B"
  Ints inRM;  // "InRM"
  Ints in2A;  // "In2A"
  Ints in2B;  // "In2B"
  // Filter patch selectors ("FMSrc1", "FMSrc2" and "ResSrc" of lanes 2 and 3 hold engine
  // modulation-source indices instead).
  Ints filterInput;       // "FMSrc"
  Ints filterInputB;      // "FBSrc"
  Ints cutoffModSource1;  // "FMSrc1"
  Ints cutoffModSource2;  // "FMSrc2"
  Ints resonanceSource;   // "ResSrc"
  Ints dcBlock;           // "DCBlk" (stored only)

  // The block's own selectors and settings ("OutSrc1" through "SHTrg1" are patch selectors).
  std::int32_t outSource1;        // "OutSrc1": left, first term
  std::int32_t outSource2;        // "OutSrc2": right, first term
  std::int32_t outSource1B;       // "Out1B"
  std::int32_t outSource2B;       // "Out2B"
  std::int32_t cvSource1;         // "CVSrc1"
  std::int32_t cvSource2;         // "CVSrc2"
  std::int32_t inverterSource1;   // "InvSrc1"
  std::int32_t inverterSource2;   // "InvSrc2"
  std::int32_t rectifierSource1;  // "RecSrc1"
  std::int32_t rectifierSource2;  // "RecSrc2"
  std::int32_t snapshotSource;    // the sequencer's "SnMS"
  std::int32_t quantiserSource;   // "Qtz1S"
  std::int32_t sampleSource;      // "SHSrc1"
  std::int32_t sampleTrigger;     // "SHTrg1"
  // Engine modulation sources (indices of the engine's source table).
  std::int32_t keySource;          // "KeySrc": Key1; the next source is Key2
  std::int32_t vibratoSource;      // "VtoS": LFO 1 triangle; + 1 square, + 2 random; + 4 LFO 2
  float vibratoDepth;              // "VtoD", percent of a semitone per LFO unit
  std::int32_t firstModSlot;       // the block's own two modulation rows
  std::int32_t envelopeSource;     // ADSR1 .. 4 from here (13)
  std::int32_t modWheelSource;     // 1
  std::int32_t pitchWheelSource;   // 2
  std::int32_t velocitySource;     // "VSrc"
  std::int32_t randomSource;       // "RandSrc"
  std::int32_t alternateSource;    // "AltSrc"
  std::int32_t stackSource;        // "StkSrc"
  std::int32_t pressureSource;     // "VSrc" + 1
  std::int32_t breathSource;       // 3
  std::int32_t expressionSource;   // 4
  std::int32_t gateSource;         // 5
  std::int32_t mapSource1;         // "MM1Src"
  std::int32_t mapSource2;         // "MM2Src"
  std::int32_t rampSource1;        // "Rp1Src"
  std::int32_t rampSource2;        // "Rp2Src"
  std::int32_t quality;            // "Qly": 0 2x oversampling, 1 4x
  std::int32_t filterHighPass;     // "FiltHP": 20, 35 or 50 Hz in the feedback
  std::int32_t filterPreShape;     // "FiltPr" (stored; its changes store calibration points)
  float filterTuneTemp;            // "FTTmp" (stored)
  std::int32_t filterLink;         // "FiltLk": 0 cutoff, 1 offset, 2 spread
  std::int32_t filterSaturation;   // "FiltSat" (stored)
  std::int32_t fallbackProcedure;  // 1 while the fallback procedure is chosen

  // The sequencer (Vendrak_Sequencer).
  std::int32_t seqClock;          // "Time": 0 1/16, 1 1/1, 2 seconds
  float seqRate;                  // "Div"
  std::int32_t seqSync;           // "gate": 0 free, 1 sync, 2 gate
  std::int32_t seqMultiplier[4];  // "Mul1" .. "Mul4"
  float seqMorph;                 // "SnMo"
  float seqMorphDepth;            // "SnMD"
  float quantiserSteps;           // "Qtz1"

  // Tap maps (null: none): VendrakOsc::kTapCopies cycles of VendrakOsc::kCycleStride floats.
  const float* tapMap[2];

  // What the coefficient table was calibrated for.
  float calibratedRate;
  std::int32_t calibratedQuality;
};
