/*
 * Describes one oscillator lane of the block to the parameter system: a constant table gives
 * ranges and defaults, name lists give the texts of the stepped values, and a list of member
 * pointers leads to the lane's values in the block's record. These three are tied together only by
 * position, so a parameter keeps the same index in each of them. Selectors of patch signals are
 * the exception, taking their range and names from the front base. When a state has been read, one
 * stored depth may also be rescaled for earlier revisions.
 */
#include "Vendrak_ModOsc.h"

#include <atomic>

#include "AM_DebugLog.h"
#include "Vendrak_OscRecords.h"

namespace {

constexpr std::uint32_t kKnob = 0xf;  // fine steps, smoothed, automatable, MIDI-learnable

// The patch selectors hold maximum 0 here; getParameterInfo publishes the block's range.
constexpr ParameterSpec kModOscRows[Vendrak_ModOsc::kParameterCount] = {
    {"TMode", "TuneModus", k_int, 0.f, 4.f, 0.f, 0},
    {"Tune", "Tune", k_float, 0.f, 24.f, 0.f, kKnob},
    {"FineTy", "FineTuneType", k_int, 0.f, 3.f, 0.f, 0},
    {"Fine", "FineTune", k_float, -50.f, 50.f, 0.f, kKnob},
    {"Phase", "Phase", k_float, 0.f, 100.f, 0.f, kKnob},
    {"Reset", "PhaseReset", k_int, 0.f, 2.f, 1.f, 0},
    {"PMSrc", "PhaseModSrc", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"PMDpt", "PhaseModDepth", k_float, -100.f, 100.f, 0.f, kKnob},
    {"PMRes", "PhaseModRes", k_int, 0.f, 6.f, 2.f, k_automatable},
    {"FMSrc", "FreqModSrc", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"FMDpt", "FreqModDepth", k_float, -50.f, 50.f, 0.f, kKnob},
    {"FMRes", "FreqModRes", k_int, 0.f, 2.f, 2.f, k_automatable},
    {"Vol", "Volume", k_float, 0.f, 100.f, 50.f, kKnob},
    {"VMSc", "VolumeModSrc", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"VMDpt", "VolumeModDepth", k_float, -100.f, 100.f, 0.f, kKnob},
    {"PDWv1", "PDWave1", k_int, 0.f, 7.f, 0.f, 0},
    {"PDWv2", "PDWave2", k_int, 0.f, 8.f, 0.f, 0},
    {"PDVal", "PDValue", k_float, 0.f, 100.f, 0.f, kKnob},
    {"PDSrc", "PDModSrc", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"PDDpt", "PDModDepth", k_float, -100.f, 100.f, 0.f, kKnob},
    {"FType", "FractalType", k_int, 0.f, 3.f, 0.f, 0},
    {"FVal", "FractalValue", k_float, 0.f, 5.f, 0.f, kKnob},
    {"FSrc", "FractalModSrc", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"FDpt", "FractalModDepth", k_float, -5.f, 5.f, 0.f, kKnob},
    {"Label", "Label", k_chunkText, 0.f, 32.f, 0.f, 0x8000000},
};

const ParameterInfo* modOscTable() { return VendrakOsc::records<kModOscRows>(); }

// The lists hold one name more for "TMode" and "FineTy" than is published.
constexpr ValueName kTuneModes[5] = {
    {"Semitone"}, {"Overtone"}, {"Undertone"}, {"Hertz"}, {"Clocked"}};
constexpr ValueName kFineTypes[4] = {{"Cents"}, {"5 Hertz"}, {"Beats"}, {"Multiply"}};
constexpr ValueName kResets[3] = {{"random"}, {"gate"}, {"catch"}};
constexpr ValueName kPmResolutions[7] = {{"PM fine"},  {"PM medium"}, {"PM coarse"}, {"lin 100Hz"},
                                         {"lin 1kHz"}, {"rel fine"},  {"rel coarse"}};
constexpr ValueName kFmResolutions[3] = {{"Cents"}, {"5 Semi"}, {"50 Semi"}};
constexpr ValueName kWaves[9] = {{"Same"},    {"Saw"},   {"Square"}, {"Impulse"}, {"2Pulse"},
                                 {"HalfSaw"}, {"Res I"}, {"Res II"}, {"Res III"}};
constexpr ValueName kFractals[4] = {{"off"}, {"Saw"}, {"Tri"}, {"Max"}};

// Names the five rows whose table maximum is 0. Both the range and the name lookup ask here, so a
// new patch selector has to be added to this test as well as to the table.
bool isModOscPatchSelector(std::int32_t k) {
  return k == Vendrak_ModOsc::kPMSrc || k == Vendrak_ModOsc::kFMSrc || k == Vendrak_ModOsc::kVMSc ||
         k == Vendrak_ModOsc::kPDSrc || k == Vendrak_ModOsc::kFSrc;
}

// Makes a view of the leading entries of a list, stepping by the size of a whole ValueName from
// one text to the next; count must not exceed the length of the list.
ValueNameView first(const ValueName* list, std::int32_t count) {
  return ValueNameView(list[0].text, sizeof(ValueName), count);
}

}  // namespace

