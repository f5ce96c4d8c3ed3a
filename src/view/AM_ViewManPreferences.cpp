// The view manager's instance record and its door to the editor preference store.
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_PreferenceFile.h"
#include "AM_PreferencesView.h"
#include "AM_ViewInstanceRecord.h"
#include "AM_ViewMan.h"

namespace {

// The product name of a description that names no product: it keeps no preferences.
constexpr const char* kPlainProductName = "AM_Plugin";

}  // namespace

AM_ViewInstanceRecord* AM_ViewMan::getInstanceRecord() {
  if (mInstanceRecord) return mInstanceRecord;
  const char* name = mProcessDescription.productName;
  if (!name[0] || std::strcmp(name, kPlainProductName) == 0) return nullptr;
  mInstanceRecord = AM_ViewInstanceRecord::findOrCreate(name);
  return mInstanceRecord;
}

std::int32_t AM_ViewMan::getInstanceRecordUseCount() {
  AM_ViewInstanceRecord* record = getInstanceRecord();
  return record ? record->useCount : 0;
}

void AM_ViewMan::joinInstanceRecord() {
  AM_ViewInstanceRecord* record = getInstanceRecord();
  if (!record) return;
  if (!mJoinedInstanceRecord) {
    ++record->useCount;
    mJoinedInstanceRecord = true;
  }
  AM_STD::debugPrintf("numInstances %d", record->useCount);
}

AM_PreferencesView* AM_ViewMan::preferenceStore() {
  AM_ViewInstanceRecord* record = getInstanceRecord();
  if (!record) return nullptr;
  if (record->preferences) return record->preferences;
  // A 33rd instance name found no store: this editor keeps its settings in memory.
  if (!mOwnPreferences) {
    mOwnPreferences = std::make_unique<AM_PreferencesView>(record->name);
    if (!mOwnPreferencesLogged)
      AM_STD::debugPrintf("%s keeps its editor preferences in memory; they are not saved",
                          record->name);
    mOwnPreferencesLogged = true;
  }
  return mOwnPreferences.get();
}

AM_PreferencesView* AM_ViewMan::getPreferencesView() { return preferenceStore(); }

const char* AM_ViewMan::getAuthorName() {
  getInstanceRecord();
  mAuthorText = AM_PreferencesView::author();
  if (mAuthorText.empty()) {
    AM_PreferencesView::setAuthor(mProcessDescription.maker);
    mAuthorText = AM_PreferencesView::author();
  }
  return mAuthorText.c_str();
}

void AM_ViewMan::setAuthor(const char* author) { AM_PreferencesView::setAuthor(author); }

void AM_ViewMan::storePreference(const char* section, const char* key, const char* value,
                                 std::int32_t id, std::int32_t kind, bool saveNow, bool notify) {
  AM_PreferencesView* store = preferenceStore();
  if (!store) {
    AM_STD::debugPrintf("no Inst rec to provide for prefs");
    return;
  }
  const ProductIdentity identity = productIdentityOf(mProcessDescription);
  // The store of a name without a shared store is never written.
  store->setPreference(section, key, value, id, kind, &identity,
                       saveNow && store != mOwnPreferences.get(), notify);
}

void AM_ViewMan::setPreference(const char* section, const char* key, const char* value,
                               std::int32_t id, std::int32_t kind, bool saveNow) {
  storePreference(section, key, value, id, kind, saveNow, true);
}

void AM_ViewMan::setPreference(const char* section, const char* key, const char* value,
                               std::int32_t id, std::int32_t kind, std::int32_t /*extra*/) {
  storePreference(section, key, value, id, kind, false, true);
}

void AM_ViewMan::setPreferenceQuietly(const char* section, const char* key, const char* value,
                                      std::int32_t id, std::int32_t kind, bool saveNow) {
  storePreference(section, key, value, id, kind, saveNow, false);
}

const char* AM_ViewMan::getPreference(const char* section, const char* key, std::int32_t id) {
  AM_PreferencesView* store = preferenceStore();
  if (!store) {
    AM_STD::debugPrintf("no Inst rec to provide for prefs");
    return nullptr;
  }
  const PreferenceRecord* record = store->getSetupPreferences(section, key, id);
  return record ? record->value : nullptr;
}

