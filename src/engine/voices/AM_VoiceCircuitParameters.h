#pragma once
// AM_VoiceCircuitParameters: the parameter table of the voice circuit ("VCC" plus "Voices",
// "Porta", ...), its value-name lists and the alternative records that replace three of its
// rows in configured variants. Built once per process and shared by every voice circuit; read
// only (an instance that needs a different "Mode" maximum changes its own copy of the record).
//
//   const ParameterInfo& rec = AM_VoiceCircuitParameters::record(VCP::kGlide);
//   ValueNameView names = AM_VoiceCircuitParameters::bendRangeNames();   // "0" ... "36", "48"
//
// Own indices are those of the voice circuit's own parameters (0 to 33 in the full
// configuration); the circuit maps them behind the circuit base's parameters.
//
// Thread: [any]; the table is built with thread-safe one-time initialisation on first use.
#include <cstdint>

#include "AM_ValueNames.h"
#include "ParameterInfo.h"

class AM_VoiceCircuitParameters {
 public:
  // Own parameter indices.
  enum Index : std::int32_t {
    kVoices = 0,
    kVoiceStack = 1,
    kMode = 2,
    kGlideMode = 3,
    kGlide = 4,
    kGlide2 = 5,
    kGlideRange = 6,
    kBendUp = 7,
    kBendDown = 8,
    kDrift = 9,
    kTuningMode = 10,
    kTuning = 11,
    kTuningTable = 12,
    kTranspose = 13,
    kFineTune = 14,
    kVoiceDetune1 = 15,  // to 22: "Vc1" ... "Vc8"
    kPriority = 23,
    kMultiCore = 24,
    kContinuousEnv = 25,
    kInternalNote = 26,
    kInternalVelocity = 27,
    kKeyPressed = 28,
    kInternalModWheel = 29,
    kModWheelMeter = 30,
    kInternalPitchWheel = 31,
    kPitchWheelMeter = 32,
    kQuantizeKeys = 33,
  };
  static constexpr std::int32_t kFullCount = 34;
  static constexpr std::int32_t kReducedCount = 15;
  // Bytes of the chunk parameters' value areas.
  static constexpr std::int32_t kTuningNameBytes = 64;
  static constexpr std::int32_t kTuningTableBytes = 512;
  static constexpr std::int32_t kKeyPressedBytes = 16;

  // The table record of an own index (0 to 33); indices outside answer the first record.
  static const ParameterInfo& record(std::int32_t ownIndex);
  static bool isOwnIndex(std::int32_t ownIndex) { return ownIndex >= 0 && ownIndex < kFullCount; }
  // The alternative records: "Voices" with the voice-count switch, "Mode" in the three-mode
  // configuration, "ContinuousEnv" with the continuous-envelope switch.
  static const ParameterInfo& voiceCountRecord();
  static const ParameterInfo& threeModeRecord();
  static const ParameterInfo& continuousEnvelopeRecord();

  // Value-name lists.
  static ValueNameView voiceAmountNames();  // "few", "medium", "many"
  static ValueNameView voiceCountNames();   // "2" ... "8" (the six offered)
  static ValueNameView modeNames();         // "poly", "mono", "legato", "duo" ("n|a" not offered)
  static ValueNameView glideModeNames();    // "time", "rate"
  static ValueNameView bendRangeNames();    // "0" ... "24", "36", "48"
  static ValueNameView priorityNames();     // "last", "lowest", "highest"

  // The semitones a bend-range value (0 to 26) stands for; values outside are clamped.
  static std::int32_t bendRangeSemitones(std::int32_t value);
  // The voice counts the voice-count switch offers by value: 2, 3, 4, 5, 6, 8, 12, 16.
  static std::int32_t voiceCountEntry(std::int32_t value);
};
