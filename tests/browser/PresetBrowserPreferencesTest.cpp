// The browser's preferences over a real preference store: what stored texts read as, a change
// made through one list reaching every list once, and the preferences menu's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_PreferencesView.h"
#include "PresetBrowserPreferences.h"

namespace preset_browser_preferences_test_cpp {
namespace {

void store(AM_PreferencesView& preferences, const char* key, const char* value) {
  preferences.setPreference("PresetBrowser", key, value, 0, 1, nullptr, false, true);
}

TEST(PresetBrowserPreferences, OnlyAStoredYesReadsTrue) {
  const struct {
    const char* stored;  // nothing stored: the default
    bool showJunk;
    bool showTagInspector;
  } cases[] = {
      {nullptr, false, true}, {"YES", true, true}, {"NO", false, false},
      {"yes", false, false},  {"1", false, false}, {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
    AM_PreferencesView preferences("TrxBrowserPrefs");
    if (c.stored) {
      store(preferences, "ShowJunk", c.stored);
      store(preferences, "ShowTagInspector", c.stored);
    }
    const PresetBrowserPreferences values(preferences, nullptr, {});
    EXPECT_EQ(values.showJunk.value(), c.showJunk);
    EXPECT_EQ(values.showTagInspector.value(), c.showTagInspector);
    EXPECT_EQ(values.value("ShowTagInspector"), c.showTagInspector);
    EXPECT_TRUE(values.scanOnStartup.value());  // untouched: its default
  }
}

TEST(PresetBrowserPreferences, ASetThroughOneListReachesEveryListOnce) {
  AM_PreferencesView preferences("TrxBrowserPrefs");
  std::vector<std::string> calls;
  const auto recorder = [&calls](const char* list) {
    return [&calls, list](bool on) { calls.push_back(std::string(list) + (on ? " on" : " off")); };
  };
  PresetBrowserPreferences first(preferences, nullptr, recorder("first"));
  auto second =
      std::make_unique<PresetBrowserPreferences>(preferences, nullptr, recorder("second"));

  first.showJunk.set(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"first on", "second on"}));
  EXPECT_TRUE(second->showJunk.value());
  EXPECT_STREQ(preferences.getSetupPreferences("PresetBrowser", "ShowJunk", 0)->value, "YES");

  // The store repeating the value it holds changes nothing; a change from outside reaches both.
  calls.clear();
  store(preferences, "ShowJunk", "YES");
  EXPECT_TRUE(calls.empty());
  store(preferences, "ShowJunk", "NO");
  EXPECT_EQ(calls, (std::vector<std::string>{"first off", "second off"}));

  // A list that is gone hears nothing more; the other goes on.
  calls.clear();
  second.reset();
  first.showJunk.set(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"first on"}));
  // Only ShowJunk has a callback.
  first.showEmptyFolders.set(true);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(first.showEmptyFolders.value());
}

TEST(PresetBrowserPreferences, TheMenuShowsNineOfTheTwelve) {
  std::vector<std::string> menu;
  for (const PreferenceDefault* entry : presetBrowserMenuPreferences()) menu.push_back(entry->key);
  EXPECT_EQ(menu, (std::vector<std::string>{"ShowJunk", "ShowEmptyFolders", "ShowTagInspector",
                                            "ShowPresetInspector", "Duplicate Names Folder",
                                            "Profile Preset Scan", "Slow Preset Scan",
                                            "Show Folder Icons", "Consolidate Library"}));
  ASSERT_EQ(presetBrowserPreferenceDefinitions().size(), 12u);
  for (const PreferenceDefault* entry : presetBrowserPreferenceDefinitions()) {
    EXPECT_STREQ(entry->section, "PresetBrowser");
    EXPECT_EQ(entry->kind, 1) << entry->key;
  }
}

}  // namespace
}  // namespace preset_browser_preferences_test_cpp
