/*
 * Keeps the preference records of one product in two singly linked lists, one for the kinds the
 * file stores and one for the rest. Setting a value and applying a default both end in
 * setPreference, the single place that creates a record or changes its value; it searches first,
 * then checks, links or updates, saves, and finally notifies. Saving hands the persisted list to
 * the file writer and clears the changed marks only when the write succeeded. The store registry,
 * the author text and the instance counter are shared by all stores of the process.
 */
#include "AM_PreferencesView.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_PreferenceFile.h"
#include "AM_SharedRegistry.h"
#include "AM_View_IPreferenceListener.h"
#include "MidiAssignMap.h"

namespace {

// Counts constructions and destructions, so a store built directly counts as well as one made
// through acquire.
std::atomic<std::int32_t> gViewInstanceCount{0};

// The lock guards text; author() and setAuthor() hold it for the whole copy, so a reader can't see
// half of a new author.
struct AuthorText {
  std::mutex lock;
  char text[128] = {};
};

AuthorText& authorText() {
  // Constructed on first use, which C++ makes thread-safe, so no start-up order between source
  // files matters.
  static AuthorText author;
  return author;
}

AM_SharedRegistry<AM_PreferencesView>& viewRegistry() {
  // Allocated once and not deleted, so the registry can still be used while other static objects
  // are destroyed at exit.
  static auto* table = new AM_SharedRegistry<AM_PreferencesView>(AM_PreferencesView::kMaxStores);
  return *table;
}

// False, logged for the caller, when the record or the listener is missing.
bool bothGiven(const PreferenceRecord* record, const AM_View_IPreferenceListener* listener,
               const char* caller) {
  if (record && listener) return true;
  AM_STD::debugPrintf("AM_PreferencesView::%s: why are you passing NULLs?", caller);
  return false;
}

// The low 32 bits of an address, for the log.
std::int32_t addressBits(const void* address) {
  // The mask drops the upper half of a 64-bit address. The result is signed for the log's %d: low
  // bits 0x00000010 print as 16, 0xFFFFFFFF as -1.
  return std::int32_t(reinterpret_cast<std::uintptr_t>(address) & 0xFFFFFFFFu);
}

}  // namespace

AM_PreferencesView* AM_PreferencesView::acquire(const char* productName) {
  if (!productName) return nullptr;
  return viewRegistry().acquire(
      productName,
      [&] {
        auto* store = new AM_PreferencesView(productName);
        setAuthor("");
        return store;
      },
      [] { AM_STD::debugPrintf("found existing AM_PreferencesView"); },
      [&] {
        AM_STD::debugPrintf("ERROR more than %d %s AM_PreferencesView instances!", kMaxStores,
                            productName);
      });
}

void AM_PreferencesView::release(AM_PreferencesView* store) { viewRegistry().release(store); }

AM_PreferencesView::AM_PreferencesView(const char* productName) {
  AM_STD::copyTextToField(mName, sizeof mName, productName);
  // fetch_add returns the count before the addition, so adding 1 gives this store's own number.
  // Reading the counter again could show a store made meanwhile on another thread.
  const std::int32_t count = gViewInstanceCount.fetch_add(1) + 1;
  AM_STD::debugPrintf("new instance of AM_PreferencesView created for %s # %d, %d", mName, count,
                      addressBits(this));
}

AM_PreferencesView::~AM_PreferencesView() {
  const std::int32_t count = gViewInstanceCount.fetch_sub(1) - 1;
  AM_STD::debugPrintf(
      "AM_PreferencesView::~AM_PreferencesView(), instanceCount after destruction: %d", count);
  // The map is released while the records still exist. After the two lists are deleted, every
  // record pointer this store handed out is dangling, so callers must drop theirs before the last
  // release.
  mMidiAssignMap.reset();
  deleteList(mPersisted);
  deleteList(mVolatile);
  mPersisted = mVolatile = nullptr;
  AM_STD::debugPrintf(
      "AM_PreferencesView::~AM_PreferencesView(), all preference entries in this instance "
      "deleted");
  setHost(nullptr);
}

