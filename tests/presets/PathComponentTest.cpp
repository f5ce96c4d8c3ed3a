// Names from outside made into one path element that stays in its folder: drop names, and the
// author, bank and tag values that hostile preset files carry.
#include <gtest/gtest.h>

#include <string>

#include "AM_PathComponent.h"

namespace path_component_test_cpp {
namespace {

namespace fs = std::filesystem;

TEST(PathComponent, NamesBecomeOneSafeElement) {
  const struct {
    std::string name;
    const char* element;
  } cases[] = {
      {"My:Pads?", "My Pads"},
      {".hidden", "_hidden"},
      {"/", "folder"},
      {"", "folder"},
      {"   ", "folder"},
      {".", "_"},
      {"..", "_."},
      {" ..", "_."},  // trimmed before the dot test: never ".."
      {"../../evil", "_. .. evil"},
      {"a/b", "a b"},
      {"a\\b|c\"d", "a b c d"},
      {std::string("tab\there\x01\x7f", 11), "tab here"},
      {std::string("nul\0byte", 8), "nul byte"},
      {"bad\xff\xc3", "bad__"},              // no valid UTF-8: no path can be made of it
      {"O'Brien [live]", "O'Brien [live]"},  // quotes and brackets are legal names
      {"Bass 2", "Bass 2"},
      {"Ünïcode Päd", "Ünïcode Päd"},
  };
  for (const auto& c : cases) EXPECT_EQ(safePathComponent(c.name), c.element) << c.name;
  EXPECT_EQ(safePathComponent("..", "preset"), "_.");
  EXPECT_EQ(safePathComponent("///", "preset"), "preset");

  // Long names are cut to what a file system takes, on a character boundary.
  std::string longName;
  for (int i = 0; i < 200; ++i) longName += "é";  // two bytes each
  const std::string cut = safePathComponent(longName);
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(cut, longName.substr(0, 254));
}

TEST(PathComponent, JoinsOnlyElementsThatStayInTheirFolder) {
  const fs::path target = "/tmp/target";
  const struct {
    const char* element;
    bool accepted;
  } cases[] = {{"Bass", true}, {"Bass 2.zip", true}, {"..", false},
               {".", false},   {"a/b", false},       {"../evil", false},
               {"", false},    {".hidden", false},   {" padded ", false}};
  for (const auto& c : cases) {
    const std::optional<fs::path> joined = childPathInside(target, c.element);
    EXPECT_EQ(joined.has_value(), c.accepted) << c.element;
    if (joined) {
      EXPECT_EQ(joined->parent_path(), target);
    }
  }
  EXPECT_EQ(childPathInside(target, safePathComponent("../../evil")), target / "_. .. evil");
}

}  // namespace
}  // namespace path_component_test_cpp
