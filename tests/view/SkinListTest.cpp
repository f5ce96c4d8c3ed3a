// The editor's skin list: skins listed once per path and found by name, file and variant, the
// default-skin file (the user's copy first) and the name it selects, the file loaded for a skin
// whose file went missing, and names that must stay inside the Scripts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AM_ViewPathTable.h"
#include "AM_ViewSkinList.h"
#include "ProcessDescription.h"
#include "TempDataFolder.h"
#include "TempFolder.h"

namespace skin_list_test_cpp {
namespace {

namespace fs = std::filesystem;

struct Skins {
  Skins() {
    std::snprintf(description.productName, sizeof description.productName, "Trommelux");
    scripts = data.dataFolder() / "Scripts";
    fs::create_directories(scripts);
    paths.set(AM_ViewPathTable::kScripts, scripts);
  }
  trx_test::TempDataFolder data;
  ProcessDescription description;
  AM_ViewPathTable paths;
  AM_ViewSkinList list{paths, description};
  fs::path scripts;
};

TEST(SkinList, ListsEachPathOnceAndFindsSkinsByNameFileAndVariant) {
  Skins s;
  const fs::path theme = "/themes/Dark/Scripts/Trommelux.txt";
  s.list.add("a.txt", "Alpha", 0, 0);
  s.list.add("a.txt", "Again", 0, 0);  // the same path: not listed again
  s.list.add(theme, "Dark", 1, 1);
  s.list.add("b.txt", nullptr, 0, 0);
  ASSERT_EQ(s.list.count(), 3);
  EXPECT_EQ(s.list.find("Alpha"), s.list.at(0));
  EXPECT_EQ(s.list.find(""), s.list.at(2));  // a skin without a name
  EXPECT_EQ(s.list.find("Again"), nullptr);
  EXPECT_EQ(s.list.find(nullptr), nullptr);
  EXPECT_EQ(s.list.at(-1), nullptr);
  EXPECT_EQ(s.list.at(3), nullptr);
  // A Scripts skin is its file name wherever the file lies; a theme only its whole path.
  EXPECT_EQ(s.list.ofFile(s.scripts / "a.txt"), s.list.at(0));
  EXPECT_EQ(s.list.ofFile(theme), s.list.at(1));
  EXPECT_EQ(s.list.ofFile("/elsewhere/Trommelux.txt"), nullptr);
  EXPECT_EQ(s.list.ofVariant(1), s.list.at(1));
  EXPECT_EQ(s.list.ofVariant(2), nullptr);
}

TEST(SkinList, TheDefaultSkinFileIsTheUsersCopyFirstAndNamesASkin) {
  Skins s;
  s.list.add("main.txt", "Main", 0, 0);
  s.list.add("/t/Dark/Scripts/Trommelux.txt", "Dark", 1, 0);
  EXPECT_EQ(s.list.defaultFileName(), "Trommeluxdefault.txt");
  EXPECT_EQ(s.list.defaultFile(), s.scripts / "Trommeluxdefault.txt");
  std::string name;
  EXPECT_FALSE(s.list.readDefaultName(name));  // no file yet
  struct Case {
    const char* line;
    const char* selects;  // null: none
  } const cases[] = {
      {"THEME name='Dark'\n", "Dark"},
      {"INCLUDE filename='main.txt'\r\nTHEME name='Dark'\n", "Main"},
      {"THEME name='Light'\n", nullptr},
      {"INCLUDE filename='Main'\n", nullptr},  // INCLUDE names a file, not a skin
      {"INCLUDE\n", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    trx_test::writeFile(s.scripts / "Trommeluxdefault.txt", c.line);
    name.clear();
    EXPECT_EQ(s.list.readDefaultName(name), c.selects != nullptr);
    if (c.selects) {
      EXPECT_EQ(name, c.selects);
    }
  }
  // "make default" writes the user's copy, which then wins over the installation's.
  s.data.writeUser("Trommeluxdefault.txt", "THEME name='Dark'\n");
  EXPECT_EQ(s.list.defaultFile(), s.data.userFolder() / "Trommeluxdefault.txt");
  ASSERT_TRUE(s.list.readDefaultName(name));
  EXPECT_EQ(name, "Dark");
  // Without a Scripts folder there is no installation's copy.
  fs::remove(s.data.userFolder() / "Trommeluxdefault.txt");
  s.paths.clear(AM_ViewPathTable::kScripts);
  EXPECT_EQ(s.list.defaultFile(), fs::path());
}

TEST(SkinList, AMissingSkinGivesWayToTheDefaultLook) {
  Skins s;
  const fs::path outside = s.data.dataFolder() / "outside.txt";
  trx_test::writeFile(outside, "CONTROL\n");
  fs::create_symlink(outside, s.scripts / "link.txt");
  s.list.add("../outside.txt", "Escapes", 0, 0);
  s.list.add("link.txt", "Linked", 0, 0);
  s.list.add("empty.txt", "Empty", 0, 0);
  s.list.add("second.txt", "Second", 0, 0);
  trx_test::writeFile(s.scripts / "empty.txt", "");
  trx_test::writeFile(s.scripts / "second.txt", "CONTROL\n");
  const fs::path gone = s.scripts / "gone.txt";
  const fs::path fallback = s.scripts / "Trommeluxdefault.txt";

  std::int32_t variant = 3;
  EXPECT_EQ(s.list.usableFile(s.scripts / "second.txt", variant), s.scripts / "second.txt");
  EXPECT_EQ(variant, 3);  // a usable file keeps its variant
  // No default-skin file: the first listed Scripts skin that is there and stays inside.
  EXPECT_EQ(s.list.usableFile(gone, variant), s.scripts / "second.txt");
  EXPECT_EQ(variant, 0);
  // The default-skin file when the skin it names is there (or it names none).
  trx_test::writeFile(fallback, "INCLUDE filename='second.txt'\n");
  variant = 2;
  EXPECT_EQ(s.list.usableFile(gone, variant), fallback);
  EXPECT_EQ(variant, 0);
  // ... but not when the skin it names is gone too.
  trx_test::writeFile(fallback, "INCLUDE filename='empty.txt'\n");
  EXPECT_EQ(s.list.usableFile(gone, variant), s.scripts / "second.txt");
  EXPECT_EQ(s.list.usableFile(fallback, variant), s.scripts / "second.txt");
  // Nothing to fall back to: the target, for the message page to name.
  fs::remove(s.scripts / "second.txt");
  EXPECT_EQ(s.list.usableFile(gone, variant), gone);
}

TEST(SkinList, NamesMustStayInsideTheScriptsFolder) {
  trx_test::TempFolder temp("skin-names");
  const fs::path scripts = temp / "Scripts";
  fs::create_directories(scripts / "sub");
  fs::create_directories(temp / "elsewhere");
  fs::create_symlink(temp / "elsewhere", scripts / "out");
  fs::create_symlink(scripts / "sub", scripts / "in");
  struct Case {
    const char* name;
    bool byText;
    bool resolved;
  } const cases[] = {
      {"a.txt", true, true},
      {"sub/a.txt", true, true},
      {"sub/../a.txt", false, false},
      {"../a.txt", false, false},
      {"/etc/passwd", false, false},
      {"out/a.txt", true, false},
      {"in/a.txt", true, true},
      {".", true, false},
      {"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AM_ViewSkinList::staysInsideScripts(c.name), c.byText);
    EXPECT_EQ(AM_ViewSkinList::resolvesInsideScripts(scripts, c.name), c.resolved);
  }
}

}  // namespace
}  // namespace skin_list_test_cpp
