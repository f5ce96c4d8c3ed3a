// The font list scanned from a real folder tree, and the font part of text controls:
// preferences, the "font" PROPERTY line, the two submenus, and the list's life with the
// controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "AM_Font.h"
#include "AM_FontControl.h"
#include "AM_GraphicsRegistry.h"
#include "LogCapture.h"
#include "TempFolder.h"

namespace font_list_test_cpp {
namespace {

namespace {

// Walks the process-wide list through its next pointers until null, so an empty list gives an
// empty set. The set drops order and duplicates, so a font listed twice shows up in the count
// returned by build, not here.
std::set<std::string> listedNames() {
  std::set<std::string> names;
  for (AM_Font* font = AM_FontList::first(); font; font = font->nextFont())
    names.insert(font->getName());
  return names;
}

// Records the menu a control builds.
struct RecordingMenu : AM_IMenuBuilder {
  // One recorded addMenuItem call. The command and data are kept as received so that a test can
  // hand them back to performMenuCommand, as choosing the item would.
  struct Item {
    std::int32_t submenu, command;
    std::string text;
    std::uint32_t flags;
    void* data;
  };
  std::vector<std::string> submenus;
  std::vector<Item> items;
  int shown = 0;
  // Returns the new submenu's number counted from 1: the first added is 1, the second 2. Items
  // name their submenu by this number, which is why the tests ask for checked(1) and checked(2).
  std::int32_t addSubmenu(std::int32_t, const char* text) override {
    submenus.push_back(text);
    return std::int32_t(submenus.size());
  }
  void addMenuItem(std::int32_t submenu, std::int32_t command, const char* text,
                   std::uint32_t flags, void* data) override {
    items.push_back({submenu, command, text, flags, data});
  }
  void show() override { ++shown; }
  // The texts of one submenu's items whose flags include the checked bit, in the order they were
  // added. Other flag bits do not matter.
  std::vector<std::string> checked(std::int32_t submenu) const {
    std::vector<std::string> out;
    for (const Item& i : items)
      if (i.submenu == submenu && (i.flags & kCheckedFlag)) out.push_back(i.text);
    return out;
  }
};

// Gives each test a registry pointing at a temporary folder with two .ttf names and one file that
// is no font. The files hold plain text, so these tests depend on names and paths, not on font
// data. The list itself is built by the first control, not here.
class FontControls : public testing::Test {
 protected:
  FontControls() {
    for (const char* name : {"Vera.ttf", "Title.ttf", "readme.txt"})
      trx_test::writeFile(mFolder / name, "font bytes");
    mRegistry.setFontsFolder(mFolder.root().string());
  }
  // The font list is static and outlives the fixture, so it is emptied here, before the folder its
  // paths point into is removed. A test may therefore start by expecting no fonts.
  ~FontControls() override { AM_FontList::clear(); }
  trx_test::TempFolder mFolder{"font-controls"};
  AM_GraphicsRegistry mRegistry;
};

}  // namespace

TEST(FontList, ScansTtfFilesDownToEightFolderLevels) {
  trx_test::TempFolder folder("font-list");
  std::filesystem::path eight = folder.root();
  // Builds the deepest path first, level1 to level9. Its parent is then the eight-level folder, so
  // one chain of folders holds a file on each side of the depth limit.
  for (int level = 1; level <= 9; ++level) {
    eight /= "level" + std::to_string(level);
  }
  const std::filesystem::path nine = eight;  // nine levels below the fonts folder
  eight = nine.parent_path();                // eight levels below
  for (const auto& [path, bytes] : std::vector<std::pair<std::filesystem::path, std::string>>{
           {folder / "a.ttf", "a"},
           {folder / "sub/b.ttf", "b"},
           {folder / "c.otf", "c"},
           {folder / "D.TTF", "d"},
           {folder / "e.ttf.bak", "e"},
           {eight / "deep8.ttf", "8"},
           {nine / "deep9.ttf", "9"},
           {folder / ("a name that is much longer than thirty-one characters.ttf"), "x"}})
    trx_test::writeFile(path, bytes);
  std::filesystem::create_directories(folder / "folder.ttf");  // a folder, not a font

  // Four of the files count: a, sub/b, deep8 and the long name. The .otf, the upper-case .TTF, the
  // .bak, the ninth level and the folder named like a font do not.
  EXPECT_EQ(AM_FontList::build(folder.root()), 4);
  // The long file name is listed by its first 31 characters, which end after "than".
  EXPECT_EQ(listedNames(),
            (std::set<std::string>{"a", "b", "deep8", "a name that is much longer than"}));
  ASSERT_NE(AM_FontList::find("deep8"), nullptr);
  EXPECT_EQ(AM_FontList::find("deep8")->path(), eight / "deep8.ttf");
  EXPECT_EQ(AM_FontList::find("deep9"), nullptr);
  const AM_Font* a = AM_FontList::find("a");
  // The glyph is the character code less 29, and never below 0: 65 gives 36, 255 gives 226, while
  // 28 would give -1 and yields 0. The file holds a single byte, so the numbers cannot come from
  // font data.
  EXPECT_EQ(a->glyphForCharacter(28), 0);
  EXPECT_EQ(a->glyphForCharacter(29), 0);
  EXPECT_EQ(a->glyphForCharacter(65), 36);
  EXPECT_EQ(a->glyphForCharacter(255), 226);
  AM_FontList::clear();
  EXPECT_EQ(AM_FontList::first(), nullptr);
  EXPECT_EQ(AM_FontList::build(folder / "no such folder"), 0);
}

TEST(FontList, FolderLinksAreFollowedOnceEach) {
  // Five links to the fonts folder itself, one from a sub-folder back up, and two links to one
  // folder outside: every real folder is scanned once, so each font is listed once and the scan
  // does not multiply through the loops.
  trx_test::TempFolder fonts("font-links");
  trx_test::TempFolder outside("font-links-outside");
  trx_test::writeFile(fonts / "a.ttf", "a");
  trx_test::writeFile(fonts / "sub/b.ttf", "b");
  trx_test::writeFile(outside / "c.ttf", "c");
  // A relative link target is resolved from the folder holding the link, so "." leads back to the
  // fonts folder and ".." below leads there from sub.
  for (int i = 1; i <= 5; ++i)
    std::filesystem::create_directory_symlink(".", fonts / ("loop" + std::to_string(i)));
  std::filesystem::create_directory_symlink("..", fonts / "sub/up");
  std::filesystem::create_directory_symlink(outside.root(), fonts / "shared");
  std::filesystem::create_directory_symlink(outside.root(), fonts / "sub/shared too");
  // A link whose target does not exist must not stop the scan or add to the count.
  std::filesystem::create_directory_symlink(fonts / "nowhere", fonts / "dangling");

  // The count is checked besides the names because a folder scanned twice would raise it while the
  // set of names stayed the same.
  EXPECT_EQ(AM_FontList::build(fonts.root()), 3);
  EXPECT_EQ(listedNames(), (std::set<std::string>{"a", "b", "c"}));
  AM_FontList::clear();
}

TEST_F(FontControls, DefaultsComeFromThePreferencesWhichAreThenStored) {
  AM_FontControl control(&mRegistry, {0, 0, 80, 14});
  EXPECT_EQ(control.getFontSize(), 9.0f);
  EXPECT_EQ(control.vOffset(), -2.0f);
  EXPECT_EQ(control.alignment(), 1);
  EXPECT_EQ(control.vAlignment(), 1);
  EXPECT_EQ(control.font(), nullptr);
  // Nothing was stored before the first control, so finding these keys shows that its constructor
  // wrote the defaults back.
  for (const char* key : {"FontSize", "FontVOffset", "FontAlignment", "FontVAlignment"})
    EXPECT_NE(mRegistry.preference("Font", key), nullptr) << key;

  // Preferences are read when a control is constructed, so the changed values are looked for in a
  // new control.
  mRegistry.setPreference("Font", "FontSize", "14.5");
  mRegistry.setPreference("Font", "FontAlignment", "2");
  AM_FontControl second(&mRegistry, {0, 0, 80, 14});
  EXPECT_EQ(second.getFontSize(), 14.5f);
  EXPECT_EQ(second.alignment(), 2);
}

TEST_F(FontControls, TheListLivesWithTheControls) {
  EXPECT_EQ(AM_FontList::first(), nullptr);
  auto* first = new AM_FontControl(&mRegistry, {});
  EXPECT_EQ(listedNames(), (std::set<std::string>{"Vera", "Title"}));
  // Written after the first control caused the scan. It stays unlisted while any control lives and
  // is counted once the list has been deleted and built again, giving 3 names instead of 2.
  trx_test::writeFile(mFolder / "Later.ttf", "x");
  auto* second = new AM_FontControl(&mRegistry, {});  // not scanned again
  EXPECT_EQ(listedNames().size(), 2u);
  EXPECT_EQ(AM_FontControl::livingControls(), 2);
  delete first;
  EXPECT_NE(AM_FontList::first(), nullptr);
  delete second;  // the last one deletes the list
  EXPECT_EQ(AM_FontList::first(), nullptr);
  AM_FontControl again(&mRegistry, {});  // a new editor builds it again
  EXPECT_EQ(listedNames().size(), 3u);
}

TEST_F(FontControls, WithoutAFontsFolderTheListStaysEmpty) {
  // Must exist before the control, since the first message is logged by the constructor.
  trx_test::LogCapture log;
  AM_GraphicsRegistry noFolder;
  AM_FontControl control(&noFolder, {});
  EXPECT_TRUE(log.contains(
      "ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set."));
  EXPECT_EQ(AM_FontList::first(), nullptr);
  control.readProperty("font", 0, "Vera");
  EXPECT_EQ(control.font(), nullptr);
  // The control was given no name, so the message starts with "Font"; a named control puts its own
  // name there, as the next test shows.
  EXPECT_TRUE(log.contains("Font - Font unavailable: Vera"));
}

TEST_F(FontControls, TheFontPropertyLine) {
  trx_test::LogCapture log;
  AM_FontControl control(&mRegistry, {});
  control.setName("Cutoff Label");
  std::string out;
  control.writeSetupLinks(&out);
  EXPECT_EQ(out, "");  // no font, no line
  control.readProperty("font", 0, "Title");
  ASSERT_NE(control.font(), nullptr);
  control.writeSetupLinks(&out);
  EXPECT_EQ(out, "\nPROPERTY control='Cutoff Label' name='font' id='0' value='Title'");
  // An unknown name clears the font chosen before instead of keeping Title.
  control.readProperty("font", 0, "Garamond");
  EXPECT_EQ(control.font(), nullptr);
  EXPECT_TRUE(log.contains("Cutoff Label - Font unavailable: Garamond"));
  control.readProperty("font", 0, "");  // no value: the first font of the list
  EXPECT_EQ(control.font(), AM_FontList::first());
  control.readProperty("colour", 0, "Title");  // not this part's line
  EXPECT_EQ(control.font(), AM_FontList::first());

  AM_FontControl copy(&mRegistry, {});
  // Each value differs from the default a new control starts with (9, 1, 1 and -2), so a setting
  // left out of the copy would be noticed.
  control.setFontSize(22);
  control.setAlignment(2);
  control.setVAlignment(0);
  control.setVOffset(3);
  control.copyFontSettings(copy);
  EXPECT_EQ(copy.font(), control.font());
  EXPECT_EQ(copy.getFontSize(), 22.0f);
  EXPECT_EQ(copy.alignment(), 2);
  EXPECT_EQ(copy.vAlignment(), 0);
  EXPECT_EQ(copy.vOffset(), 3.0f);
}

TEST_F(FontControls, TheFontAndSizeSubmenus) {
  struct Case {
    float size;
    std::vector<std::string> checkedSizes;
  };
  // A size is checked when it equals a menu entry exactly: 9.5 lies between entries and checks
  // none. 6 and 72 are checked like any other entry.
  const Case cases[] = {{9.0f, {"9px"}}, {9.5f, {}}, {72.0f, {"72px"}}, {6.0f, {"6px"}}};
  for (const Case& c : cases) {
    AM_FontControl control(&mRegistry, {});
    control.setFontSize(c.size);
    // The lookup has to follow the control's construction. The control is the only one living in
    // each round, so the list is deleted at the end of the round and built anew by the next
    // control.
    control.setFont(AM_FontList::find("Title"));
    RecordingMenu menu;
    control.addContextMenuItems(menu, false);
    ASSERT_EQ(menu.submenus, (std::vector<std::string>{"Font", "Font Size"}));
    EXPECT_EQ(menu.checked(2), c.checkedSizes) << c.size;
    EXPECT_EQ(menu.checked(1), std::vector<std::string>{"Title"});
    // Two fonts and fifteen sizes, with no further item: the open command is added when the second
    // argument is true, and the menu is then shown as well.
    EXPECT_EQ(menu.items.size(), 2u + 15u);
    EXPECT_EQ(menu.shown, 0);
  }
  AM_FontControl control(&mRegistry, {});
  RecordingMenu menu;
  control.addContextMenuItems(menu, true);
  EXPECT_EQ(menu.items.front().command, AM_FontControl::kOpenCommand);
  EXPECT_EQ(menu.shown, 1);
  // Choosing items.
  trx_test::LogCapture log;
  // These point into menu.items, so nothing may be added to the menu while they are in use.
  const RecordingMenu::Item* size36 = nullptr;
  const RecordingMenu::Item* vera = nullptr;
  for (const auto& item : menu.items) {
    if (item.text == "36px") size36 = &item;
    if (item.text == "Vera") vera = &item;
  }
  ASSERT_TRUE(size36 && vera);
  EXPECT_TRUE(control.performMenuCommand(size36->command, size36->data));
  EXPECT_EQ(control.getFontSize(), 36.0f);
  // The old and the new size are logged. The old one is the default 9, as this control's size was
  // not set.
  EXPECT_TRUE(log.contains("oi, Font FontSize 9.00 - 36.00")) << log.text();
  EXPECT_TRUE(control.performMenuCommand(vera->command, vera->data));
  EXPECT_EQ(control.font(), AM_FontList::find("Vera"));
  // One repaint request for each of the two commands carried out above.
  EXPECT_EQ(control.repaintRequests(), 2);
  EXPECT_FALSE(control.performMenuCommand(12, nullptr));
  // The command is known but its data is the control itself, not a font of the list, so it is
  // refused.
  EXPECT_FALSE(control.performMenuCommand(AM_FontControl::kFontCommand, &control));  // no font
}

}  // namespace
}  // namespace font_list_test_cpp