Vendrak_ModOsc::Vendrak_ModOsc(AM_AudioMan* engine, const char* name, Vendrak_Osc* block,
                               std::int32_t lane)
    : Vendrak_OscFront(engine, name, block, lane, kParameterCount, "OSC %d") {
  (void)modOscTable();
}

Vendrak_ModOsc::~Vendrak_ModOsc() = default;

void Vendrak_ModOsc::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  // The base handles every message first; the code below then works on the parameter values as
  // they stand after that.
  Vendrak_OscFront::receive(sender, code, argument, data);
  // For this message the argument is compared as a state revision: 0 or less and anything after
  // kLastHalvedRevision leave the depth as it was read.
  if (code != kMsgStateRead || argument < 1 || argument > kLastHalvedRevision || !mBlock) return;
  // Adding 0.5 before truncation rounds to the nearest step, so a stored 2.9999 counts as 3.
  const auto resolution = std::int32_t(getOwnParameter(kPMRes) + 0.5f);
  if (resolution != 3 && resolution != 4) return;  // "lin 100Hz", "lin 1kHz"
  // The block's quality setting is read at this moment, so its value has to be in place before
  // this message arrives; from 1 upwards the depth is kept.
  if (std::int32_t(mBlock->getOwnParameter(Vendrak_Osc::kQly)) >= 1) return;
  // A depth of 80 becomes 40 and -30 becomes -15. Nothing records that the halving took place, so
  // a second such message would halve the value again.
  const float depth = 0.5f * getOwnParameter(kPMDpt);
  setOwnParameter(kPMDpt, depth, true);
  AM_STD::debugPrintf("Vendrak_ModOsc::receiveMessage setting PhaseModDepth to %f", double(depth));
}

std::optional<ParameterInfo> Vendrak_ModOsc::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  const ParameterInfo& stored = modOscTable()[localIndex];
  return isModOscPatchSelector(localIndex) ? patchSelector(stored, localIndex) : stored;
}

std::int32_t Vendrak_ModOsc::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  switch (localIndex) {
    case kTMode:
      names = first(kTuneModes, 4);
      break;
    case kFineTy:
      names = first(kFineTypes, 3);
      break;
    case kReset:
      names = ValueNameView(kResets);
      break;
    case kPMRes:
      names = ValueNameView(kPmResolutions);
      break;
    case kFMRes:
      names = ValueNameView(kFmResolutions);
      break;
    case kPDWv1:
      // The first wave has no "Same" entry, so its names start one place later: value 2 reads
      // "Impulse" here but "Square" for the second wave.
      names = first(kWaves + 1, 8);
      break;
    case kPDWv2:
      names = ValueNameView(kWaves);
      break;
    case kFType:
      names = ValueNameView(kFractals);
      break;
    default:
      // Patch selectors leave here with the count that patchNames returns; other indices without
      // names get an empty view.
      if (isModOscPatchSelector(localIndex)) return patchNames(names);
      names = ValueNameView();
      break;
  }
  return names.count();
}

void* Vendrak_ModOsc::getParameterPointer(std::int32_t localIndex) {
  if (localIndex == kLabel) return mLabel;
  using P = Vendrak_OscParams;
  // The order of these members must follow the table rows: index 7 is "PMDpt" there and pmDepth
  // here. Inserting a parameter in one place alone would shift the later ones onto the wrong
  // values.
  return laneField(localIndex, &P::tuneMode, &P::tune, &P::fineType, &P::fine, &P::phase,
                   &P::phaseReset, &P::pmSource, &P::pmDepth, &P::pmResolution, &P::fmSource,
                   &P::fmDepth, &P::fmResolution, &P::volume, &P::volumeSource, &P::volumeModDepth,
                   &P::pdWave1, &P::pdWave2, &P::pdValue, &P::pdSource, &P::pdDepth,
                   &P::fractalType, &P::fractalValue, &P::fractalSource, &P::fractalDepth);
}
