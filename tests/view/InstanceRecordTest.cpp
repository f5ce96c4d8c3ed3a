// The process-wide instance records: editors of one instance name share a record and its
// preference store, which writes the preference file when the last of them closes.
#include <gtest/gtest.h>

#include "AM_PreferencesView.h"
#include "AM_ViewInstanceRecord.h"
#include "EditorBench.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace instance_record_test_cpp {
namespace {

using view_test::countOf;
using view_test::Editor;

namespace {

// The name contains the product name given to the editors below, so a test that reads this file
// has to open its editors as "Trommelux".
const char kPreferenceFile[] = "com.Qorv.Trommelux.Preferences.txt";

}  // namespace

// Both editors live on the heap so that the test can close them one at a time and look at the use
// count and the file between the two closes.
TEST(InstanceRecord, EditorsOfOneNameShareTheirRecordAndWriteAtTheLastClose) {
  trx_test::TempDataFolder data;
  auto first = std::make_unique<Editor>(1200, 600, "Trommelux");
  auto second = std::make_unique<Editor>(1200, 600, "Trommelux");
  first->viewMan->joinInstanceRecord();
  second->viewMan->joinInstanceRecord();
  ASSERT_NE(first->viewMan->getInstanceRecord(), nullptr);
  EXPECT_EQ(first->viewMan->getInstanceRecord(), second->viewMan->getInstanceRecord());
  EXPECT_EQ(first->viewMan->getPreferencesView(), second->viewMan->getPreferencesView());
  EXPECT_EQ(second->viewMan->getInstanceRecordUseCount(), 2);

  // Written through one editor and read through the other, the value can only arrive by way of the
  // shared store.
  first->viewMan->setPreference("AllViews", "KeyControl", "YES", 0, 1, false);
  EXPECT_STREQ(second->viewMan->getPreference("AllViews", "KeyControl", 0), "YES");
  first.reset();
  EXPECT_EQ(second->viewMan->getInstanceRecordUseCount(), 1);
  // One user is left, so nothing has been written yet; the empty string here makes the later match
  // proof that the second close did the writing.
  EXPECT_EQ(data.readUser(kPreferenceFile), "");
  second.reset();
  const std::string file = data.readUser(kPreferenceFile);
  // The saved value joins the three strings passed to setPreference with colons.
  EXPECT_NE(file.find("V_PROPERTY name='Preference' id='0' value='AllViews:KeyControl:YES'"),
            std::string::npos)
      << file;
  EXPECT_EQ(AM_ViewInstanceRecord::count(), 0);
}

TEST(InstanceRecord, AnEditorDeletedWithoutItsTeardownStillLeavesTheRecord) {
  // Declared before the editor and so destroyed after it: the folder is still in place when the
  // last close writes.
  trx_test::TempDataFolder data;
  Editor stays(1200, 600, "Trommelux");
  stays.viewMan->joinInstanceRecord();
  {
    // A bare view manager replaces Editor here because the test must control the teardown itself.
    // These locals outlive the delete at the end of the block.
    view_test::TestProvider provider;
    view_test::TestInterface viewInterface(&provider);
    AM_MemoryContext screen(10, 10);
    auto* leaving = new AM_OffscreenViewMan(&viewInterface, &screen);
    ProcessDescription description;
    std::strcpy(description.productName, "Trommelux");
    // The product name has to be set before joining, since it decides which record is joined.
    leaving->setProcessDescription(description);
    leaving->joinInstanceRecord();
    EXPECT_EQ(stays.viewMan->getInstanceRecordUseCount(), 2);
    delete leaving;  // no beforeDelete
  }
  EXPECT_EQ(stays.viewMan->getInstanceRecordUseCount(), 1);
}

TEST(InstanceRecord, A33rdNameKeepsItsSettingsInMemory) {
  trx_test::TempDataFolder data;
  trx_test::LogCapture log;
  std::vector<std::unique_ptr<Editor>> editors;
  // All editors stay open in the vector, so P1 to P32 use up the 32 places and P33 is the first to
  // find none.
  for (int i = 1; i <= 33; ++i) {
    editors.push_back(std::make_unique<Editor>(200, 100, ("P" + std::to_string(i)).c_str()));
    editors.back()->viewMan->joinInstanceRecord();
    editors.back()->viewMan->setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, false);
  }
  EXPECT_TRUE(log.contains("ERROR more than 32 P33 AM_PreferencesView instances!"));
  AM_ViewMan& last = *editors.back()->viewMan;
  // The record exists but holds no store, yet the view manager still returns one that keeps what
  // was set.
  EXPECT_EQ(last.getInstanceRecord()->preferences, nullptr);
  ASSERT_NE(last.getPreferencesView(), nullptr);
  EXPECT_STREQ(last.getPreference("AllViews", "Graphics Gamma", 0), "dark");
  // "Tries" was never set, so the 7 passed in comes back.
  EXPECT_EQ(last.getIntPreference("AllViews", "Tries", 0, 7, 1), 7);
  // Several preference calls have been made by now, but the notice is logged once.
  EXPECT_EQ(countOf(log.text(), "P33 keeps its editor preferences in memory"), 1);
  // Its editor still builds and tears down like the others.
  editors.back()->parse("CONTROL type='Pane' name='P' parent='root'");
  EXPECT_NE(editors.back()->find("P"), nullptr);
  // The closing message appears only during teardown, so the log is checked after this.
  editors.clear();
  EXPECT_EQ(AM_PreferencesView::instanceCount(), 0);
  EXPECT_TRUE(log.contains("Preferences of P33 were kept in memory and are not saved"));
}

}  // namespace
}  // namespace instance_record_test_cpp
