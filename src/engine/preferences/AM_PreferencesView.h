#pragma once
// AM_PreferencesView: the editor side's preference store of one product — (section, key, id)
// records with a text value each, the listeners of each record, the value names the editor
// attached, and the link to the product's preference file. One store per product name in the
// process, shared by every editor of that product (acquire/release keep at most 32).
//
//   AM_PreferencesView* store = AM_PreferencesView::acquire("Trommelux");
//   loadPreferences(identity, storage);             // storage forwards to setPreference
//   for (const PreferenceDefault& d : preferenceDefaults()) store->applyDefault(d);
//   store->setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, &identity, true, true);
//   AM_PreferencesView::release(store);
//
// A record the user set since the last save is marked changed: its value wins over the file's
// when the store saves, the others take what another process may have saved meanwhile.
// Persisted records (kinds 0, 1 and 3) are written to the file, newest first; every other kind
// lives only in memory. A save asked for by the load itself (on the loading thread) is skipped;
// one asked for on another thread while a load runs waits for it and is written.
// Persisted values the file's line form cannot carry are refused (logged), so the store never
// holds what a saved file would not give back.
//
// Thread: [editor]. The store has no lock of its own; the registry and the author text are
// process-wide and locked.
#include <cstdint>
#include <memory>
#include <string>

#include "AM_PreferenceDefaults.h"
#include "AM_PreferencesObject.h"
#include "PreferenceRecord.h"
#include "ProductIdentity.h"

class AM_View_IPreferenceListener;
class MidiAssignMap;

class AM_PreferencesView : public AM_PreferencesObject {
 public:
  static constexpr std::int32_t kMaxStores = 32;

  // [editor] The store of a product name: an existing one is shared ("found existing
  // AM_PreferencesView"), otherwise a new one is made and the author text cleared. Null for a
  // 33rd product name ("ERROR more than 32 <name> AM_PreferencesView instances!") or a null name.
  static AM_PreferencesView* acquire(const char* productName);
  // [editor] Gives up one acquisition; the last one destroys the store.
  static void release(AM_PreferencesView* store);

  // Stores are made by acquire; direct construction is for owners that manage one themselves.
  explicit AM_PreferencesView(const char* productName);
  // Logs the instance count after destruction, deletes the MIDI-assign map and every record.
  ~AM_PreferencesView() override;
  AM_PreferencesView(const AM_PreferencesView&) = delete;
  AM_PreferencesView& operator=(const AM_PreferencesView&) = delete;

  // Sets or creates the record (section, key, id): an existing record takes the value, is saved
  // when save is set and the calling thread runs no load, and its listeners hear of it when notify
  // is set; a new record goes to the front of its list (kind decides which), is saved likewise and
  // calls no listener. Texts are cut to 31 characters. Returns the record, or null when a persisted
  // value cannot be written to the file (logged, nothing changed).
  PreferenceRecord* setPreference(const char* section, const char* key, const char* value,
                                  std::int32_t id, std::int32_t kind,
                                  const ProductIdentity* identity, bool save, bool notify);
  // The record, persisted list first; logs "AM_PreferencesView::getSetupPreferences: NO PREFS
  // LOADED" when the persisted list is empty.
  PreferenceRecord* getSetupPreferences(const char* section, const char* key, std::int32_t id);
  // Listener lists of a record; null arguments are logged and change nothing.
  void registerListenerToPreference(PreferenceRecord* record,
                                    AM_View_IPreferenceListener* listener);
  void unregisterListenerToPreference(PreferenceRecord* record,
                                      AM_View_IPreferenceListener* listener);
  // Writes "com.<maker>.<product>.Preferences.txt" of the user's settings folder with the
  // persisted list, merged with what another process saved meanwhile (writePreferencesFile); the
  // records then count as unchanged. False on failure.
  bool savePreferences(const ProductIdentity& identity, const char* author);
  // Creates the default's record when the store has none (without saving) and attaches the
  // default's value names. Returns the record (null when refused).
  PreferenceRecord* applyDefault(const PreferenceDefault& preferenceDefault);

  const char* productName() const { return mName; }
  // Grows whenever a record is added or takes a value: a reader that keeps what it read by name
  // reads again only when it moved.
  std::uint64_t revision() const { return mRevision; }
  PreferenceRecord* persistedList() const { return mPersisted; }
  PreferenceRecord* volatileList() const { return mVolatile; }
  // The product's MIDI-assign map; the store owns it.
  MidiAssignMap* midiAssignMap() const { return mMidiAssignMap.get(); }
  void setMidiAssignMap(std::unique_ptr<MidiAssignMap> map);

  // [editor] The process-wide author text (at most 127 characters), written by every save.
  static std::string author();
  static void setAuthor(const char* author);
  // [any] Stores alive in the process.
  static std::int32_t instanceCount();

 private:
  static PreferenceRecord* find(PreferenceRecord* list, const char* section, const char* key,
                                std::int32_t id);
  static void deleteList(PreferenceRecord* list);

  char mName[32] = {};
  std::unique_ptr<MidiAssignMap> mMidiAssignMap;
  std::uint64_t mRevision = 0;
  PreferenceRecord* mPersisted = nullptr;
  PreferenceRecord* mVolatile = nullptr;
};
