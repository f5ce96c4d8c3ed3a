#pragma once
// AM_PreferencesAudio: the engine side of the audio preferences of one product (section
// "AudioPrefs" of the preference file), shared by every engine instance of that product in the
// process (acquire/release keep at most 32). It holds, for each audio preference the product
// registers, the value currently chosen (AM_AudioPrefEnums.h), and it owns the product's
// MIDI-assign map: the editor's MIDI-assign messages arrive here through the InterCom
// ("Preferences"), change the map, rewrite the MIDI-assign file and announce the change.
//
//   AM_PreferencesAudio* preferences = AM_PreferencesAudio::acquire(identity);  // loads the file
//   preferences->findPreference("SmoothMidiCtrls")->index();                  // 1 (LIGHT)
//   AM_PreferencesAudio::release(preferences);
//
// Registered for an instrument with assignable controls: "SmoothMidiCtrls" (LIGHT),
// "BaseLatencyBuffer16" (YES), "Control A Default" (CC 2 Breath), "Control B Default"
// (CC 11 Expression); for a product that is no instrument "RT Latency Compensation" (NO)
// instead of the two controls.
//
// Thread: the chosen values are atomic pointers: read and switched from [any] thread.
// receiveCom runs where the InterCom delivers ([editor]); the MIDI-assign map has its own lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "AM_IParameterProvider.h"
#include "AM_PreferencesObject.h"
#include "AM_SmartEnum.h"
#include "ProductIdentity.h"

class AM_InterComObject;
class MidiAssignMap;

class AM_PreferencesAudio : public AM_PreferencesObject {
 public:
  static constexpr std::int32_t kMaxInstances = 32;
  static constexpr std::int32_t kMaxOptions = 13;

  // [any] The preferences of the identity's product name: an existing one is shared; a new one
  // loads the preference file into its options (AudioPreferenceExtractor). Null for a 33rd
  // product name ("ERROR more than 32 <name> AM_PreferencesAudio instances!").
  static AM_PreferencesAudio* acquire(const ProductIdentity& identity);
  // [any] Gives up one acquisition; the last one destroys the object.
  static void release(AM_PreferencesAudio* preferences);

  // Copies the names, counts the instance, registers the product's options with their
  // defaults. Does not read the file (acquire does).
  explicit AM_PreferencesAudio(const ProductIdentity& identity);
  // Deletes the MIDI-assign map; the value singletons stay.
  ~AM_PreferencesAudio() override;
  AM_PreferencesAudio(const AM_PreferencesAudio&) = delete;
  AM_PreferencesAudio& operator=(const AM_PreferencesAudio&) = delete;

  // [any] The chosen value of the registered preference with that key, or null.
  const AudioPrefEnum* findPreference(const char* key) const;
  // [any] "<key>:<value name>" into target (room: size bytes); false when the key is not
  // registered.
  bool formatPreference(char* target, std::size_t size, const char* key) const;

  // [any] The registered options, in registration order, and switching one.
  std::int32_t optionCount() const { return mOptionCount; }
  const AudioPrefEnum* option(std::int32_t position) const;
  void setOption(std::int32_t position, const AudioPrefEnum* value);

  // [editor] The MIDI-assign messages "SINGLE_MIDI_ASSIGN_CHANGED" (body "<index>-><assign
  // line>"), "ADD_MIDI_ASSIGN" (body: an assign line) and "SINGLE_MIDI_ASSIGN_DELETED" (body:
  // the index). An applied change rewrites the MIDI-assign file and sends the update message;
  // anything that cannot be applied is logged and changes nothing. Other subjects are ignored.
  void receiveCom(const char* subject, const char* body, AM_InterComObject* interCom,
                  AM_IParameterProvider* provider);
  // [editor] Posts "MIDI_ASSIGN_MAP_CHANGED" with the file write count to "Preferences",
  // "MidiLearnPane" and "MidiAssignMenu", then sends code 191 (mask 1) through the InterCom
  // object's host.
  void sendUpdateMessage(AM_InterComObject* interCom);

  // [any] The product's MIDI-assign map (owned), null until the engine sets one.
  MidiAssignMap* midiAssignMap() const;
  void setMidiAssignMap(std::unique_ptr<MidiAssignMap> map);
  // [any] Where the product's MIDI-assign file lives (the Support folder is created).
  std::optional<std::filesystem::path> midiAssignFilePath() const;

  const char* productName() const { return mProductName; }
  const char* makerName() const { return mMakerName; }
  const char* productFolderName() const { return mProductFolderName; }
  // [any] Objects alive in the process.
  static std::int32_t instanceCount();

 private:
  void registerOption(const AudioPrefEnum* value);
  // Writes the MIDI-assign file; logs the failure message with its number.
  void writeMidiAssignFile(MidiAssignMap& map, AM_IParameterProvider* provider,
                           std::int32_t failureNumber);

  char mProductFolderName[32] = {};
  char mMakerName[32] = {};
  char mProductName[32] = {};
  mutable std::mutex mMapLock;  // guards the owner, not the map
  std::unique_ptr<MidiAssignMap> mMidiAssignMap;
  // The same map for readers: the audio thread asks for it with every controller.
  std::atomic<MidiAssignMap*> mMapView{nullptr};
  std::atomic<const AudioPrefEnum*> mOptions[kMaxOptions] = {};
  std::int32_t mOptionCount = 0;
};
