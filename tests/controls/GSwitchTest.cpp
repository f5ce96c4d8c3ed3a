// The scale and skin switch: its menu at scale 1 with and without skins, a size choice stored in
// "GScale" and asked of the window, text antialiasing in the written preference file, gamma, and
// skin names cut to the "GFile" block on a character boundary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AM_View_GSwitch.h"
#include "PreferencesMenuTestSupport.h"

namespace g_switch_test_cpp {
namespace {

using prefs_test::Desk;

namespace {

// The 16 x 16 switch at (4, 4) covers 4 to 20 both ways, so the tests' clicks at (10, 10) land on
// it. No parameter is bound here; the first test checks which ones its ports hold.
AM_View_GSwitch* addSwitch(Desk& desk) {
  return desk.add<AM_View_GSwitch>("GSwitch", "Look", {4, 4, 16, 16});
}

// "text", "text*" (checked), "-" (separator), "[Gamma]" (a submenu header), submenu items
// indented by two blanks.
std::vector<std::string> lastMenu(Desk& desk) {
  // Works on the most recent menu only, so a test must open one first; with none shown yet the
  // result is empty rather than a failure.
  std::vector<std::string> out;
  if (desk.viewMan->shownMenus.empty()) return out;
  const auto& items = desk.viewMan->shownMenus.back();
  // The leading entry is skipped, so index 0 of the result is the menu's second item.
  for (std::size_t i = 1; i < items.size(); ++i) {
    const AM_ViewMenuItem& m = items[i];
    // The order of the cases matters: a separator or a submenu header is recognised before the
    // check flag is read, so only plain items can get the star.
    std::string text = m.isSeparator() ? "-"
                       : m.isSubMenu()
                           ? "[" + m.text + "]"
                           : m.text + ((m.flags & AM_ViewMenuItem::kChecked) ? "*" : "");
    // A nonzero submenu() marks an item as belonging to a submenu. The header is left out of this
    // test, so it stays unindented whatever number it carries.
    if (!m.isSubMenu() && m.submenu() != 0) text = "  " + text;
    out.push_back(text);
  }
  return out;
}

// Every preference file written in the user's settings folder, read whole.
std::string preferenceFiles(Desk& desk) {
  // Directory iteration has no fixed order, so the joined text is only fit for substring searches,
  // not for comparing as a whole.
  std::string all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(desk.data.userFolder()))
    if (e.is_regular_file() &&
        e.path().filename().string().find("Preferences") != std::string::npos) {
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
    }
  return all;
}

// Reads the block up to its first NUL, so a name stored without its terminator would not compare
// equal reliably. A null block reads as an empty string.
std::string fileText(Desk& desk) {
  const auto* bytes = static_cast<const char*>(desk.provider.valuePointer(desk.gFile));
  return bytes ? std::string(bytes) : std::string();
}

}  // namespace

TEST(GSwitch, MenuWithoutSkinsStartsWithTheSizes) {
  Desk desk(1200, 600);
  AM_View_GSwitch* look = addSwitch(desk);
  ASSERT_NE(look, nullptr);
  // addSwitch connects nothing, so these two lines show that the switch found its parameters
  // itself: port 0 holds the skin file, port 1 the scale.
  EXPECT_EQ(look->getParamInfo(0), desk.viewInterface.getParameterInfo(desk.gFile, false));
  EXPECT_EQ(look->getParamInfo(1), desk.viewInterface.getParameterInfo(desk.gScale, false));
  desk.viewMan->handleMouseDown({10, 10}, 0);
  desk.viewMan->handleMouseUp({10, 10});
  // Each size is the 1200 x 600 base times the percentage: 70% gives 1200 * 0.7 = 840 by 600 * 0.7
  // = 420. The star sits on 100%, the scale in use, and no skin entries come before the sizes.
  const std::vector<std::string> expected = {"70% - 840 x 420",
                                             "80% - 960 x 480",
                                             "90% - 1080 x 540",
                                             "100% - 1200 x 600*",
                                             "110% - 1320 x 660",
                                             "120% - 1440 x 720",
                                             "130% - 1560 x 780",
                                             "140% - 1680 x 840",
                                             "150% - 1800 x 900",
                                             "160% - 1920 x 960",
                                             "170% - 2040 x 1020",
                                             "180% - 2160 x 1080",
                                             "190% - 2280 x 1140",
                                             "200% - 2400 x 1200",
                                             "-",
                                             "Text Antialiasing*",
                                             "[Gamma]",
                                             "  brighter",
                                             "  bright",
                                             "  neutral*",
                                             "  dark",
                                             "  darker"};
  EXPECT_EQ(lastMenu(desk), expected);
}

TEST(GSwitch, TheSizesTheScreenCannotShowAreGreyed) {
  Desk desk(1200, 600);
  addSwitch(desk);
  // 1920 x 1200: 160 % (1920 x 960) just fits; from 170 % on the width is too much.
  desk.viewMan->workArea = {0, 0, 1920, 1200};
  // Opens a fresh menu with the given modifiers and returns the first four characters of every
  // disabled item, enough for "170%". Unlike lastMenu it also looks at the leading entry, which
  // would show up here if it were disabled.
  auto greyed = [&](std::uint32_t modifiers) {
    desk.viewMan->handleMouseDown({10, 10}, modifiers);
    desk.viewMan->handleMouseUp({10, 10});
    std::vector<std::string> out;
    for (const AM_ViewMenuItem& item : desk.viewMan->shownMenus.back())
      if (item.flags & AM_ViewMenuItem::kDisabled) out.push_back(item.text.substr(0, 4));
    return out;
  };
  // The limit has to come from the unscaled size. At scale 1.5 the window is already 1800 wide,
  // yet the same four sizes must be grey; multiplying the current width instead would grey more of
  // them.
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    desk.viewMan->setScale(scale);
    EXPECT_EQ(greyed(0), (std::vector<std::string>{"170%", "180%", "190%", "200%"}));
    // Shift offers every size.
    EXPECT_EQ(greyed(1), std::vector<std::string>{});
  }
}

