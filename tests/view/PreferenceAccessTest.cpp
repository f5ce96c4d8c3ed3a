// The editor's door to its preference store: editors of one product share a store and the last
// one to close writes it, a description without a product keeps nothing, a 33rd product name
// keeps its settings in memory, defaults are stored by the typed getters, and listeners hear of
// changes until they are forgotten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_PreferencesView.h"
#include "AM_ViewInstanceRecord.h"
#include "AM_ViewPreferenceAccess.h"
#include "AM_View_IPreferenceListener.h"
#include "LogCapture.h"
#include "ProcessDescription.h"
#include "TempDataFolder.h"

namespace preference_access_test_cpp {
namespace {

// The tests read this file back to tell what has reached the disk from what is only in memory. Its
// name contains the product name passed to describing(), so the two have to change together.
constexpr const char* kFile = "com.Qorv.Trommelux.Preferences.txt";

ProcessDescription describing(const char* product) {
  ProcessDescription d;
  // The size limit cuts a name that is too long for the field and still ends it with a zero.
  std::snprintf(d.productName, sizeof d.productName, "%s", product);
  return d;
}

// Notes each change as "key=value" in order of arrival. The section is not part of the note, so a
// test compares the whole list for one key.
struct Heard : AM_View_IPreferenceListener {
  void preferenceChanged(const char* key, const char* value) override {
    changes.push_back(std::string(key) + "=" + value);
  }
  std::vector<std::string> changes;
};

// The records are process-wide: every test starts and ends without any.
class PreferenceAccess : public ::testing::Test {
 protected:
  // Clearing first as well removes records that other tests in the same process left behind.
  void SetUp() override { AM_ViewInstanceRecord::destroyAll(); }
  void TearDown() override { AM_ViewInstanceRecord::destroyAll(); }
  // A fixture member lives from before SetUp until after TearDown, so the temporary folder is
  // still there while the records are destroyed.
  trx_test::TempDataFolder data;
};

TEST_F(PreferenceAccess, EditorsOfAProductShareTheStoreAndTheLastWritesIt) {
  const ProcessDescription d = describing("Trommelux");
  AM_ViewPreferenceAccess first(d), second(d);
  first.join();
  first.join();  // counted once
  second.join();
  // Three joins by two editors count as 2.
  EXPECT_EQ(first.instanceUseCount(), 2);
  ASSERT_NE(first.store(), nullptr);
  EXPECT_EQ(first.store(), second.store());
  // The first flag asks for saving at once, the second for telling the listeners. Without the save
  // the value is shared in memory only, which the file checks below rely on.
  first.set("Knob", "Raster", "7", 0, 1, false, true);
  EXPECT_STREQ(second.get("Knob", "Raster", 0), "7");
  EXPECT_STREQ(second.peek("Knob", "Raster"), "7");
  EXPECT_EQ(second.peek("Knob", "Missing"), nullptr);
  first.leave();
  // The count only drops from 2 to 1 here, so nothing may be written yet.
  EXPECT_EQ(data.readUser(kFile).find("Knob:Raster"), std::string::npos);
  second.leave();
  EXPECT_NE(data.readUser(kFile).find("'Knob:Raster:7'"), std::string::npos)
      << data.readUser(kFile);
  EXPECT_EQ(second.instanceUseCount(), 0);
}

TEST_F(PreferenceAccess, TypedGettersStoreAndWriteTheirDefaultsOnce) {
  const ProcessDescription d = describing("Trommelux");
  AM_ViewPreferenceAccess access(d);
  EXPECT_EQ(access.getInt("Knob", "Raster", 0, 7, 1), 7);
  // The default is in the file although no editor has joined or left: the getter itself saved it.
  EXPECT_NE(data.readUser(kFile).find("'Knob:Raster:7'"), std::string::npos);
  // The stored 7 wins over the new default 9.
  EXPECT_EQ(access.getInt("Knob", "Raster", 0, 9, 1), 7);
  EXPECT_FLOAT_EQ(access.getFloat("Knob", "Speed", 0, 0.5f, 1), 0.5f);
  EXPECT_FLOAT_EQ(access.getFloat("Knob", "Speed", 0, 2.0f, 1), 0.5f);
  EXPECT_STREQ(access.getString("Knob", "Look", 0, "flat", 1), "flat");
  // A stored text that is no number leaves the default.
  access.set("Knob", "Steps", "many", 0, 1, false, true);
  EXPECT_EQ(access.getInt("Knob", "Steps", 0, 3, 1), 3);
  EXPECT_STREQ(access.get("Knob", "Steps", 0), "many");
}

TEST_F(PreferenceAccess, ADescriptionWithoutAProductKeepsNothing) {
  for (const char* product : {"AM_Plugin", ""}) {
    SCOPED_TRACE(product);
    // Made anew in each round, so both names have to produce the messages themselves.
    trx_test::LogCapture log;
    const ProcessDescription d = describing(product);
    AM_ViewPreferenceAccess access(d);
    access.join();
    EXPECT_EQ(access.instanceRecord(), nullptr);
    EXPECT_EQ(access.store(), nullptr);
    // Even a request to save at once must pass without effect when there is no store.
    access.set("Knob", "Raster", "7", 0, 1, true, true);
    EXPECT_EQ(access.get("Knob", "Raster", 0), nullptr);
    EXPECT_EQ(access.getInt("Knob", "Raster", 0, 5, 1), 5);
    EXPECT_STREQ(access.getString("Knob", "Look", 0, "flat", 1), "flat");
    access.leave();
    EXPECT_TRUE(log.contains("no Inst rec to provide for prefs"));
    EXPECT_TRUE(log.contains("NO RECORD"));
  }
  EXPECT_EQ(AM_ViewInstanceRecord::count(), 0);
}

TEST_F(PreferenceAccess, AThirtyThirdProductKeepsItsSettingsInMemory) {
  // Uses up every shared store under other names, so the product below gets a record but no store
  // in it.
  for (int i = 0; i < AM_PreferencesView::kMaxStores; ++i)
    ASSERT_NE(
        AM_ViewInstanceRecord::findOrCreate(("Other" + std::to_string(i)).c_str())->preferences,
        nullptr);
  trx_test::LogCapture log;
  const ProcessDescription d = describing("Trommelux");
  AM_ViewPreferenceAccess access(d);
  access.join();
  ASSERT_NE(access.instanceRecord(), nullptr);
  EXPECT_EQ(access.instanceRecord()->preferences, nullptr);
  AM_PreferencesView* own = access.store();
  ASSERT_NE(own, nullptr);
  // A second call must return the same private store, or the settings would be lost between calls.
  EXPECT_EQ(access.store(), own);
  access.set("Knob", "Raster", "7", 0, 1, true, true);  // save now: never for this store
  EXPECT_STREQ(access.get("Knob", "Raster", 0), "7");
  Heard heard;
  access.registerListener("Knob", "Raster", 0, &heard);
  access.set("Knob", "Raster", "8", 0, 1, false, true);
  // Takes only the listener, without section or key, so the 9 set next is not heard. The earlier 7
  // came before the registration, which leaves 8 alone.
  access.forgetListener(&heard);
  access.set("Knob", "Raster", "9", 0, 1, false, true);
  EXPECT_EQ(heard.changes, std::vector<std::string>{"Raster=8"});
  access.leave();
  EXPECT_EQ(data.readUser(kFile), "");
  const std::string text = log.text();
  const std::string said = "keeps its editor preferences in memory";
  ASSERT_NE(text.find(said), std::string::npos);
  EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos);  // said once
  EXPECT_TRUE(log.contains("were kept in memory and are not saved"));
}

TEST_F(PreferenceAccess, ListenersHearNotifiedChangesAndValueNamesAttach) {
  const ProcessDescription d = describing("Trommelux");
  AM_ViewPreferenceAccess access(d);
  access.set("AllViews", "KeyControl", "NO", 0, 1, false, true);
  Heard heard;
  access.registerListener("AllViews", "KeyControl", 0, &heard);
  access.set("AllViews", "KeyControl", "YES", 0, 1, false, true);
  // Puts the value back to NO, so the YES after unregistering is a real change and its absence
  // from the list is due to the unregistering.
  access.set("AllViews", "KeyControl", "NO", 0, 1, false, false);  // quietly
  access.unregisterListener("AllViews", "KeyControl", 0, &heard);
  access.set("AllViews", "KeyControl", "YES", 0, 1, false, true);
  EXPECT_EQ(heard.changes, std::vector<std::string>{"KeyControl=YES"});

  trx_test::LogCapture log;
  constexpr char kNoYes[2][32] = {"NO", "YES"};
  access.setValueNames("AllViews", "KeyControl", 0, kNoYes, 2);
  const PreferenceRecord* record = access.store()->getSetupPreferences("AllViews", "KeyControl", 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->valueNameCount, 2);
  // Naming the values of a key that was never set is reported in the log.
  access.setValueNames("AllViews", "Missing", 0, kNoYes, 2);
  EXPECT_TRUE(log.contains("no such prederence found: AllViews Missing 0"));
}

}  // namespace
}  // namespace preference_access_test_cpp
