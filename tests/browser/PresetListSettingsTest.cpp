// How far a list's folder tree opens for each preference text, and how extensions are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_PresetFolders.h"
#include "PresetListSettings.h"

namespace preset_list_settings_test_cpp {
namespace {

// Checks how a preference text becomes a folder expansion level, what that level does to a nested
// tree, and how file extensions get their dot. The first two tests meet at the level number: one
// pins the text-to-number mapping, the other applies such numbers to real folders.
TEST(PresetListSettings, ExpansionLevelOfEachPreferenceText) {
  const struct {
    const char* text;
    // Unrecognised text gives -1, while a missing text gives 1; "4" stays 4, but "5" and an
    // overflowing number give 999.
    int level;
  } cases[] = {
      {nullptr, 1},
      {"none", 0},
      {"top level only", 1},
      {"two down", 3},
      {"three down", 4},
      {"all levels", 999},
      {"All Levels", -1},
      {"7", 999},
      {"5", 999},
      {"4", 4},
      {"0", 0},
      {"-3", -3},
      {"2x", -1},
      {"", -1},
      {" 2", -1},
      {"99999999999999999999", 999},
  };
  for (const auto& c : cases)
    EXPECT_EQ(folderExpansionLevel(c.text), c.level) << (c.text ? c.text : "(missing)");
}

TEST(PresetListSettings, ALevelOpensTheTreeDownToItsDepth) {
  PresetRootFolder root;
  // The tree owns its folders, so these raw pointers are usable only while root lives.
  PresetFolder* top = root.addChild(std::make_unique<PresetVirtualFolder>("Local"));
  PresetFolder* middle = top->addChild(std::make_unique<PresetVirtualFolder>("Bass"));
  PresetFolder* deep = middle->addChild(std::make_unique<PresetVirtualFolder>("Sub"));
  const struct {
    int level;
    bool top, middle, deep;
  } cases[] = {{0, false, false, false},
               {1, true, false, false},
               {2, true, true, false},
               {999, true, true, true},
               {-1, false, false, false}};
  // The rows share one tree, so the step from 999 to -1 also proves that open folders get closed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    applyFolderExpansionLevel(root, c.level);
    EXPECT_TRUE(root.isExpanded());
    EXPECT_EQ(top->isExpanded(), c.top);
    EXPECT_EQ(middle->isExpanded(), c.middle);
    EXPECT_EQ(deep->isExpanded(), c.deep);
  }
  // Level 1 shows the top folders' children and nothing deeper.
  applyFolderExpansionLevel(root, 1);
  // The two rows are "Local" and "Bass"; the root is not counted.
  EXPECT_EQ(root.rowCount(false), 2u);
}

TEST(PresetListSettings, ExtensionsKeepOneLeadingDot) {
  EXPECT_EQ(presetExtensionWithDot("fxp"), ".fxp");
  EXPECT_EQ(presetExtensionWithDot(".fxp"), ".fxp");
  // Empty stays empty instead of becoming a lone dot.
  EXPECT_EQ(presetExtensionWithDot(""), "");
}

}  // namespace
}  // namespace preset_list_settings_test_cpp
