// The editor's instance record and its preference store, or the editor's own store in memory.
#include "AM_ViewPreferenceAccess.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_PreferencesView.h"
#include "AM_ViewInstanceRecord.h"
#include "ProcessDescription.h"

namespace {

// The product name of a description that names no product: it keeps no preferences.
constexpr const char* kPlainProductName = "AM_Plugin";

using ListenerChange = void (AM_PreferencesView::*)(PreferenceRecord*,
                                                    AM_View_IPreferenceListener*);

// A listener joins or leaves the list of the record of section, key and id; nothing without a
// store.
void changeListener(AM_PreferencesView* preferences, ListenerChange change, const char* section,
                    const char* key, std::int32_t id, AM_View_IPreferenceListener* listener) {
  if (!preferences) return;
  (preferences->*change)(preferences->getSetupPreferences(section, key, id), listener);
}

}  // namespace

// Keeps a reference, not a copy, so the description must outlive this object.
AM_ViewPreferenceAccess::AM_ViewPreferenceAccess(const ProcessDescription& description)
    : mDescription(description) {}

// Defined here because the header only forward-declares AM_PreferencesView, which the unique_ptr
// needs complete to delete. It does not count the editor out: leave has to be called before.
AM_ViewPreferenceAccess::~AM_ViewPreferenceAccess() = default;

AM_ViewInstanceRecord* AM_ViewPreferenceAccess::instanceRecord() {
  // A cached record wins over the description: after a change of product name the old record stays
  // in use until forgetInstanceRecord. A null result is not cached, so a nameless description is
  // looked at again on the next call.
  if (mRecord) return mRecord;
  const char* name = mDescription.productName;
  if (!name[0] || std::strcmp(name, kPlainProductName) == 0) return nullptr;
  mRecord = AM_ViewInstanceRecord::findOrCreate(name);
  return mRecord;
}

// Not a pure query: the lookup can create the record, which then answers 0.
std::int32_t AM_ViewPreferenceAccess::instanceUseCount() {
  AM_ViewInstanceRecord* record = instanceRecord();
  return record ? record->useCount : 0;
}

void AM_ViewPreferenceAccess::join() {
  AM_ViewInstanceRecord* record = instanceRecord();
  if (!record) return;
  // The flag makes repeated calls count once, so that one leave balances any number of joins; a
  // second join only logs.
  if (!mJoined) {
    ++record->useCount;
    mJoined = true;
  }
  AM_STD::debugPrintf("numInstances %d", record->useCount);
}

void AM_ViewPreferenceAccess::leave() {
  // Tests the cached record instead of looking it up, so closing never creates one. With two
  // editors of a name the first leave takes the count from 2 to 1 and only logs; the second
  // reaches 0 and saves the shared store.
  if (mRecord && mJoined) {
    --mRecord->useCount;
    if (mRecord->useCount <= 0) {
      if (mRecord->preferences)
        mRecord->preferences->savePreferences(productIdentityOf(mDescription), authorName());
      else
        AM_STD::debugPrintf("Preferences of %s were kept in memory and are not saved",
                            mRecord->name);
    } else {
      AM_STD::debugPrintf("Records Still existing: %d", mRecord->useCount);
    }
  } else {
    AM_STD::debugPrintf("NO RECORD");
  }
  // Cleared on each path, so a second leave cannot lower the count again and a later join counts
  // anew.
  mJoined = false;
}

AM_PreferencesView* AM_ViewPreferenceAccess::store() {
  AM_ViewInstanceRecord* record = instanceRecord();
  if (!record) return nullptr;
  // The shared store is preferred at each call; the editor's own is made only while the record has
  // none.
  if (record->preferences) return record->preferences;
  // A 33rd instance name found no store: this editor keeps its settings in memory.
  if (!mOwnStore) {
    mOwnStore = std::make_unique<AM_PreferencesView>(record->name);
    if (!mOwnStoreLogged)
      AM_STD::debugPrintf("%s keeps its editor preferences in memory; they are not saved",
                          record->name);
    mOwnStoreLogged = true;
  }
  return mOwnStore.get();
}

void AM_ViewPreferenceAccess::set(const char* section, const char* key, const char* value,
                                  std::int32_t id, std::int32_t kind, bool saveNow, bool notify) {
  AM_PreferencesView* preferences = store();
  if (!preferences) {
    AM_STD::debugPrintf("no Inst rec to provide for prefs");
    return;
  }
  const ProductIdentity identity = productIdentityOf(mDescription);
  // The store of a name without a shared store is never written.
  preferences->setPreference(section, key, value, id, kind, &identity,
                             saveNow && preferences != mOwnStore.get(), notify);
}

const char* AM_ViewPreferenceAccess::get(const char* section, const char* key, std::int32_t id) {
  AM_PreferencesView* preferences = store();
  if (!preferences) {
    AM_STD::debugPrintf("no Inst rec to provide for prefs");
    return nullptr;
  }
  // The answer is the record's own value pointer, not a copy, so it must not be kept beyond the
  // record.
  const PreferenceRecord* record = preferences->getSetupPreferences(section, key, id);
  return record ? record->value : nullptr;
}

