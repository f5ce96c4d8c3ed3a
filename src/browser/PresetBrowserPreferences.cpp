/*
 * Mirrors twelve yes/no preferences of one section from the editor's store into cached values. A
 * table of keys is resolved once per process into pointers to the default records, and those
 * definitions feed both the values and the lists handed to callers. Each value listens to its
 * store record, and both a store announcement and a local set() end in take(), which updates the
 * cache and runs the callback only on a real change. The key table, the menu flags and the
 * constructor's indices share one order and must be changed together.
 */
#include "PresetBrowserPreferences.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "AM_PreferencesView.h"

namespace {

constexpr const char* kSection = "PresetBrowser";
// The position of a key is its identity in this file: definitions()[6] is "Duplicate Names Folder"
// because that key stands seventh here.
constexpr std::array<const char*, 12> kKeys = {"ShowJunk",
                                               "ShowEmptyFolders",
                                               "ShowTagInspector",
                                               "ShowPresetInspector",
                                               "Always Save Into User Folder",
                                               "Generational Save",
                                               "Duplicate Names Folder",
                                               "Scan On Startup",
                                               "Profile Preset Scan",
                                               "Slow Preset Scan",
                                               "Show Folder Icons",
                                               "Consolidate Library"};
// Runs parallel to kKeys. The number of true entries must equal the array size of nine in
// menuDefinitions(): one more would write past its end, one fewer would leave a null pointer in
// the menu.
constexpr std::array<bool, 12> kInMenu = {true, true,  true, true, false, false,
                                          true, false, true, true, true,  true};

// The product's defaults table holds the records; these point into it, once for the process.
const std::array<const PreferenceDefault*, 12>& definitions() {
  // The static is filled on the first call. If the lambda throws, it stays uninitialised and the
  // next call tries again.
  static const std::array<const PreferenceDefault*, 12> found = [] {
    std::array<const PreferenceDefault*, 12> result{};
    for (std::size_t index = 0; index < kKeys.size(); ++index) {
      for (const PreferenceDefault& entry : preferenceDefaults())
        if (std::strcmp(entry.section, kSection) == 0 && std::strcmp(entry.key, kKeys[index]) == 0)
          result[index] = &entry;
      // A key without a default record stops here, so the callers can dereference all twelve
      // pointers without checking them.
      if (!result[index])
        throw std::logic_error(std::string("no preference default for ") + kKeys[index]);
    }
    return result;
  }();
  return found;
}

const std::array<const PreferenceDefault*, 9>& menuDefinitions() {
  static const std::array<const PreferenceDefault*, 9> menu = [] {
    std::array<const PreferenceDefault*, 9> result{};
    std::size_t next = 0;
    // Packs the flagged entries without gaps: indices 0 to 3 keep their place, 4 and 5 are
    // skipped, so index 6 lands in slot 4 and index 11 in slot 8.
    for (std::size_t index = 0; index < kKeys.size(); ++index)
      if (kInMenu[index]) result[next++] = definitions()[index];
    return result;
  }();
  return menu;
}

// The comparison is exact: null, "yes" and "1" all read as false.
bool isYes(const char* text) { return text && std::strcmp(text, "YES") == 0; }

}  // namespace

// The store and the definition are kept as references, so both must outlive the value.
PreferencesSyncedValue<bool>::PreferencesSyncedValue(AM_PreferencesView& store,
                                                     const PreferenceDefault& definition,
                                                     const ProductIdentity* identity,
                                                     Callback onChange)
    : mStore(store), mDefinition(definition), mIdentity(identity), mOnChange(std::move(onChange)) {
  mRecord = mStore.getSetupPreferences(definition.section, definition.key, definition.id);
  // A value made before the editor applied its defaults still needs a record to listen to.
  if (!mRecord) mRecord = mStore.applyDefault(definition);
  // Assigned directly instead of through take(), so construction never runs the callback.
  mValue = isYes(mRecord ? mRecord->value : definition.defaultValue);
  mStore.registerListenerToPreference(mRecord, this);
}

PreferencesSyncedValue<bool>::~PreferencesSyncedValue() {
  // Dropped before unregistering, so the callback cannot run any more while the value is being
  // torn down.
  mOnChange = nullptr;
  if (mRecord) mStore.unregisterListenerToPreference(mRecord, this);
}

void PreferencesSyncedValue<bool>::set(bool value) {
  mStore.setPreference(mDefinition.section, mDefinition.key, value ? "YES" : "NO", mDefinition.id,
                       mDefinition.kind, mIdentity, true, true);
  // The store has told this value already when it listens; otherwise take it here, so the
  // callback runs once either way.
  take(value);
}

void PreferencesSyncedValue<bool>::preferenceChanged(const char* key, const char* value) {
  if (isListeningTo(key)) take(isYes(value));
}

bool PreferencesSyncedValue<bool>::isListeningTo(const char* key) const {
  return key && std::strcmp(key, mDefinition.key) == 0;
}

// Both the store's announcement and set() may deliver the same change. Going from false to true,
// the first call stores true and runs the callback; the second finds the values equal and returns.
void PreferencesSyncedValue<bool>::take(bool value) {
  if (value == mValue) return;
  // Stored before the callback runs, so a callback that reads value() sees the new state.
  mValue = value;
  if (mOnChange) mOnChange(value);
}

// Each index must match the key's position in kKeys; a wrong one would tie a member to another
// preference without any error. Only showJunk gets a callback.
PresetBrowserPreferences::PresetBrowserPreferences(
    AM_PreferencesView& store, const ProductIdentity* identity,
    PreferencesSyncedValue<bool>::Callback onShowJunkChanged)
    : showJunk(store, *definitions()[0], identity, std::move(onShowJunkChanged)),
      showEmptyFolders(store, *definitions()[1], identity),
      showTagInspector(store, *definitions()[2], identity),
      showPresetInspector(store, *definitions()[3], identity),
      alwaysSaveIntoUserFolder(store, *definitions()[4], identity),
      generationalSave(store, *definitions()[5], identity),
      duplicateNamesFolder(store, *definitions()[6], identity),
      scanOnStartup(store, *definitions()[7], identity),
      profilePresetScan(store, *definitions()[8], identity),
      slowPresetScan(store, *definitions()[9], identity),
      showFolderIcons(store, *definitions()[10], identity),
      consolidateLibrary(store, *definitions()[11], identity) {}

// Compares the key with each definition in turn. An unknown key gives the same false as a switch
// that is off, so the result cannot tell them apart.
bool PresetBrowserPreferences::value(std::string_view key) const {
  for (const PreferencesSyncedValue<bool>* entry :
       {&showJunk, &showEmptyFolders, &showTagInspector, &showPresetInspector,
        &alwaysSaveIntoUserFolder, &generationalSave, &duplicateNamesFolder, &scanOnStartup,
        &profilePresetScan, &slowPresetScan, &showFolderIcons, &consolidateLibrary})
    if (key == entry->definition().key) return entry->value();
  return false;
}

// The span points into a function-local static array, so it stays valid after the call and callers
// need not copy it.
std::span<const PreferenceDefault* const> presetBrowserPreferenceDefinitions() {
  return {definitions().data(), definitions().size()};
}

std::span<const PreferenceDefault* const> presetBrowserMenuPreferences() {
  return {menuDefinitions().data(), menuDefinitions().size()};
}
