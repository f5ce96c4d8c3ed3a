#pragma once
// AudioPreferenceExtractor: the preference-file reader's storage for the engine. Entries of the
// section "AudioPrefs" (kind 3) switch the matching option of one AM_PreferencesAudio to the
// value of that name; a value name the option does not have is logged and leaves the option as
// it was; keys no option has and entries of other kinds are ignored.
//
//   AudioPreferenceExtractor extractor(*preferences);
//   loadPreferences(identity, extractor);
//
// Thread: the thread that loads the file (see AM_IPreferencesStorage).
#include "AM_IPreferencesStorage.h"

class AM_PreferencesAudio;

class AudioPreferenceExtractor : public AM_IPreferencesStorage {
 public:
  explicit AudioPreferenceExtractor(AM_PreferencesAudio& preferences)
      : mPreferences(&preferences) {}

  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t kind, std::int32_t extra) override;
  // The engine keeps nothing to answer with: null.
  const char* getPreference(const char* section, const char* key, std::int32_t id) override;
  // The engine keeps no author: nothing.
  void setAuthor(const char* author) override;

 private:
  AM_PreferencesAudio* mPreferences;
};
