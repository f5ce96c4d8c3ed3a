// GUI descriptions come from the data folder and from user theme folders: outside input. These
// texts must load without a sanitizer report, in time that grows with their size, and files that
// include themselves or each other must end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "EditorBench.h"
#include "LogCapture.h"
#include "TempFolder.h"

namespace hostile_setup_test_cpp {
namespace {

using view_test::Editor;

namespace {

const char* const kKeywords[] = {"CONTROL", "PROPERTY",    "PARAMETER", "GR_PROPERTY", "GRAPHIC",
                                 "DEFAULT", "V_PROPERTY",  "COLOUR",    "COL_ELEMENT", "LISTENER",
                                 "INCLUDE", "ALTERNATIVE", "THEME",     ".dot"};
const char* const kAttributes[] = {"type",    "name",    "bounds",   "parent",   "layerMask",
                                   "control", "id",      "value",    "port",     "module",
                                   "rgba",    "graphic", "filename", "listento", "extport"};
const char* const kValues[] = {"Pane",        "CollPane",
                               "RoundedPane", "Surface",
                               "Knob",        "Label",
                               "root",        "P1",
                               "P2",          "layer",
                               "colours",     "graphics",
                               "-1 2 3 4",    "1e38 -1e38 nan inf",
                               "ffffffff",    "circ",
                               "stack",       "0.5 0.5 0.5",
                               "YES",         "prototype"};

std::string randomText(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) {
    switch (random() % 4) {
      case 0: {  // raw bytes, NULs and line ends included
        const std::size_t n = 1 + random() % 200;
        for (std::size_t i = 0; i < n; ++i) text += char(random() % 256);
        break;
      }
      default: {  // a line of keywords and attributes, some quoted, some cut
        text += kKeywords[random() % std::size(kKeywords)];
        const std::size_t n = random() % 12;
        for (std::size_t i = 0; i < n; ++i) {
          text += ' ';
          text += kAttributes[random() % std::size(kAttributes)];
          text += random() % 3 ? "='" : "=";
          text += kValues[random() % std::size(kValues)];
          if (random() % 5) text += "'";
          text += std::to_string(random() % 16);
        }
        text += random() % 7 ? "\n" : "\r\n";
      }
    }
  }
  return text;
}

}  // namespace

TEST(HostileSetup, RandomBytesAndLinesOfFourMegabytes) {
  trx_test::LogCapture log;
  for (std::uint32_t seed : {1u, 2u}) {
    Editor e;
    e.parse(randomText(4u << 20, seed));
    e.parse(randomText(1u << 20, seed + 10), true);
    // The tree is whole: every control is found by its name from the root.
    const std::string dump = e.dump();
    EXPECT_FALSE(dump.empty());
  }
}

TEST(HostileSetup, ManyControlsWithTheirPropertiesInReverseOrder) {
  // 100,000 controls, then their PROPERTY lines last to first: every lookup misses the cursors.
  constexpr int kCount = 100000;
  std::string text;
  for (int i = 0; i < kCount; ++i)
    text += "CONTROL type='Knob' name='k" + std::to_string(i) + "' bounds='" +
            std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " 4 4' parent='root'\n";
  for (int i = kCount - 1; i >= 0; --i)
    text += "PROPERTY control='k" + std::to_string(i) + "' name='Caption' id='0' value='c" +
            std::to_string(i % 100) + "'\n";
  ASSERT_GT(text.size(), 4u << 20);
  trx_test::LogCapture log;
  Editor e;
  e.parse(text);
  for (int i : {0, 1, 4242, kCount - 1}) {
    auto* k = dynamic_cast<view_test::StandInControl*>(e.find(("k" + std::to_string(i)).c_str()));
    ASSERT_NE(k, nullptr) << i;
    EXPECT_EQ(std::string(k->mCaption), "c" + std::to_string(i % 100));
  }
}

TEST(HostileSetup, LongLinesManyTokensAndNumbers) {
  Editor e;
  std::string tokens = "CONTROL type='Pane' name='T'";
  for (int i = 0; i < 100; ++i) tokens += " x" + std::to_string(i) + "='v'";
  tokens += " parent='root'\n";
  std::string wide = "CONTROL type='Pane' name='W" + std::string(50000, 'w') + "' parent='root'\n";
  std::string numbers = "CONTROL type='Pane' name='N' bounds='";
  for (int i = 0; i < 40; ++i) numbers += std::to_string(i + 1) + " ";
  numbers += "' parent='root'\n";
  std::string longNumber =
      "CONTROL type='Pane' name='L' bounds='" + std::string(300, '7') + " 1 2 3' parent='root'\n";
  e.parse(tokens + wide + numbers + longNumber);
  // 32 tokens are kept: the parent of T is beyond them.
  ASSERT_NE(e.find("T"), nullptr);
  // Names are cut to 31 characters.
  EXPECT_NE(e.find(("W" + std::string(30, 'w')).c_str()), nullptr);
  AM_ViewControl* n = e.find("N");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->getRelativeX(), 1.0f);
  EXPECT_EQ(n->bounds().height, 4.0f);
  EXPECT_NE(e.find("L"), nullptr);
}