void AM_PreferencesView::deleteList(PreferenceRecord* list) {
  while (list) {
    // The successor has to be read before the delete, since the link lives inside the record being
    // freed. An empty list skips the loop.
    PreferenceRecord* next = list->next;
    delete list;
    list = next;
  }
}

// Takes ownership and destroys the map held before, so a pointer obtained earlier from
// midiAssignMap() must not be used afterwards. A null map just clears it.
void AM_PreferencesView::setMidiAssignMap(std::unique_ptr<MidiAssignMap> map) {
  mMidiAssignMap = std::move(map);
}

std::string AM_PreferencesView::author() {
  AuthorText& a = authorText();
  std::lock_guard<std::mutex> guard(a.lock);
  // The std::string is built from the buffer before the guard unlocks, so the caller gets a
  // private copy.
  return a.text;
}

void AM_PreferencesView::setAuthor(const char* author) {
  AuthorText& a = authorText();
  std::lock_guard<std::mutex> guard(a.lock);
  AM_STD::copyTextToField(a.text, sizeof a.text, author);
}

std::int32_t AM_PreferencesView::instanceCount() { return gViewInstanceCount.load(); }

// Cuts the searched texts exactly as setPreference cuts the stored ones; without that, a name
// longer than a field would never match its own record and each set would add a duplicate. It
// follows that two names differing only after the cut mean the same record.
PreferenceRecord* AM_PreferencesView::find(PreferenceRecord* list, const char* section,
                                           const char* key, std::int32_t id) {
  char s[PreferenceRecord::kFieldSize];
  char k[PreferenceRecord::kFieldSize];
  PreferenceRecord::copyField(s, section);
  PreferenceRecord::copyField(k, key);
  for (PreferenceRecord* record = list; record; record = record->next)
    if (record->id == id && std::strcmp(record->section, s) == 0 &&
        std::strcmp(record->key, k) == 0)
      return record;
  return nullptr;
}

PreferenceRecord* AM_PreferencesView::getSetupPreferences(const char* section, const char* key,
                                                          std::int32_t id) {
  // Only a log line: the search goes on, and a record of the volatile list can still be found.
  if (!mPersisted) AM_STD::debugPrintf("AM_PreferencesView::getSetupPreferences: NO PREFS LOADED");
  if (PreferenceRecord* record = find(mPersisted, section, key, id)) return record;
  return find(mVolatile, section, key, id);
}

