/*
 * Applies loaded preference entries to the engine's audio options, finding the option by key and
 * then its value by name. Nothing is stored here, so reads have no answer.
 */
#include "AudioPreferenceExtractor.h"

#include "AM_DebugLog.h"
#include "AM_PreferencesAudio.h"

void AudioPreferenceExtractor::setPreference(const char* section, const char* key,
                                             const char* value, std::int32_t id, std::int32_t kind,
                                             std::int32_t extra) {
  (void)section;
  (void)id;
  (void)extra;
  // Kind alone selects the audio entries; the section is not compared.
  if (kind != 3 || !key) return;
  for (std::int32_t i = 0; i < mPreferences->optionCount(); ++i) {
    const AudioPrefEnum* current = mPreferences->option(i);
    // Empty option slots are skipped.
    if (!current || current->getKey() != key) continue;
    if (const AudioPrefEnum* chosen = current->findPreferenceValue(value ? value : ""))
      mPreferences->setOption(i, chosen);
    else
      AM_STD::debugPrintf(
          "Warning! AudioPreferenceExtractor::setPreference didn't find matching preference "
          "value for \"%s\"",
          value ? value : "");
    // The first option with the key ends the search, whether or not its value was found.
    return;
  }
}

const char* AudioPreferenceExtractor::getPreference(const char* section, const char* key,
                                                    std::int32_t id) {
  (void)section;
  (void)key;
  (void)id;
  return nullptr;
}

void AudioPreferenceExtractor::setAuthor(const char* author) { (void)author; }