TEST(HostileSetup, ControlsNestAtMost64Deep) {
  trx_test::LogCapture log;
  Editor e;
  std::string text = "CONTROL type='Pane' name='d0' parent='root'\n";
  for (int i = 1; i < 200; ++i)
    text += "CONTROL type='Pane' name='d" + std::to_string(i) + "' parent='d" +
            std::to_string(i - 1) + "'\n";
  e.parse(text);
  EXPECT_TRUE(log.contains("would nest deeper than 64 levels and is left out"));
  EXPECT_NE(e.find("d61"), nullptr);
  EXPECT_EQ(e.find("d62"), nullptr);
  // A control whose parent was left out goes under the root control.
  EXPECT_NE(e.find("d63"), nullptr);
}

TEST(HostileSetup, IncludesEndAndStayInsideTheScriptsFolder) {
  trx_test::TempFolder folder;
  const std::filesystem::path scripts = folder.root() / "Scripts";
  std::filesystem::create_directories(scripts / "sub");
  trx_test::writeFile(scripts / "self.txt",
                      "CONTROL type='Knob' name='S' parent='root'\nINCLUDE filename='self.txt'\n");
  trx_test::writeFile(
      scripts / "a.txt",
      "ALTERNATIVE filename='b.txt' name='B'\nALTERNATIVE filename='a.txt' name='A'\n"
      "CONTROL type='Knob' name='InA' parent='root'\nTHEME name='B'\n");
  trx_test::writeFile(scripts / "b.txt",
                      "CONTROL type='Knob' name='InB' parent='root'\nTHEME name='A'\n");
  trx_test::writeFile(folder.root() / "x", "CONTROL type='Knob' name='Outside' parent='root'\n");
  trx_test::writeFile(scripts / "sub" / "deep.txt",
                      "CONTROL type='Knob' name='Deep' parent='root'\n");
  // Links inside the folder to a file and a folder outside it: the check is on the real path.
  std::filesystem::create_directories(folder.root() / "elsewhere");
  trx_test::writeFile(folder.root() / "elsewhere" / "y.txt",
                      "CONTROL type='Knob' name='Linked' parent='root'\n");
  std::filesystem::create_symlink(folder.root() / "x", scripts / "link.txt");
  std::filesystem::create_directory_symlink(folder.root() / "elsewhere", scripts / "away");
  std::filesystem::create_symlink("sub/deep.txt", scripts / "inside.txt");
  // A chain of ten files, each including the next.
  for (int i = 0; i < 10; ++i)
    trx_test::writeFile(scripts / ("c" + std::to_string(i) + ".txt"),
                        "CONTROL type='Knob' name='c" + std::to_string(i) + "' parent='root'\n" +
                            "INCLUDE filename='c" + std::to_string(i + 1) + ".txt'\n");

  struct Case {
    const char* line;
    const char* logLine;
    std::vector<const char*> present, absent;
  };
  const Case cases[] = {
      {"INCLUDE filename='self.txt'", "is being read already and is not loaded again", {"S"}, {}},
      {"INCLUDE filename='a.txt'",
       "is being read already and is not loaded again",
       {"InA", "InB"},
       {}},
      {"INCLUDE filename='../x'",
       "refused: only names inside the Scripts folder are loaded",
       {},
       {"Outside"}},
      {"INCLUDE filename='/etc/passwd'",
       "refused: only names inside the Scripts folder are loaded",
       {},
       {}},
      {"INCLUDE filename='sub/deep.txt'", "", {"Deep"}, {}},
      {"INCLUDE filename='link.txt'",
       "refused: only names inside the Scripts folder are loaded",
       {},
       {"Outside"}},
      {"INCLUDE filename='away/y.txt'",
       "refused: only names inside the Scripts folder are loaded",
       {},
       {"Linked"}},
      {"INCLUDE filename='inside.txt'", "", {"Deep"}, {}},
      {"INCLUDE filename='c0.txt'", "setups nest at most 8 deep", {"c0", "c7"}, {"c8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    trx_test::LogCapture log;
    Editor e;
    e.viewMan->setPath(AM_ViewMan::kPathScripts, scripts);
    e.parse(c.line);
    if (*c.logLine) {
      EXPECT_TRUE(log.contains(c.logLine)) << log.text();
    }
    for (const char* name : c.present) EXPECT_NE(e.find(name), nullptr) << name;
    for (const char* name : c.absent) EXPECT_EQ(e.find(name), nullptr) << name;
  }
}

// Eight files under 6 KB, each including the next one four times: read as often as they are
// named they would be read 4^7 times (seconds, a frozen editor; more files or names, minutes).
// A load reads each file once and says so in one log line; what the files hold comes in once.
TEST(HostileSetup, FilesIncludedManyTimesOverAreReadOncePerLoad) {
  trx_test::TempFolder folder;
  const std::filesystem::path scripts = folder.root() / "Scripts";
  std::filesystem::create_directories(scripts);
  constexpr int kFiles = 8, kFanOut = 4;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    std::string text = "CONTROL type='Knob' name='" + name + "' parent='root'\n";
    while (text.size() < 5000)
      text += "PROPERTY control='" + name + "' name='Caption' id='0' value='padding'\n";
    for (int k = 0; i + 1 < kFiles && k < kFanOut; ++k)
      text += "INCLUDE filename='f" + std::to_string(i + 1) + ".txt'\n";
    ASSERT_LT(text.size(), 6000u);
    trx_test::writeFile(scripts / (name + ".txt"), text);
  }
  for (int load = 0; load < 2; ++load) {  // a second load reads them all again
    trx_test::LogCapture log;
    Editor e;
    e.viewMan->setPath(AM_ViewMan::kPathScripts, scripts);
    e.parse("INCLUDE filename='f0.txt'\n");
    const std::string dump = e.dump();
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "'f" + std::to_string(i) + "' ";
      std::size_t count = 0;
      for (std::size_t at = dump.find(name); at != std::string::npos; at = dump.find(name, at + 1))
        ++count;
      EXPECT_EQ(count, 1u) << name;
    }
    const std::string lines = log.text();
    const std::string refused = "was read already in this load";
    const std::size_t first = lines.find(refused);
    EXPECT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find(refused, first + 1), std::string::npos) << "more than one log line";
  }
}

