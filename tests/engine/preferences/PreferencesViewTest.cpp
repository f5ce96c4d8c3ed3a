/*
 * Checks the view preference store: records identified by section, key and id, the text file they
 * are saved to, their listeners, the built-in defaults and the sharing of stores between users of
 * one product. Tests change records through setPreference and look at both memory and file.
 * Reading goes the other way, with loadPreferences handing each file entry to a storage object
 * that writes it into a store. The kind of a record decides whether it may reach the file, and the
 * save flag decides whether a change writes the file at once. The author text is shared by the
 * whole process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AM_PreferenceDefaults.h"
#include "AM_PreferenceFile.h"
#include "AM_PreferencesView.h"
#include "AM_View_IPreferenceListener.h"
#include "LogCapture.h"
#include "PreferenceFolderTest.h"

namespace preferences_view_test_cpp {
namespace {

namespace {

class Listener : public AM_View_IPreferenceListener {
 public:
  // Stores key and value as one "key=value" text, so a test can compare the order and content of
  // the calls in one step.
  void preferenceChanged(const char* key, const char* value) override {
    calls.push_back(std::string(key) + "=" + value);
  }
  std::vector<std::string> calls;
};

// The view manager's storage: file entries become records without saving, with notification.
class ForwardingStorage : public AM_IPreferencesStorage {
 public:
  // Keeps references only, so the store and the identity must outlive this object.
  ForwardingStorage(AM_PreferencesView& store, const ProductIdentity& identity, bool save)
      : mStore(store), mIdentity(identity), mSave(save) {}
  // Passes on with notification always on, while saving follows the flag given at construction.
  // The last argument of the interface is not used.
  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t kind, std::int32_t) override {
    mStore.setPreference(section, key, value, id, kind, &mIdentity, mSave, true);
  }
  // The result points into the store's own record and is not a copy. A missing record gives null.
  const char* getPreference(const char* section, const char* key, std::int32_t id) override {
    PreferenceRecord* record = mStore.getSetupPreferences(section, key, id);
    return record ? record->value : nullptr;
  }
  void setAuthor(const char* author) override { AM_PreferencesView::setAuthor(author); }

 private:
  AM_PreferencesView& mStore;
  const ProductIdentity& mIdentity;
  bool mSave;
};

// The base part is built before the store and destroyed after it, so the log and data folder cover
// the store's whole life.
struct StoreFixture : trx_test::PreferenceFolderTest {
  AM_PreferencesView store{"Trommelux"};
};

}  // namespace

TEST_F(StoreFixture, PersistedAndVolatileRecordsAndTheFile) {
  // Asking an empty store is allowed: it logs a message and returns null.
  EXPECT_EQ(store.getSetupPreferences("All", "x", 0), nullptr);
  EXPECT_TRUE(log.contains("AM_PreferencesView::getSetupPreferences: NO PREFS LOADED"));

  store.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, &identity, true, false);
  store.setPreference("Session", "Temp", "on", 0, 2, &identity, true, false);
  // Not saved by this call, yet it appears in the file below, because the next saving call writes
  // all persistent records and not just its own.
  store.setPreference("Wire In", "WireWeight", "slim", 0, 1, &identity, false, false);
  store.setPreference("Wire In", "WireWeight", "hair", 1, 0, &identity, true, false);

  // Same section and key with another id is another record; a volatile one is found too.
  EXPECT_STREQ(store.getSetupPreferences("Wire In", "WireWeight", 0)->value, "slim");
  EXPECT_STREQ(store.getSetupPreferences("Wire In", "WireWeight", 1)->value, "hair");
  EXPECT_STREQ(store.getSetupPreferences("Session", "Temp", 0)->value, "on");
  // Newest first; volatile records never reach the file.
  EXPECT_EQ(file(),
            "V_PROPERTY name='Author' id='0' value=''\n"
            "V_PROPERTY name='Preference' id='1' value='Wire In:WireWeight:hair'\n"
            "V_PROPERTY name='Preference' id='0' value='Wire In:WireWeight:slim'\n"
            "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:dark'\n");

  // A second store reads the same records back through the view manager's storage.
  AM_PreferencesView second("Other");
  // Saving is off, so filling the second store leaves the file it reads from alone.
  ForwardingStorage storage(second, identity, false);
  loadPreferences(identity, storage);
  EXPECT_STREQ(second.getSetupPreferences("AllViews", "Graphics Gamma", 0)->value, "dark");
  EXPECT_STREQ(second.getSetupPreferences("Wire In", "WireWeight", 1)->value, "hair");
  // Temp was volatile in the first store, so there was nothing in the file to bring it back.
  EXPECT_EQ(second.getSetupPreferences("Session", "Temp", 0), nullptr);
}

TEST_F(StoreFixture, ListenersHearOfChangesToExistingRecords) {
  PreferenceRecord* record =
      store.setPreference("All", "MouseWheel Raster", "YES", 0, 1, &identity, false, true);
  ASSERT_NE(record, nullptr);
  Listener a, b;
  store.registerListenerToPreference(record, &a);
  // A repeated registration is ignored, which leaves two listeners and not three.
  store.registerListenerToPreference(record, &a);
  store.registerListenerToPreference(record, &b);
  EXPECT_EQ(record->listeners.size(), 2u);

  // Changing an existing record updates it in place, so the pointer and its listeners stay valid.
  // The first change asks for notification and is heard; the second does not and passes silently.
  store.setPreference("All", "MouseWheel Raster", "NO", 0, 1, &identity, false, true);
  store.setPreference("All", "MouseWheel Raster", "YES", 0, 1, &identity, false, false);
  EXPECT_EQ(a.calls, (std::vector<std::string>{"MouseWheel Raster=NO"}));
  EXPECT_EQ(b.calls, a.calls);

  store.unregisterListenerToPreference(record, &a);
  store.setPreference("All", "MouseWheel Raster", "NO", 0, 1, &identity, false, true);
  EXPECT_EQ(a.calls.size(), 1u);
  // The listener b has heard two changes to NO, while a stopped at one after it was removed.
  EXPECT_EQ(b.calls.size(), 2u);

  // A null on either side is logged and otherwise ignored.
  store.registerListenerToPreference(nullptr, &a);
  store.unregisterListenerToPreference(record, nullptr);
  EXPECT_TRUE(log.contains("registerListenerToPreference: why are you passing NULLs?"));
  EXPECT_TRUE(log.contains("unregisterListenerToPreference: why are you passing NULLs?"));
}

TEST_F(StoreFixture, TextsAreCutAndUnwritableValuesRefused) {
  const std::string longKey(40, 'k');
  PreferenceRecord* record =
      store.setPreference("All", longKey.c_str(), "v", 0, 1, &identity, false, false);
  ASSERT_NE(record, nullptr);
  // The key field has 32 bytes including the terminator, so 40 letters are cut to 31.
  EXPECT_EQ(std::string(record->key), std::string(31, 'k'));

  // The file puts values between apostrophes, so one inside the value would end it early. A
  // persistent record with such a value is refused outright, and no record is left behind.
  EXPECT_EQ(store.setPreference("All", "quote", "it's", 0, 1, &identity, true, false), nullptr);
  EXPECT_TRUE(log.contains("Preference 'All:quote' refused"));
  EXPECT_EQ(store.getSetupPreferences("All", "quote", 0), nullptr);
  // In memory only, any text goes.
  EXPECT_NE(store.setPreference("All", "quote", "it's", 0, 2, &identity, true, false), nullptr);
}

TEST_F(StoreFixture, SavesAreSkippedWhileALoadRuns) {
  store.setPreference("AllViews", "KeyControl", "YES", 0, 1, &identity, true, false);
  const std::string before = file();
  // A storage that asks to save every entry: the loading flag keeps the file as it is (and
  // the non-recursive lock free of a second taker).
  data.writeUser("com.Qorv.Trommelux.Preferences.txt",
                 before + "V_PROPERTY name='Preference' id='0' value='AllViews:KeyControl:NO'\n");
  // Taken after the extra line is in place, so the comparison below shows whether the load wrote
  // to the file.
  const std::string loaded = file();
  ForwardingStorage storage(store, identity, true);
  loadPreferences(identity, storage);
  EXPECT_EQ(file(), loaded);
  // The file holds this key twice, first YES and then NO. Entries are applied in file order, so
  // the later one wins.
  EXPECT_STREQ(store.getSetupPreferences("AllViews", "KeyControl", 0)->value, "NO");
}

TEST_F(StoreFixture, AFreshStoreGetsEveryDefaultWithItsValueNames) {
  // All defaults are applied before the first check, so a default that overwrote an earlier one
  // would be noticed.
  for (const PreferenceDefault& d : preferenceDefaults()) ASSERT_NE(store.applyDefault(d), nullptr);
  for (const PreferenceDefault& d : preferenceDefaults()) {
    PreferenceRecord* record = store.getSetupPreferences(d.section, d.key, d.id);
    ASSERT_NE(record, nullptr) << d.key;
    EXPECT_STREQ(record->value, d.defaultValue);
    EXPECT_EQ(record->valueNameMode, 2);
    EXPECT_EQ(record->valueNameCount, d.valueCount);
  }
  PreferenceRecord* controlA = store.getSetupPreferences("AudioPrefs", "Control A Default", 0);
  EXPECT_STREQ(controlA->value, "CC 2 Breath");
  EXPECT_STREQ(controlA->valueName(0), "None");
  EXPECT_STREQ(controlA->valueName(11), "CC 11 Expression");
  // The names run from 0 to 119, so a name's position is its CC number, as with 11 above.
  EXPECT_EQ(controlA->valueNameCount, 120);
  EXPECT_STREQ(store.getSetupPreferences("AllViews", "DefaultUISize", 0)->valueName(13), "200%");

  // A value already loaded keeps its value.
  AM_PreferencesView loaded("Loaded");
  loaded.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, nullptr, false, false);
  // Applying a default to an existing record leaves its value alone, so it does not matter that
  // the file was loaded first.
  for (const PreferenceDefault& d : preferenceDefaults()) loaded.applyDefault(d);
  EXPECT_STREQ(loaded.getSetupPreferences("AllViews", "Graphics Gamma", 0)->value, "dark");

  ASSERT_TRUE(store.savePreferences(identity, "me"));
  const std::string text = file();
  EXPECT_EQ(text.find("Scroll Horizontal"), std::string::npos);
  EXPECT_NE(text.find("value='AudioPrefs:Control B Default:CC 11 Expression'"), std::string::npos);
  EXPECT_NE(text.find("value='PresetBrowser:Consolidate Library:NO'"), std::string::npos);
  // The newest record is written first, so a default applied later stands earlier in the file.
  EXPECT_LT(text.find("Consolidate Library"), text.find("MouseWheel Raster"));
}

TEST_F(StoreFixture, StoresAreSharedPerProductAndLimitedTo32) {
  // The fixture's store may already be counted, so later counts are compared with this value and
  // not with zero.
  const std::int32_t alive = AM_PreferencesView::instanceCount();
  AM_PreferencesView::setAuthor("someone");
  AM_PreferencesView* first = AM_PreferencesView::acquire("Product A");
  ASSERT_NE(first, nullptr);
  // Creating the store through acquire has reset the process-wide author set just before.
  EXPECT_EQ(AM_PreferencesView::author(), "");
  EXPECT_EQ(AM_PreferencesView::acquire("Product A"), first);
  EXPECT_TRUE(log.contains("found existing AM_PreferencesView"));

  std::vector<AM_PreferencesView*> others;
  // Together with first this fills the 32 places. The fixture's store was constructed directly and
  // takes none of them.
  for (int i = 0; i < 31; ++i) {
    others.push_back(AM_PreferencesView::acquire(("P" + std::to_string(i)).c_str()));
    ASSERT_NE(others.back(), nullptr);
  }
  // A refused acquire returns null and holds nothing, so it needs no release.
  EXPECT_EQ(AM_PreferencesView::acquire("One too many"), nullptr);
  EXPECT_TRUE(log.contains("ERROR more than 32 One too many AM_PreferencesView instances!"));

  for (AM_PreferencesView* other : others) AM_PreferencesView::release(other);
  AM_PreferencesView::release(first);
  EXPECT_EQ(AM_PreferencesView::instanceCount(), alive + 1);  // one acquisition is left
  // The store was acquired twice, so only this second release destroys it and logs the messages
  // checked below.
  AM_PreferencesView::release(first);
  EXPECT_EQ(AM_PreferencesView::instanceCount(), alive);
  EXPECT_TRUE(log.contains("instanceCount after destruction"));
  EXPECT_TRUE(log.contains("all preference entries in this instance deleted"));
}

}  // namespace
}  // namespace preferences_view_test_cpp