TEST(GSwitch, ASizeIsStoredAndAskedOfTheWindow) {
  struct Case {
    const char* item;
    float scale;
    float stored;
    const char* window;
  };
  // The stored value counts steps of 10% away from full size: -3 means 1 - 0.3 = 0.7 and 10 means
  // 1 + 1.0 = 2.0. The last case picks the size already in use, which must still store 0 and leave
  // 1200x600 as the last window request.
  const Case cases[] = {{"70% - 840 x 420", 0.7f, -3, "840x420"},
                        {"200% - 2400 x 1200", 2.0f, 10, "2400x1200"},
                        {"100% - 1200 x 600", 1.0f, 0, "1200x600"}};
  for (const Case& c : cases) {
    // A new desk for each case keeps one choice from changing the scale the next one starts at.
    Desk desk(1200, 600);
    addSwitch(desk);
    ASSERT_TRUE(desk.choose({10, 10}, c.item)) << c.item;
    EXPECT_EQ(desk.provider.value(desk.gScale), c.stored) << c.item;
    EXPECT_FLOAT_EQ(desk.viewMan->getScale(), c.scale) << c.item;
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(desk.viewInterface.windowSizes.empty());
    EXPECT_EQ(desk.viewInterface.windowSizes.back(), c.window) << c.item;
  }
}

TEST(GSwitch, TextAntialiasingIsCreatedAsYesThenToggledInTheFile) {
  Desk desk(1200, 600);
  addSwitch(desk);
  // Adding the switch alone does not create the preference; that waits until its menu is opened.
  EXPECT_EQ(desk.stored("AllViews", "Text Antialiasing"), "(none)");
  ASSERT_TRUE(desk.choose({10, 10}, "Text Antialiasing"));
  // The first menu stored the missing preference; the choice turned it off.
  EXPECT_EQ(desk.stored("AllViews", "Text Antialiasing"), "NO");
  // The files are read again after each choice, so the change must reach the disk at once and not
  // only the preferences in memory. The entry joins group, name and value with colons.
  std::string file = preferenceFiles(desk);
  EXPECT_NE(file.find("value='AllViews:Text Antialiasing:NO'"), std::string::npos) << file;
  ASSERT_TRUE(desk.choose({10, 10}, "Text Antialiasing"));
  EXPECT_EQ(desk.stored("AllViews", "Text Antialiasing"), "YES");
  file = preferenceFiles(desk);
  EXPECT_NE(file.find("value='AllViews:Text Antialiasing:YES'"), std::string::npos) << file;
  // "dark" is the fourth of the five gamma items, so counting from zero its index is 3.
  ASSERT_TRUE(desk.choose({10, 10}, "dark"));
  EXPECT_EQ(desk.viewMan->getGraphicsGamma(), 3);
}

TEST(GSwitch, SkinsComeFirstAndTheirNamesFitTheFileBlock) {
  struct Case {
    float blockSize;
    const char* skin;
    std::string stored;
  };
  // The block size counts bytes including the NUL. "Grün" takes five bytes, as "ü" is the pair C3
  // BC. A block of 4 leaves three bytes, which would split the pair, so the cut moves back to
  // "Gr"; a block of 5 leaves four and keeps "Grü". A block of 1 holds only the terminator, so the
  // name is empty.
  const Case cases[] = {{64, "Night", "Night"},
                        {4, "Gr\xC3\xBCn", "Gr"},          // "ü" would not leave room for the NUL
                        {5, "Gr\xC3\xBCn", "Gr\xC3\xBC"},  // it fits with its terminator
                        {1, "Any", ""}};
  for (const Case& c : cases) {
    Desk desk(1200, 600, c.blockSize);
    desk.viewMan->addAlternative("/themes/day/main.txt", "Day", 0, 0);
    desk.viewMan->addAlternative("/themes/other/main.txt", c.skin, 1, 0);
    addSwitch(desk);
    // The menu offers the full name whatever the block size; only the stored copy is cut.
    ASSERT_TRUE(desk.choose({10, 10}, c.skin)) << c.skin;
    const std::vector<std::string> menu = lastMenu(desk);
    ASSERT_GE(menu.size(), 5u);
    // Compares just the start of the text, so a check mark after the name does not matter.
    EXPECT_EQ(menu[0].rfind("Day", 0), 0u);
    EXPECT_EQ(menu[2], "-");
    EXPECT_EQ(menu[3], "make default");
    EXPECT_EQ(menu[4], "-");
    EXPECT_EQ(menu[5], "70% - 840 x 420");
    EXPECT_EQ(fileText(desk), c.stored) << c.skin;
  }
}

}  // namespace
}  // namespace g_switch_test_cpp
