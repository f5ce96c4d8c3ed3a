#pragma once
// PreferenceRecord: one preference of a store — section, key and id identify it, value is its
// text — with the listeners that hear of its changes and, once the editor attached them, the
// names its value may take. Records form singly linked lists (next); the store that made them
// owns and deletes them.
//
// Kinds: 0 and 1 (editor preferences) and 3 (audio preferences, section "AudioPrefs") are
// persisted, i.e. written to the preference file; every other kind lives only in memory.
//
// Texts hold at most 31 characters; longer ones are cut. Thread: [editor] (one store, one
// thread at a time).
#include <cstdint>
#include <vector>

class AM_View_IPreferenceListener;

struct PreferenceRecord {
  static constexpr std::int32_t kFieldSize = 32;

  PreferenceRecord() = default;
  PreferenceRecord(const PreferenceRecord&) = delete;
  PreferenceRecord& operator=(const PreferenceRecord&) = delete;
  // Frees the value names; the listeners are not owned.
  ~PreferenceRecord();

  char section[kFieldSize] = {};
  char key[kFieldSize] = {};
  char value[kFieldSize] = {};
  std::int32_t id = 0;
  std::int32_t kind = 0;
  // Set by the store when the user changed the value since it was read or last saved: a save
  // writes it over the file's (another process's) value; an unchanged record gives way.
  bool changed = false;
  PreferenceRecord* next = nullptr;
  std::int32_t valueNameMode = -1;  // 2 once value names are attached
  std::int32_t valueNameCount = 0;
  std::vector<AM_View_IPreferenceListener*> listeners;  // each at most once
  char* valueNames = nullptr;  // tracked block of valueNameCount names of 32 characters

  // Whether records of a kind are written to the preference file.
  static bool isPersistedKind(std::int32_t kind) { return kind == 0 || kind == 1 || kind == 3; }

  // Copies text into one of the 32-character fields, cut to 31 characters (null: empty).
  static void copyField(char (&field)[kFieldSize], const char* text);

  // Replaces the value names by a tracked copy of count names of 32 characters each (cut to
  // 31); value-name mode 2.
  void attachValueNames(const char* names, std::int32_t count);
  // The value name at a position, or null.
  const char* valueName(std::int32_t position) const;
  // Appends the listener unless it is there already; removes it (later ones move up).
  void addListener(AM_View_IPreferenceListener* listener);
  void removeListener(AM_View_IPreferenceListener* listener);
};