const char* AM_ViewPreferenceAccess::peek(const char* section, const char* key) {
  AM_PreferencesView* preferences = store();
  if (!preferences) return nullptr;
  // Walks the lists directly instead of calling get, which logs when there is no store. The
  // persisted list comes first, so its value wins when both hold the same section and key. Neither
  // argument may be null, because strcmp reads both.
  for (PreferenceRecord* list : {preferences->persistedList(), preferences->volatileList()})
    for (const PreferenceRecord* record = list; record; record = record->next)
      if (record->id == 0 && std::strcmp(record->section, section) == 0 &&
          std::strcmp(record->key, key) == 0)
        return record->value;
  return nullptr;
}

std::int32_t AM_ViewPreferenceAccess::getInt(const char* section, const char* key, std::int32_t id,
                                             std::int32_t defaultValue, std::int32_t kind) {
  if (const char* text = get(section, key, id)) {
    // Starting from the default means a stored text that yields no number answers the default; the
    // stored text is left as it is.
    std::int32_t value = defaultValue;
    AM_STD::sscanfArgs(text, "%d", &value);
    return value;
  }
  char text[32];
  // The default is stored as text, saved at once and announced to listeners, so a first read can
  // trigger notifications. Without a store the set is dropped and the default is still returned.
  AM_STD::sprintf(text, "%d", defaultValue);
  set(section, key, text, id, kind, true, true);
  return defaultValue;
}

float AM_ViewPreferenceAccess::getFloat(const char* section, const char* key, std::int32_t id,
                                        float defaultValue, std::int32_t kind) {
  if (const char* text = get(section, key, id)) {
    float value = defaultValue;
    AM_STD::sscanfArgs(text, "%f", &value);
    return value;
  }
  char text[32];
  // "%f" keeps six decimals: a default of 0.1234567 is stored as "0.123457". This call returns the
  // unrounded default, later ones the rounded text read back.
  AM_STD::sprintf(text, "%f", double(defaultValue));
  set(section, key, text, id, kind, true, true);
  return defaultValue;
}

const char* AM_ViewPreferenceAccess::getString(const char* section, const char* key,
                                               std::int32_t id, const char* defaultValue,
                                               std::int32_t kind) {
  if (const char* text = get(section, key, id)) return text;
  set(section, key, defaultValue, id, kind, true, true);
  // Reads the value back so that the caller gets the store's text where there is one; without a
  // store this is null and the caller's own pointer is returned.
  const char* stored = get(section, key, id);
  return stored ? stored : defaultValue;
}

void AM_ViewPreferenceAccess::setValueNames(const char* section, const char* key, std::int32_t id,
                                            const char (*options)[32], std::int32_t count) {
  AM_PreferencesView* preferences = store();
  if (!preferences) {
    AM_STD::debugPrintf("no Inst rec to provide for prefs");
    return;
  }
  PreferenceRecord* record = preferences->getSetupPreferences(section, key, id);
  if (!record) {
    AM_STD::debugPrintf("AM_ViewMan::setPreferenceGUIInfo -> no such prederence found: %s %s %d",
                        section ? section : "", key ? key : "", id);
    return;
  }
  // Passes the table as one flat block in which name i starts at byte i * 32, so name 2 is at byte
  // 64. A null table or a count of 0 leaves the record unchanged.
  if (options && count > 0) record->attachValueNames(&options[0][0], count);
}

void AM_ViewPreferenceAccess::registerListener(const char* section, const char* key,
                                               std::int32_t id,
                                               AM_View_IPreferenceListener* listener) {
  changeListener(store(), &AM_PreferencesView::registerListenerToPreference, section, key, id,
                 listener);
}

void AM_ViewPreferenceAccess::unregisterListener(const char* section, const char* key,
                                                 std::int32_t id,
                                                 AM_View_IPreferenceListener* listener) {
  changeListener(store(), &AM_PreferencesView::unregisterListenerToPreference, section, key, id,
                 listener);
}

void AM_ViewPreferenceAccess::forgetListener(AM_View_IPreferenceListener* listener) {
  // Uses the pointers already held instead of store(), so a departing listener never causes a
  // record or store to be made. Both stores are searched, each with its persisted and volatile
  // lists, because the caller does not say where it registered.
  for (AM_PreferencesView* preferences :
       {mRecord ? mRecord->preferences : nullptr, mOwnStore.get()}) {
    if (!preferences) continue;
    for (PreferenceRecord* list : {preferences->persistedList(), preferences->volatileList()})
      for (PreferenceRecord* record = list; record; record = record->next)
        record->removeListener(listener);
  }
}

const char* AM_ViewPreferenceAccess::authorName() {
  instanceRecord();
  // The member copy keeps the returned pointer valid until the next call, which may overwrite it.
  mAuthorText = AM_PreferencesView::author();
  if (mAuthorText.empty()) {
    AM_PreferencesView::setAuthor(mDescription.maker);
    // Read back after setting, so the answer is the text the process-wide store really holds.
    mAuthorText = AM_PreferencesView::author();
  }
  return mAuthorText.c_str();
}
