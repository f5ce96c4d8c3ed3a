/*
 * Builds the value objects of the audio preferences and answers each preference's key and engine
 * setting number. An all() hands a table of names and indices to fixedValues, which on the first
 * call for that class turns it into objects and a list of pointers, and later returns the same
 * list. named() and buildValues() in the header read these lists, so names, indices and order all
 * come from the tables here. As the objects are not rebuilt, a value can be kept and compared by
 * its address.
 */
#include "AM_AudioPrefEnums.h"

#include <deque>
#include <utility>

#include "AM_ValueNames.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

// Makes the singletons of one preference in storage (stable addresses) and lists them.
template <class T>
std::vector<const T*> makeValues(std::deque<T>& storage, const Entries& entries) {
  // The list holds addresses of elements inside storage. That works because a deque does not move
  // its elements on emplace_back; a vector could reallocate and leave the earlier pointers
  // dangling.
  std::vector<const T*> list;
  for (const auto& [name, index] : entries) list.push_back(&storage.emplace_back(name, index));
  return list;
}

// The statics exist once per T, so classes that pass the same table still get separate objects:
// the "YES" of BaseLatency is not the "YES" of NKS_AutoMap. The caller builds its entries for
// every call, but only those of the first call for T are read.
template <class T>
const std::vector<const T*>& fixedValues(const Entries& entries) {
  static std::deque<T> storage;
  // storage has to be declared before list, because makeValues fills it while list is being
  // initialised.
  static const std::vector<const T*> list = makeValues(storage, entries);
  return list;
}

// Several preferences share this table, so an entry added here becomes a further value of each of
// them.
const Entries& yesNo() {
  static const Entries entries = {{"NO", 0}, {"YES", 1}};
  return entries;
}

const Entries& automaticStep() {
  static const Entries entries = {{"never", 0}, {"on load", 1}, {"if empty", 2}};
  return entries;
}

// "none", then one value per controller of the MIDI controller name list, indexed by its
// controller number.
Entries controllerEntries() {
  // "none" takes position 0, so the first controller name stands at position 1 whatever its
  // controller number is. The AM_PreferencesAudio constructor picks its defaults by position, so
  // another order here changes them.
  Entries entries = {{"none", 0}};
  // Runs at every all() of the two controller preferences, even when their lists exist already, so
  // it has to bear being repeated.
  buildMidiCcNames();
  for (const MidiCcName& controller : midiCcNames())
    entries.emplace_back(controller.text, controller.number);
  return entries;
}

}  // namespace

const std::vector<const MidiControlSmoothing*>& MidiControlSmoothing::all() {
  return fixedValues<MidiControlSmoothing>({{"OFF", 0}, {"LIGHT", 1}, {"SMOOTH", 2}});
}
// findPreference() compares this text exactly, so a value whose key changes is no longer found
// under the old one.
std::string MidiControlSmoothing::getKey() const { return "SmoothMidiCtrls"; }
std::int32_t MidiControlSmoothing::getSettingId() const { return 4; }

const std::vector<const BaseLatency*>& BaseLatency::all() {
  return fixedValues<BaseLatency>(yesNo());
}
std::string BaseLatency::getKey() const { return "BaseLatencyBuffer16"; }
std::int32_t BaseLatency::getSettingId() const { return 1; }

const std::vector<const ControlADefaultCC*>& ControlADefaultCC::all() {
  return fixedValues<ControlADefaultCC>(controllerEntries());
}
std::string ControlADefaultCC::getKey() const { return "Control A Default"; }
std::int32_t ControlADefaultCC::getSettingId() const { return -1; }

const std::vector<const ControlBDefaultCC*>& ControlBDefaultCC::all() {
  return fixedValues<ControlBDefaultCC>(controllerEntries());
}
std::string ControlBDefaultCC::getKey() const { return "Control B Default"; }
std::int32_t ControlBDefaultCC::getSettingId() const { return -1; }

const std::vector<const XY_AutoSetup*>& XY_AutoSetup::all() {
  return fixedValues<XY_AutoSetup>(automaticStep());
}
std::string XY_AutoSetup::getKey() const { return "XY Auto Setup"; }
std::int32_t XY_AutoSetup::getSettingId() const { return -1; }

const std::vector<const NKS_AutoMap*>& NKS_AutoMap::all() {
  return fixedValues<NKS_AutoMap>(yesNo());
}
std::string NKS_AutoMap::getKey() const { return "NKS Auto Map"; }
std::int32_t NKS_AutoMap::getSettingId() const { return -1; }

const std::vector<const NKS_ColourFit*>& NKS_ColourFit::all() {
  return fixedValues<NKS_ColourFit>(yesNo());
}
std::string NKS_ColourFit::getKey() const { return "NKS Colour Fit"; }
std::int32_t NKS_ColourFit::getSettingId() const { return -1; }

const std::vector<const AutoTag_Features*>& AutoTag_Features::all() {
  return fixedValues<AutoTag_Features>(automaticStep());
}
std::string AutoTag_Features::getKey() const { return "Auto Tag Features"; }
std::int32_t AutoTag_Features::getSettingId() const { return -1; }

const std::vector<const RT_LatencyCompensation*>& RT_LatencyCompensation::all() {
  return fixedValues<RT_LatencyCompensation>(yesNo());
}
std::string RT_LatencyCompensation::getKey() const { return "RT Latency Compensation"; }
std::int32_t RT_LatencyCompensation::getSettingId() const { return -1; }

const std::vector<const Sequencer_AutoRootNote*>& Sequencer_AutoRootNote::all() {
  return fixedValues<Sequencer_AutoRootNote>(yesNo());
}
std::string Sequencer_AutoRootNote::getKey() const { return "SequencerAutoRoot"; }
std::int32_t Sequencer_AutoRootNote::getSettingId() const { return -1; }

const std::vector<const Multicore_NumberOfThreads*>& Multicore_NumberOfThreads::all() {
  // The index is the number in the name, not the position: "2" is at position 0 with index 2, "8"
  // at position 6 with index 8.
  return fixedValues<Multicore_NumberOfThreads>(
      {{"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}});
}
std::string Multicore_NumberOfThreads::getKey() const { return "Number Of Threads"; }
std::int32_t Multicore_NumberOfThreads::getSettingId() const { return -1; }

const std::vector<const HQ_On_By_Default*>& HQ_On_By_Default::all() {
  return fixedValues<HQ_On_By_Default>(yesNo());
}
std::string HQ_On_By_Default::getKey() const { return "HQ Default"; }
std::int32_t HQ_On_By_Default::getSettingId() const { return -1; }

const std::vector<const Sleepy_On_By_Default*>& Sleepy_On_By_Default::all() {
  return fixedValues<Sleepy_On_By_Default>(yesNo());
}
std::string Sleepy_On_By_Default::getKey() const { return "Sleepy Default"; }
std::int32_t Sleepy_On_By_Default::getSettingId() const { return -1; }
