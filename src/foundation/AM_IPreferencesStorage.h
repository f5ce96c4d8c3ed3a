#pragma once
// AM_IPreferencesStorage: where the preference-file reader hands each entry it reads. The
// editor's view manager implements it (forwarding to its AM_PreferencesView) and so does the
// engine's AudioPreferenceExtractor.
//
// Thread: called on the thread that loads the file, while the process-wide preference-file
// lock is held: an implementation must not write a preference file from these calls.
#include <cstdint>

class AM_IPreferencesStorage {
 public:
  virtual ~AM_IPreferencesStorage() = default;
  // One "Preference" entry: kind 3 for the section "AudioPrefs", 0 for every other section;
  // extra is 0. Texts are NUL-terminated and live only for the call.
  virtual void setPreference(const char* section, const char* key, const char* value,
                             std::int32_t id, std::int32_t kind, std::int32_t extra) = 0;
  // The stored value text, or null.
  virtual const char* getPreference(const char* section, const char* key, std::int32_t id) = 0;
  // The value of an "Author" line.
  virtual void setAuthor(const char* author) = 0;
};