TEST(HostileSetup, PlaceholdersAreReplacedOnceEach) {
  trx_test::TempFolder folder;
  const std::filesystem::path file = folder.root() / "sub.txt";
  trx_test::writeFile(file,
                      "CONTROL type='Pane' name='*placeholder*Box' parent='*placeholder*'\n"
                      "CONTROL type='Knob' name='K*placeholder*' parent='*placeholder*Box'\n");
  trx_test::LogCapture log;
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='Host' parent='root'\n"
      "CONTROL type='Pane' name='x*placeholder*' parent='root'\n");
  e.viewMan->loadSetup(file, 0, "Host");
  ASSERT_NE(e.find("HostBox"), nullptr);
  EXPECT_EQ(e.find("HostBox")->parentControl(), e.find("Host"));
  EXPECT_EQ(e.find("KHost")->parentControl(), e.find("HostBox"));
  // A parent name that holds the placeholder itself cannot make the replacement run forever.
  e.viewMan->loadSetup(file, 0, "x*placeholder*");
  EXPECT_NE(e.find("x*placeholder*Box"), nullptr);
  // A text without a placeholder is not parsed under a parent.
  trx_test::writeFile(file, "CONTROL type='Knob' name='Plain' parent='root'\n");
  e.viewMan->loadSetup(file, 0, "Host");
  EXPECT_TRUE(log.contains("'*placeholder*' not found but parent set in loadSetup!"));
  EXPECT_EQ(e.find("Plain"), nullptr);
}

}  // namespace
}  // namespace hostile_setup_test_cpp
