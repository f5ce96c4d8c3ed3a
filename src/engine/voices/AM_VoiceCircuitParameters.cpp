/*
 * Supplies the voice circuit's parameter records, the names shown for their values, and the
 * conversion of two coded values into semitones and voice counts. The constant rows are turned
 * into ParameterInfo records on the first request, together with three alternatives for configured
 * variants, and handed out by reference. Names are handed out as views on constant arrays, some
 * shorter than the array behind them. Rows, names and conversions are tied together by position
 * alone, so a change to one list has to be carried through to the others.
 */
#include "AM_VoiceCircuitParameters.h"

namespace {

using VCP = AM_VoiceCircuitParameters;

// The order must match the Index enum, because record() uses the index directly: kGlide is 4 and
// finds "Porta". An extra row fails to compile, but a missing one leaves an empty record at the
// end without an error.
constexpr ParameterSpec kVoiceRows[VCP::kFullCount] = {
    {"Voices", "Voices", k_int, 0.f, 2.f, 1.f, 0x84},
    {"Voicing", "Voice Stack", k_int, 1.f, 8.f, 1.f, 0x84},
    {"Mode", "Mode", k_int, 0.f, 3.f, 0.f, 0x84},
    {"PortaM", "GlideMode", k_int, 0.f, 1.f, 0.f, 0xa4},
    {"Porta", "Glide", k_float, 0.f, 100.f, 0.f, 0xf},
    {"Porta2", "Glide2", k_float, -100.f, 100.f, 0.f, 0xf},
    {"PRange", "GlideRange", k_float, 0.f, 100.f, 100.f, 0xf},
    {"PB", "PitchBend Up", k_int, 0.f, 26.f, 2.f, 0x84},
    {"PBD", "PitchBend Down", k_int, 0.f, 26.f, 2.f, 0x84},
    {"Drft", "Drift", k_int, 0.f, 1.f, 1.f, 0},
    {"MTunS", "TuningMode", k_int, 0.f, 1.f, 0.f, 0},
    {"MTunN", "Tuning", k_chunkText, 0.f, float(VCP::kTuningNameBytes), 0.f, 0x8000080},
    {"MTunT", "TuningTable", k_chunkArray, 0.f, float(VCP::kTuningTableBytes), 1.f, 0x80},
    {"Trsp", "Transpose", k_int, -24.f, 24.f, -12.f, 0x4},
    {"FTun", "FineTuneCents", k_float, -100.f, 100.f, 0.f, 0x4},
    {"Vc1", "Voice1", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc2", "Voice2", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc3", "Voice3", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc4", "Voice4", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc5", "Voice5", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc6", "Voice6", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc7", "Voice7", k_float, -24.f, 24.f, 0.f, 0},
    {"Vc8", "Voice8", k_float, -24.f, 24.f, 0.f, 0},
    {"Prior", "Note Priority", k_int, 0.f, 2.f, 0.f, 0x80},
    {"MuCore", "MultiCore", k_int, 0.f, 1.f, 0.f, 0x8080},
    {"ContEn", "ContinuousEnv", k_int, 0.f, 1.f, 0.f, 0},
    {"RNote", "InternalNote", k_int, 0.f, 127.f, 0.f, 0x100},
    {"RVel", "InternalVel", k_int, 0.f, 127.f, 0.f, 0x180},
    {"KeyP", "KeyPressed", k_chunkArray, 0.f, float(VCP::kKeyPressedBytes), 1.f, 0x400},
    {"rMW", "Internal ModWheel", k_float, 0.f, 100.f, 0.f, 0x180},
    {"mMW", "ModWheel Meter", k_meter, 0.f, 100.f, 0.f, 0},
    {"rPW", "Internal PitchWheel", k_float, -100.f, 100.f, 0.f, 0x180},
    {"mPW", "PitchWheel Meter", k_meter, -100.f, 100.f, 0.f, 0},
    {"QtzKeys", "Quantize Key Bits", k_int, 0.f, 4095.f, 0.f, 0x4},
};

struct VoiceTable {
  ParameterInfo rows[VCP::kFullCount];
  // These stand in for rows 0, 2 and 25. Their upper limits follow the name lists: 5 for the six
  // offered voice counts, 2 for the first three modes.
  ParameterInfo voiceCount;
  ParameterInfo threeMode;
  ParameterInfo continuousEnvelope;

