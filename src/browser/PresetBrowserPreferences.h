#pragma once
// The preset browser's twelve switches of section "PresetBrowser", each mirrored from the
// editor's preference store: a value caches the stored "YES"/"NO", follows every change the
// store announces and writes itself back. Every list of an editor holds its own twelve values;
// they all follow the one store, so a change made through one list reaches each list once.
//
//   PresetBrowserPreferences preferences(store, &identity, [&](bool on) { showJunkChanged(on); });
//   if (preferences.showTagInspector.value()) ...
//   preferences.showJunk.set(true);   // stored, saved, and every list's callback runs once
//
// Thread: [editor], as the store's listener calls.
#include <functional>
#include <span>
#include <string>

#include "AM_PreferenceDefaults.h"
#include "AM_View_IPreferenceListener.h"

class AM_PreferencesView;
struct PreferenceRecord;
struct ProductIdentity;

template <typename T>
class PreferencesSyncedValue;

template <>
class PreferencesSyncedValue<bool> final : public AM_View_IPreferenceListener {
 public:
  using Callback = std::function<void(bool)>;

  // Reads the stored text (the default's when nothing is stored; only "YES" is true) and
  // listens to the record, which it makes from the default when the store has none yet.
  PreferencesSyncedValue(AM_PreferencesView& store, const PreferenceDefault& definition,
                         const ProductIdentity* identity, Callback onChange = {});
  ~PreferencesSyncedValue() override;
  PreferencesSyncedValue(const PreferencesSyncedValue&) = delete;
  PreferencesSyncedValue& operator=(const PreferencesSyncedValue&) = delete;

  bool value() const { return mValue; }
  // Writes "YES" or "NO", saving the preference file and telling every listener of the record.
  void set(bool value);
  const PreferenceDefault& definition() const { return mDefinition; }

  void preferenceChanged(const char* key, const char* value) override;
  bool isListeningTo(const char* key) const;

 private:
  void take(bool value);

  AM_PreferencesView& mStore;
  const PreferenceDefault& mDefinition;
  const ProductIdentity* mIdentity;
  PreferenceRecord* mRecord = nullptr;
  Callback mOnChange;
  bool mValue = false;
};

class PresetBrowserPreferences {
 public:
  // onShowJunkChanged runs when "ShowJunk" changes, with the new value.
  PresetBrowserPreferences(AM_PreferencesView& store, const ProductIdentity* identity,
                           PreferencesSyncedValue<bool>::Callback onShowJunkChanged);

  PreferencesSyncedValue<bool> showJunk;
  PreferencesSyncedValue<bool> showEmptyFolders;
  PreferencesSyncedValue<bool> showTagInspector;
  PreferencesSyncedValue<bool> showPresetInspector;
  PreferencesSyncedValue<bool> alwaysSaveIntoUserFolder;
  PreferencesSyncedValue<bool> generationalSave;
  PreferencesSyncedValue<bool> duplicateNamesFolder;
  PreferencesSyncedValue<bool> scanOnStartup;
  PreferencesSyncedValue<bool> profilePresetScan;
  PreferencesSyncedValue<bool> slowPresetScan;
  PreferencesSyncedValue<bool> showFolderIcons;
  PreferencesSyncedValue<bool> consolidateLibrary;

  // The value of a key (false for a key that is none of the twelve).
  bool value(std::string_view key) const;
};

// The twelve definitions of section "PresetBrowser", in the order of the values above.
std::span<const PreferenceDefault* const> presetBrowserPreferenceDefinitions();
// The nine the preferences menu shows (all but "Always Save Into User Folder", "Generational
// Save" and "Scan On Startup"), in the same order.
std::span<const PreferenceDefault* const> presetBrowserMenuPreferences();
