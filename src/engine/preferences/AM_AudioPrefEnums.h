#pragma once
// The audio preferences: one AudioPrefEnum subclass per preference key, each with its values as
// process-wide singletons (made on first use, kept until exit). all() lists a preference's
// values in order, named() finds one:
//
//   const MidiControlSmoothing* light = MidiControlSmoothing::named("LIGHT");
//   light->getKey();          // "SmoothMidiCtrls"
//   light->getSettingId();    // 4: the engine's controller smoothing mode
//
// Keys, values (index) and the engine setting each applies to (-1: none):
//   MidiControlSmoothing       "SmoothMidiCtrls"          OFF 0, LIGHT 1, SMOOTH 2       4
//   BaseLatency                "BaseLatencyBuffer16"      NO 0, YES 1                    1
//   ControlADefaultCC          "Control A Default"        none 0, then one value per MIDI
//   ControlBDefaultCC          "Control B Default"        controller name, indexed by its
//                                                         controller number (separate objects)
//   XY_AutoSetup               "XY Auto Setup"            never 0, on load 1, if empty 2
//   AutoTag_Features           "Auto Tag Features"        never 0, on load 1, if empty 2
//   Multicore_NumberOfThreads  "Number Of Threads"        "2" 2 ... "8" 8
//   NKS_AutoMap, NKS_ColourFit, RT_LatencyCompensation, Sequencer_AutoRootNote,
//   HQ_On_By_Default, Sleepy_On_By_Default ("NKS Auto Map", "NKS Colour Fit",
//   "RT Latency Compensation", "SequencerAutoRoot", "HQ Default", "Sleepy Default"): NO 0, YES 1
// All but the first two apply to no engine setting.
//
// Thread: [any]; the lists are built once, thread-safely.
#include <cstdint>
#include <string>
#include <vector>

#include "AM_SmartEnum.h"

// The shared part of every audio preference class: its value list is Derived::all().
template <class Derived>
class AudioPrefEnumOf : public AudioPrefEnum {
 public:
  using AudioPrefEnum::AudioPrefEnum;

  // The value of that name (exactly), or null.
  static const Derived* named(const std::string& name) {
    for (const Derived* value : Derived::all())
      if (value->getName() == name) return value;
    return nullptr;
  }

 protected:
  void buildValues(std::vector<const SmartEnum*>& values) const override {
    for (const Derived* value : Derived::all()) values.push_back(value);
  }
};

#define TRX_DECLARE_AUDIO_PREF(Class)                 \
  class Class final : public AudioPrefEnumOf<Class> { \
   public:                                            \
    using AudioPrefEnumOf<Class>::AudioPrefEnumOf;    \
    static const std::vector<const Class*>& all();    \
    std::string getKey() const override;              \
    std::int32_t getSettingId() const override;       \
  }

TRX_DECLARE_AUDIO_PREF(MidiControlSmoothing);
TRX_DECLARE_AUDIO_PREF(BaseLatency);
TRX_DECLARE_AUDIO_PREF(ControlADefaultCC);
TRX_DECLARE_AUDIO_PREF(ControlBDefaultCC);
TRX_DECLARE_AUDIO_PREF(XY_AutoSetup);
TRX_DECLARE_AUDIO_PREF(NKS_AutoMap);
TRX_DECLARE_AUDIO_PREF(NKS_ColourFit);
TRX_DECLARE_AUDIO_PREF(AutoTag_Features);
TRX_DECLARE_AUDIO_PREF(RT_LatencyCompensation);
TRX_DECLARE_AUDIO_PREF(Sequencer_AutoRootNote);
TRX_DECLARE_AUDIO_PREF(Multicore_NumberOfThreads);
TRX_DECLARE_AUDIO_PREF(HQ_On_By_Default);
TRX_DECLARE_AUDIO_PREF(Sleepy_On_By_Default);

#undef TRX_DECLARE_AUDIO_PREF