  VoiceTable() {
    for (std::int32_t k = 0; k < VCP::kFullCount; ++k) rows[k] = parameterInfoFrom(kVoiceRows[k]);
    voiceCount = parameterInfoFrom({"Voices", "Voices", k_int, 0.f, 5.f, 5.f, 0x84});
    threeMode = parameterInfoFrom({"Mode", "Mode", k_int, 0.f, 2.f, 0.f, 0x84});
    continuousEnvelope = parameterInfoFrom({"ContEn", "ContinuousEnv", k_int, 0.f, 1.f, 1.f, 0x80});
  }
};

const VoiceTable& voiceTable() {
  // A local static is built on first use, so a caller that runs during static initialisation
  // elsewhere still gets a finished table.
  static const VoiceTable instance;
  return instance;
}

const ValueName kVoiceAmounts[3] = {{"few"}, {"medium"}, {"many"}};
// The list continues beyond the six names "Voices" offers.
const ValueName kVoiceCounts[9] = {{"2"}, {"3"},  {"4"},  {"5"}, {"6"},
                                   {"8"}, {"12"}, {"16"}, {"32"}};
// Must stay one above the upper limit of the voiceCount record, or values and names would no
// longer cover the same range.
constexpr std::int32_t kOfferedVoiceCounts = 6;
const ValueName kModes[5] = {{"poly"}, {"mono"}, {"legato"}, {"duo"}, {"n|a"}};
constexpr std::int32_t kOfferedModes = 4;
const ValueName kGlideModes[2] = {{"time"}, {"rate"}};
// Positions 0 to 24 equal their semitones; 25 and 26 jump to 36 and 48, and bendRangeSemitones has
// to agree.
const ValueName kBendRanges[27] = {{"0"},  {"1"},  {"2"},  {"3"},  {"4"},  {"5"},  {"6"},
                                   {"7"},  {"8"},  {"9"},  {"10"}, {"11"}, {"12"}, {"13"},
                                   {"14"}, {"15"}, {"16"}, {"17"}, {"18"}, {"19"}, {"20"},
                                   {"21"}, {"22"}, {"23"}, {"24"}, {"36"}, {"48"}};
const ValueName kPriorities[3] = {{"last"}, {"lowest"}, {"highest"}};

// Same order as the first eight of kVoiceCounts: index 6 is "12" there and 12 here. The ninth
// name, "32", has no entry.
constexpr std::int32_t kVoiceCountTable[8] = {2, 3, 4, 5, 6, 8, 12, 16};

}  // namespace

const ParameterInfo& AM_VoiceCircuitParameters::record(std::int32_t ownIndex) {
  return voiceTable().rows[isOwnIndex(ownIndex) ? ownIndex : 0];
}

const ParameterInfo& AM_VoiceCircuitParameters::voiceCountRecord() {
  return voiceTable().voiceCount;
}

const ParameterInfo& AM_VoiceCircuitParameters::threeModeRecord() { return voiceTable().threeMode; }

const ParameterInfo& AM_VoiceCircuitParameters::continuousEnvelopeRecord() {
  return voiceTable().continuousEnvelope;
}

ValueNameView AM_VoiceCircuitParameters::voiceAmountNames() { return ValueNameView(kVoiceAmounts); }

ValueNameView AM_VoiceCircuitParameters::voiceCountNames() {
  // Starting at the first text and stepping by the size of a ValueName lets the view stop after
  // the offered names, where passing the array would expose them all.
  return ValueNameView(kVoiceCounts[0].text, sizeof(ValueName), kOfferedVoiceCounts);
}

ValueNameView AM_VoiceCircuitParameters::modeNames() {
  return ValueNameView(kModes[0].text, sizeof(ValueName), kOfferedModes);
}

ValueNameView AM_VoiceCircuitParameters::glideModeNames() { return ValueNameView(kGlideModes); }

ValueNameView AM_VoiceCircuitParameters::bendRangeNames() { return ValueNameView(kBendRanges); }

ValueNameView AM_VoiceCircuitParameters::priorityNames() { return ValueNameView(kPriorities); }

std::int32_t AM_VoiceCircuitParameters::bendRangeSemitones(std::int32_t value) {
  if (value <= 0) return 0;
  if (value <= 24) return value;
  // 25 gives 36, and 26 or anything above gives 48.
  return value == 25 ? 36 : 48;
}

// getVoiceCount passes the parameter value on unchecked, so the clamp keeps the lookup inside the
// table: -1 gives 2, 5 gives 8 and 9 gives 16. The result is not limited to the circuit's maximum;
// the callers do that.
std::int32_t AM_VoiceCircuitParameters::voiceCountEntry(std::int32_t value) {
  if (value < 0) value = 0;
  if (value > 7) value = 7;
  return kVoiceCountTable[value];
}
