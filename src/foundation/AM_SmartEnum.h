#pragma once
// SmartEnum: a named value that knows every value of its enumeration. Its users: the audio
// preferences, where AudioPrefEnum adds the value's number, the preference key it belongs to and
// the engine setting it applies to, and the keys of the NKS metadata chunks. Each enumeration
// is a subclass whose values are process-wide singletons; a preference store holds a pointer to
// the value currently chosen, and choosing another value replaces the pointer:
//
//   const AudioPrefEnum* light = MidiControlSmoothing::named("LIGHT");
//   const SmartEnum* smooth = light->findValue("SMOOTH");   // the SMOOTH singleton
//
// Thread: [any]. The value list is filled on first use under a process-wide lock; names,
// numbers, keys and setting ids never change.
#include <cstdint>
#include <string>
#include <vector>

class SmartEnum {
 public:
  explicit SmartEnum(std::string name) : mName(std::move(name)) {}
  // Copies the name, the value list and whether it was built.
  SmartEnum(const SmartEnum& other);
  SmartEnum& operator=(const SmartEnum&) = delete;
  virtual ~SmartEnum() = default;

  // The first value of the enumeration whose name equals the text exactly, or null. Builds the
  // value list when it has not been built yet.
  virtual const SmartEnum* findValue(const std::string& name) const;
  std::string getName() const { return mName; }
  // The values in list order (built when needed).
  std::vector<const SmartEnum*> values() const;

 protected:
  // Appends the enumeration's values to the list, in order.
  virtual void buildValues(std::vector<const SmartEnum*>& values) const = 0;

 private:
  void ensureValues() const;

  std::string mName;
  mutable std::vector<const SmartEnum*> mValues;
  mutable bool mValuesBuilt = false;
};

class AudioPrefEnum : public SmartEnum {
 public:
  AudioPrefEnum(std::string name, std::int32_t index) : SmartEnum(std::move(name)), mIndex(index) {}
  AudioPrefEnum(const AudioPrefEnum& other) = default;

  // The preference key ("SmoothMidiCtrls", ...).
  virtual std::string getKey() const = 0;
  // The engine setting the value's index applies to, or -1 for none.
  virtual std::int32_t getSettingId() const = 0;

  std::int32_t index() const { return mIndex; }
  // findValue of an audio preference: the value as an AudioPrefEnum.
  const AudioPrefEnum* findPreferenceValue(const std::string& name) const;

 private:
  std::int32_t mIndex;
};