PreferenceRecord* AM_PreferencesView::setPreference(const char* section, const char* key,
                                                    const char* value, std::int32_t id,
                                                    std::int32_t kind,
                                                    const ProductIdentity* identity, bool save,
                                                    bool notify) {
  // The lookup covers both lists, so a triple that exists in either one is updated there and not
  // created a second time.
  PreferenceRecord* record = getSetupPreferences(section, key, id);
  char s[PreferenceRecord::kFieldSize];
  char k[PreferenceRecord::kFieldSize];
  char v[PreferenceRecord::kFieldSize];
  PreferenceRecord::copyField(s, section);
  PreferenceRecord::copyField(k, key);
  PreferenceRecord::copyField(v, value);

  // An existing record's own kind decides, and the kind passed in is ignored for it. A record
  // created with kind 1 and set again with kind 2 therefore stays in the persisted list and must
  // still pass the checks below.
  const bool persisted = PreferenceRecord::isPersistedKind(record ? record->kind : kind);
  // These checks run on the cut texts, the form that would be stored, and before anything is
  // touched, so a refusal leaves the lists, the revision and the file as they were.
  if (persisted && (!preferenceFieldIsWritable(s, PreferenceField::Section) ||
                    !preferenceFieldIsWritable(k, PreferenceField::Key) ||
                    !preferenceFieldIsWritable(v, PreferenceField::Value))) {
    AM_STD::debugPrintf(
        "Preference '%s:%s' refused: the value '%s' can't be stored in the "
        "preference file",
        s, k, v);
    return nullptr;
  }

  // Must be taken before the record is created below, because the change mark and the notification
  // both depend on it. A new record counts as a user change only when it is to be saved; an
  // existing one counts when its text differs, even if save is false.
  const bool isNew = record == nullptr;
  // A value the user set (not one a load or a default hands over) wins over another process's
  // when the file is saved.
  const bool userChange =
      !isLoadingPreferences() && (isNew ? save : std::strcmp(record->value, v) != 0);
  if (isNew) {
    record = new PreferenceRecord;
    // A reference to the head pointer itself, so the same two lines push to the front of whichever
    // list was chosen.
    PreferenceRecord*& list = persisted ? mPersisted : mVolatile;
    record->next = list;
    list = record;
    std::memcpy(record->section, s, sizeof s);
    std::memcpy(record->key, k, sizeof k);
    record->kind = kind;
    record->id = id;
  }
  std::memcpy(record->value, v, sizeof v);
  // Moves even when the new text equals the old one.
  ++mRevision;
  if (userChange) record->changed = true;

  // Runs after the value and the changed mark are in place, since the save writes the one and
  // relies on the other. If the write fails, the record keeps its new value and its mark, so a
  // later save still treats it as changed.
  if (save && !isLoadingPreferences()) {
    if (identity)
      savePreferences(*identity, author().c_str());
    else
      AM_STD::debugPrintf("AM_PreferencesView::setPreference: no product to save for");
  }
  if (notify && !isNew) {
    // A listener may unregister itself while it is called.
    const std::vector<AM_View_IPreferenceListener*> listeners = record->listeners;
    // Listeners run last, when the record is updated and any save has been tried, and they are
    // called even if the value stayed the same. They get pointers into the record, not copies.
    for (AM_View_IPreferenceListener* listener : listeners)
      listener->preferenceChanged(record->key, record->value);
  }
  return record;
}

void AM_PreferencesView::registerListenerToPreference(PreferenceRecord* record,
                                                      AM_View_IPreferenceListener* listener) {
  if (bothGiven(record, listener, "registerListenerToPreference")) record->addListener(listener);
}

void AM_PreferencesView::unregisterListenerToPreference(PreferenceRecord* record,
                                                        AM_View_IPreferenceListener* listener) {
  if (bothGiven(record, listener, "unregisterListenerToPreference"))
    record->removeListener(listener);
}

bool AM_PreferencesView::savePreferences(const ProductIdentity& identity, const char* author) {
  if (!writePreferencesFile(preferencesFileName(identity).c_str(), mPersisted, identity, author))
    return false;
  // Reached only after a successful write; clearing the marks earlier would let another process's
  // value win over one that was never stored. Volatile records are not visited because they don't
  // go to the file.
  for (PreferenceRecord* record = mPersisted; record; record = record->next)
    record->changed = false;
  return true;
}

PreferenceRecord* AM_PreferencesView::applyDefault(const PreferenceDefault& preferenceDefault) {
  // A record that already exists, for instance from the loaded file, keeps its value; the default
  // fills gaps only.
  PreferenceRecord* record =
      find(mPersisted, preferenceDefault.section, preferenceDefault.key, preferenceDefault.id);
  if (!record)
    record =
        find(mVolatile, preferenceDefault.section, preferenceDefault.key, preferenceDefault.id);
  // With save and notify false and no identity, this touches no file and leaves the new record
  // unmarked, so a default does not override a value that another process saved.
  if (!record)
    record = setPreference(preferenceDefault.section, preferenceDefault.key,
                           preferenceDefault.defaultValue, preferenceDefault.id,
                           preferenceDefault.kind, nullptr, false, false);
  // Done for found records too: setPreference attaches no names, so a record created by the load
  // gets them here.
  if (record && preferenceDefault.valueNames)
    record->attachValueNames(preferenceDefault.valueNames[0].text, preferenceDefault.valueCount);
  return record;
}