std::int32_t AM_ViewMan::getIntPreference(const char* section, const char* key, std::int32_t id,
                                          std::int32_t defaultValue, std::int32_t kind) {
  if (const char* text = getPreference(section, key, id)) {
    std::int32_t value = defaultValue;
    AM_STD::sscanfArgs(text, "%d", &value);
    return value;
  }
  char text[32];
  AM_STD::sprintf(text, "%d", defaultValue);
  setPreference(section, key, text, id, kind, true);
  return defaultValue;
}

float AM_ViewMan::getFloatPreference(const char* section, const char* key, std::int32_t id,
                                     float defaultValue, std::int32_t kind) {
  if (const char* text = getPreference(section, key, id)) {
    float value = defaultValue;
    AM_STD::sscanfArgs(text, "%f", &value);
    return value;
  }
  char text[32];
  AM_STD::sprintf(text, "%f", double(defaultValue));
  setPreference(section, key, text, id, kind, true);
  return defaultValue;
}

const char* AM_ViewMan::getStringPreference(const char* section, const char* key, std::int32_t id,
                                            const char* defaultValue, std::int32_t kind) {
  if (const char* text = getPreference(section, key, id)) return text;
  setPreference(section, key, defaultValue, id, kind, true);
  const char* stored = getPreference(section, key, id);
  return stored ? stored : defaultValue;
}

std::int32_t AM_ViewMan::getPreferenceInt(const char* section, const char* key,
                                          std::int32_t defaultValue) {
  return getIntPreference(section, key, 0, defaultValue, 1);
}

float AM_ViewMan::getPreferenceFloat(const char* section, const char* key, float defaultValue) {
  return getFloatPreference(section, key, 0, defaultValue, 1);
}

void AM_ViewMan::setPreferenceGUIInfo(const char* section, const char* key, std::int32_t id,
                                      const char (*options)[32], std::int32_t count) {
  AM_PreferencesView* store = preferenceStore();
  if (!store) {
    AM_STD::debugPrintf("no Inst rec to provide for prefs");
    return;
  }
  PreferenceRecord* record = store->getSetupPreferences(section, key, id);
  if (!record) {
    AM_STD::debugPrintf("AM_ViewMan::setPreferenceGUIInfo -> no such prederence found: %s %s %d",
                        section ? section : "", key ? key : "", id);
    return;
  }
  if (options && count > 0) record->attachValueNames(&options[0][0], count);
}

void AM_ViewMan::registerPreferenceListener(const char* section, const char* key, std::int32_t id,
                                            AM_View_IPreferenceListener* listener) {
  AM_PreferencesView* store = preferenceStore();
  if (!store) return;
  store->registerListenerToPreference(store->getSetupPreferences(section, key, id), listener);
}

void AM_ViewMan::unregisterPreferenceListener(const char* section, const char* key, std::int32_t id,
                                              AM_View_IPreferenceListener* listener) {
  AM_PreferencesView* store = preferenceStore();
  if (!store) return;
  store->unregisterListenerToPreference(store->getSetupPreferences(section, key, id), listener);
}

void AM_ViewMan::forgetPreferenceListener(AM_View_IPreferenceListener* listener) {
  for (AM_PreferencesView* store :
       {mInstanceRecord ? mInstanceRecord->preferences : nullptr, mOwnPreferences.get()}) {
    if (!store) continue;
    for (PreferenceRecord* list : {store->persistedList(), store->volatileList()})
      for (PreferenceRecord* record = list; record; record = record->next)
        record->removeListener(listener);
  }
}

void AM_ViewMan::unregisterViewsPreferenceListeners() {
  AM_STD::debugPrintf("AM_ViewMan::unregisterViewsPreferenceListeners");
  std::vector<const AM_ViewPreferenceDescription*> descriptions;
  getPreferenceDescriptions(descriptions);
  for (const AM_ViewPreferenceDescription* description : descriptions) {
    if (!wantsPreference(description->key)) continue;
    AM_STD::debugPrintf("unregister %s from prefs", "ViewMan");
    unregisterPreferenceListener(description->section, description->key, description->id, this);
  }
}

void AM_ViewMan::readViewProperty(const char* name, std::int32_t id, const char* value) {
  if (!name || !value) return;
  if (std::strcmp(name, "ObjectInstance") == 0) {
    std::int32_t counter = mInstanceCounter;
    AM_STD::sscanfArgs(value, "%d", &counter);
    mInstanceCounter = counter;
  } else if (std::strcmp(name, "Author") == 0) {
    setAuthor(value);
  } else if (std::strcmp(name, "Preference") == 0) {
    setPreferenceFromValueString(id, value, *this);
  }
}
