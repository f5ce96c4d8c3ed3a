// The instrument's main setup (data/Trommelux.data/Scripts/Trommelux.txt) opened through
// trommelux-gui as a host opens it: over the product engine, from a copy of the data folder.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "GuiDriverTestSupport.h"

namespace main_setup_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

fs::path dataFolder() { return trx_test::testPath("TRX_DATA_FOLDER"); }
using trx_gui_test::goldenFolder;

std::string readFile(const fs::path& path) { return trx_test::readFileText(path); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One bound control of the tree dump.
struct BoundControl {
  std::string type, name, port;  // port: MODULE:PARAMETER
  float x = 0, y = 0, w = 0, h = 0;
  bool visible = false;
  unsigned mask = 0;
  std::string pagedPane;  // the nearest paged pane above it, when any
  std::string overlay;    // the hidden pane shown over the panel (the browser) it is in, if any
  std::string value;      // the text a readout or a choice shows for its value
  bool hasValue = false;
};

std::vector<BoundControl> boundControls(const std::string& tree) {
  std::vector<BoundControl> out;
  std::vector<std::pair<std::size_t, std::string>> paged;   // indent, name of paged panes above
  std::vector<std::pair<std::size_t, std::string>> hidden;  // indent, name of hidden panes above
  for (const std::string& line : lines(tree)) {
    const std::size_t indent = line.find_first_not_of(' ');
    while (!paged.empty() && paged.back().first >= indent) paged.pop_back();
    while (!hidden.empty() && hidden.back().first >= indent) hidden.pop_back();
    std::size_t at = indent;
    if (line[at] != '\'') continue;  // the root view
    BoundControl c;
    c.type = trx_gui_test::quotedField(line, at);
    c.name = trx_gui_test::quotedField(line, at);
    std::sscanf(line.c_str() + at, " %f %f %f %f mask=%x", &c.x, &c.y, &c.w, &c.h, &c.mask);
    c.visible = line.find(" visible=1 ") != std::string::npos;
    int current = 0, count = 0;
    const std::size_t layers = line.find(" layers=");
    if (layers != std::string::npos)
      std::sscanf(line.c_str() + layers, " layers=%d/%d", &current, &count);
    if (!paged.empty()) c.pagedPane = paged.back().second;
    if (c.type == "Pane" && count > 1) paged.emplace_back(indent, c.name);
    if (!hidden.empty()) c.overlay = hidden.front().second;
    if (c.type == "Pane" && !c.visible) hidden.emplace_back(indent, c.name);
    const std::size_t port = line.find(" port=");
    if (port == std::string::npos) continue;
    c.port = line.substr(port + 6, line.find(' ', port + 6) - port - 6);
    const std::size_t value = line.find(" value='");
    if (value != std::string::npos) {
      c.hasValue = true;
      c.value = line.substr(value + 8, line.rfind('\'') - value - 8);
    }
    out.push_back(c);
  }
  return out;
}

class MainSetup : public trx_gui_test::DriverFolderTest {
 protected:
  MainSetup() : DriverFolderTest("main") { install(mFolder); }
  // The data folder as users get it: installed, with the editor's fonts. The install script runs
  // once per suite; each case gets a copy of what it installed (a case changes its folder).
  static void SetUpTestSuite() {
    sInstalled = fs::temp_directory_path() / ("trx-main-installed-" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove_all(sInstalled, ignored);
    fs::create_directories(sInstalled);
    const auto installed =
        trx_test::runCommand({trx_test::testPath("TRX_INSTALL_DATA"), sInstalled.string()});
    sInstallOutput = installed.exitCode == 0 ? "" : installed.output + "\n";
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(sInstalled, ignored);
  }
  // Puts a fresh copy of the installed data folder at folder/Trommelux.data, replacing any there.
  static bool install(const fs::path& folder) {
    EXPECT_EQ(sInstallOutput, "") << "the data folder's install failed";
    if (!sInstallOutput.empty()) return false;
    const fs::path target = folder / "Trommelux.data";
    std::error_code error;
    fs::remove_all(target, error);
    fs::copy(sInstalled / "Trommelux.data", target, fs::copy_options::recursive, error);
    EXPECT_FALSE(error) << error.message();
    return !error;
  }
  fs::path scripts() const { return mFolder / "Trommelux.data" / "Scripts"; }
  // A library root of 2,000 presets, enough for a rescan to publish its progress on the way.
  fs::path manyPresetsRoot() const {
    const fs::path root = mFolder / "root";
    const fs::path many = root / "plugins" / "Trommelux.data" / "Presets" / "Trommelux" / "Many";
    fs::create_directories(many);
    for (int i = 0; i < 2000; ++i)
      std::ofstream(many / ("P" + std::to_string(i) + ".qvp"), std::ios::binary)
          << "#AM=Trommelux\n#cm=main\n";
    return root;
  }
  // Makes a theme the default skin, as the editor's "make default" writes it.
  void chooseTheme(const std::string& theme) {
    std::ofstream(scripts() / "Trommeluxdefault.txt")
        << "INCLUDE filename='Trommelux" << theme << ".txt'\n";
  }
  // Opens the editor over the engine and runs the script; answers the log. Each run has a fresh
  // support folder, so that no skin remembered by an earlier run is chosen.
  std::string open(const std::string& script, std::vector<std::string> more = {}) {
    const Start start = runEditor(mFolder, script, std::move(more));
    EXPECT_EQ(start.exitCode, 0) << start.output;
    mOutput = start.output;
    return start.log;
  }
  // The shipped data folder's first start, in the dark theme it chooses, with its tree dump:
  // made once and shared by the cases that judge that very start or find their controls in its
  // tree (an editor start over the engine is seconds of work under the sanitizers).
  struct Start {
    int exitCode = -1;
    std::string output, log, tree;
  };
  const Start& shippedStart() {
    static const Start start = [] {
      const fs::path folder =
          fs::temp_directory_path() / ("trx-main-shipped-" + std::to_string(::getpid()));
      fs::create_directories(folder);
      Start made;
      if (!install(folder)) {
        made.output = "no data folder installed";
      } else {
        made = runEditor(folder, "", {"--tree", (folder / "main.tree").string()});
        made.tree = readFile(folder / "main.tree");
      }
      std::error_code ignored;
      fs::remove_all(folder, ignored);
      return made;
    }();
    EXPECT_EQ(start.exitCode, 0) << start.output;
    mOutput = start.output;
    return start;
  }
  static Start runEditor(const fs::path& folder, const std::string& script,
                         std::vector<std::string> more) {
    const fs::path scriptFile = folder / "steps.script";
    std::ofstream(scriptFile) << script;
    const fs::path log = folder / "editor.log";
    std::vector<std::string> arguments = {trx_test::testPath("TRX_GUI_PROGRAM"),
                                          "--engine",
                                          "--data",
                                          (folder / "Trommelux.data").string(),
                                          "--script",
                                          scriptFile.string(),
                                          "--log",
                                          log.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const auto result = trx_test::runCommand(arguments);
    return {result.exitCode, result.output, readFile(log), {}};
  }
  // The editor's part of the start-up log has no warning about the setup, and the tree shows
  // the 1200 x 684 panel (the preset bar over the areas, the keyboard strip under them) with every
  // bound control inside it and none over another of its page.
  void expectCleanAndTidy(const std::string& log, const std::string& dump) {
    // The engine's own start-up lines are not the editor's business; every line the loading,
    // the controls and the parameter check write about the setup is.
    const std::size_t from = log.find("AM_ViewMan::initialize before loadSetup");
    const std::size_t to = log.find("AM_ViewMan::initialize ended");
    ASSERT_NE(from, std::string::npos) << log;
    ASSERT_NE(to, std::string::npos) << log;
    const std::string editor = log.substr(from, to - from);
    for (const char* bad :
         {"w/o UI Control", "Crazy Bounds", "CONSISTENCY ERROR", "WOOOPS", "No GUI resources",
          "wrong parameter type", "NOT SAME VIEWMAN", "NULL", "ERROR", "ALERT"}) {
      EXPECT_EQ(editor.find(bad), std::string::npos) << bad << "\n" << editor;
      EXPECT_EQ(mOutput.find(bad), std::string::npos) << bad << "\n" << mOutput;
    }
    EXPECT_NE(dump.find("'Pane' 'Panel' 0.00 0.00 1200.00 684.00 "), std::string::npos) << dump;
    const auto controls = boundControls(dump);
    ASSERT_GT(controls.size(), 140u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const BoundControl& a = controls[i];
      SCOPED_TRACE(a.name);
      EXPECT_GE(a.x, 0);
      EXPECT_GE(a.y, 0);
      EXPECT_LE(a.x + a.w, 1200);
      EXPECT_LE(a.y + a.h, 684);
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const BoundControl& b = controls[j];
        if (a.pagedPane == b.pagedPane && !(a.mask & b.mask)) continue;
        // A pane that opens over the panel (the browser) is a page of its own.
        if (a.overlay != b.overlay) continue;
        const bool apart =
            a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
        EXPECT_TRUE(apart) << b.name;
      }
    }
  }
  std::string mOutput;
  static inline fs::path sInstalled;
  static inline std::string sInstallOutput;
};

}  // namespace

TEST_F(MainSetup, EachThemeOpensWithoutAWarningAndShowsEveryAutomatableParameter) {
  // The dark theme is the shipped default.
  for (const char* theme : {"Dark", "Light"}) {
    SCOPED_TRACE(theme);
    std::string log, dump;
    if (theme == std::string("Dark")) {
      const Start& start = shippedStart();
      log = start.log;
      dump = start.tree;
    } else {
      chooseTheme(theme);
      const fs::path tree = mFolder / "main.tree";
      log = open("", {"--tree", tree.string()});
      dump = readFile(tree);
    }
    EXPECT_NE(log.find(std::string("/Scripts/Trommelux") + theme + ".txt"), std::string::npos)
        << log;
    expectCleanAndTidy(log, dump);
  }
}

TEST_F(MainSetup, TheCommittedFilesAreWhatTheGeneratorWrites) {
  const fs::path generated = mFolder / "generated";
  fs::create_directories(generated);
  const auto result = trx_test::runCommand(
      {"python3", trx_test::testPath("TRX_PANEL_GENERATOR"), generated.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* name :
       {"Trommelux.txt", "Trommeluxdefault.txt", "TrommeluxDark.txt", "TrommeluxLight.txt",
        "TrommeluxPanel.txt", "EditorSetup.txt", "PreferencesMenu.txt"}) {
    SCOPED_TRACE(name);
    const std::string text = readFile(generated / name);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, readFile(dataFolder() / "Scripts" / name))
        << "run tools/panel/make-panel.py data/Trommelux.data/Scripts";
    // Each says so in its first line, as a comment of the description's own form.
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_NE(first.find("// "), std::string::npos) << first;
    EXPECT_NE(first.find("tools/panel/make-panel.py"), std::string::npos) << first;
  }
  // The themes are one panel under two palettes: their files differ in colour lines only.
  const std::vector<std::string> dark = lines(readFile(generated / "TrommeluxDark.txt"));
  const std::vector<std::string> light = lines(readFile(generated / "TrommeluxLight.txt"));
  ASSERT_EQ(dark.size(), light.size());
  int differing = 0;
  for (std::size_t i = 0; i < dark.size(); ++i) {
    if (dark[i] == light[i]) continue;
    ++differing;
    for (const std::string* line : {&dark[i], &light[i]})
      EXPECT_TRUE(line->rfind("COLOUR ", 0) == 0 || line->rfind("COL_ELEMENT ", 0) == 0) << *line;
  }
  EXPECT_GT(differing, 0);
  EXPECT_EQ(dark.back(), "INCLUDE filename='TrommeluxPanel.txt'");
}

TEST_F(MainSetup, ThePanelLoadsInDesignModeAndSavesBackByteForByte) {
  // The shipped panel is in the writer's own form behind its generated line: a design-mode load
  // and save (which goes to the setup read last, the panel) gives back the same bytes, losing no
  // binding or name, and writes none of the theme's colours; the palettes stay as they are.
  const fs::path panel = scripts() / "TrommeluxPanel.txt";
  const std::string shipped = readFile(dataFolder() / "Scripts" / "TrommeluxPanel.txt");
  ASSERT_GT(shipped.size(), 1000u);
  const std::string written = shipped.substr(shipped.find('\n') + 1);
  for (const char* theme : {"Dark", "Light"}) {
    SCOPED_TRACE(theme);
    chooseTheme(theme);
    fs::remove(panel);
    fs::copy_file(dataFolder() / "Scripts" / "TrommeluxPanel.txt", panel);
    const std::string log = open("save\n", {"--design"});
    EXPECT_NE(log.find("saving to " + panel.string()), std::string::npos) << log;
    // From the design tools' setup to the end of the start-up, nothing is amiss.
    const std::size_t from = log.find("LOADING ");
    const std::size_t to = log.find("AM_ViewMan::initialize ended");
    ASSERT_LT(from, to) << log;
    const std::string loading = log.substr(from, to - from);
    EXPECT_NE(loading.find("Scripts/EditorSetup.txt"), std::string::npos) << loading;
    for (const char* bad :
         {"ERROR", "ALERT", "WOOOPS", "Crazy Bounds", "CONSISTENCY", "w/o UI Control"})
      EXPECT_EQ(loading.find(bad), std::string::npos) << bad << "\n" << loading;
    const std::string saved = readFile(panel);
    if (saved != written)
      fs::copy_file(panel, fs::temp_directory_path() / "trx-saved-TrommeluxPanel.txt",
                    fs::copy_options::overwrite_existing);
    EXPECT_TRUE(saved == written) << "the saved file is in /tmp/trx-saved-TrommeluxPanel.txt";
    for (const char* palette : {"TrommeluxDark.txt", "TrommeluxLight.txt"})
      EXPECT_EQ(readFile(scripts() / palette), readFile(dataFolder() / "Scripts" / palette))
          << palette;
  }
}

TEST_F(MainSetup, APanelSavedAfterTheBrowserMadeItsContentGivesBackItsBytes) {
  // The browser's tag filter and inspector make their sections and buttons themselves once the
  // library is ready and a preset is loaded: a save writes none of them, and the count of the
  // setup's controls ("ObjectInstance") stays the panel's own.
  const fs::path panel = scripts() / "TrommeluxPanel.txt";
  const std::string shipped = readFile(dataFolder() / "Scripts" / "TrommeluxPanel.txt");
  const fs::path preset =
      mFolder / "Trommelux.data" / "Presets" / "Trommelux" / "Basses" / "Acid Line.qvp";
  ASSERT_TRUE(fs::exists(preset));
  open("waitlibrary\nloadpreset '" + preset.string() + "'\ntree " +
           (mFolder / "used.tree").string() + "\nsave\n",
       {"--design"});
  EXPECT_NE(readFile(mFolder / "used.tree").find("text='Glide'"), std::string::npos)
      << "the tag filter made no buttons";
  const std::string saved = readFile(panel);
  EXPECT_TRUE(saved == shipped.substr(shipped.find('\n') + 1));
  EXPECT_EQ(saved.find("name='StateButton "), std::string::npos);
}

TEST_F(MainSetup, TheLibraryIndicatorShowsARescanHeldHalfWay) {
  // 2,000 presets in the library's first root: a rescan held at the first progress past one
  // half shows "scan" (the tree dump shows the caption) with that progress; let go, "ready".
  const fs::path root = manyPresetsRoot();
  const fs::path held = mFolder / "held.tree", ready = mFolder / "ready.tree";
  const std::string log = open("waitlibrary\nscanhold 0.5\ntree " + held.string() +
                                   "\nscanrelease\ntree " + ready.string() + "\n",
                               {"--root", root.string()});
  const std::size_t at = log.find("scan held at ");
  ASSERT_NE(at, std::string::npos) << log;
  const double progress = std::stod(log.substr(at + 13, 5));
  EXPECT_GE(progress, 0.5);
  EXPECT_LT(progress, 1.0);
  auto indicator = [](const fs::path& tree) {
    for (const std::string& line : lines(readFile(tree)))
      if (line.find("'_DatabaseUpdateIndicator'") != std::string::npos) return line;
    return std::string();
  };
  EXPECT_NE(indicator(held).find(" text='scan'"), std::string::npos) << indicator(held);
  EXPECT_NE(indicator(ready).find(" text='ready'"), std::string::npos) << indicator(ready);
}

TEST_F(MainSetup, TheHelpButtonInstallsASoundSetPickedInAFileDialog) {
  // The "?" at the left of the master's title opens the help menu. Its "Install Soundset..."
  // waits for the library: disabled while a rescan is held, enabled once the library is ready,
  // and chosen then it asks for the archive in a file dialog (the driver's chooser cancels).
  const fs::path root = manyPresetsRoot();
  const fs::path trace = mFolder / "help.trace";
  const std::string log = open(
      "waitlibrary\nscanhold 0.5\nmenu none\nclick 1096 37\nscanrelease\n"
      "menu 'Install Soundset...'\nclick 1096 37\ntick\n",
      {"--root", root.string(), "--trace", trace.string()});
  std::vector<std::string> install;  // the item as each opened menu listed it ("menu N TEXT")
  for (const std::string& line : lines(log)) {
    const std::size_t at = line.find("Install Soundset...");
    if (line.starts_with("menu ") && std::isdigit(static_cast<unsigned char>(line[5])) &&
        at != std::string::npos)
      install.push_back(line.substr(at));
  }
  EXPECT_EQ(install,
            (std::vector<std::string>{"Install Soundset... (disabled)", "Install Soundset..."}))
      << log;
  std::vector<std::string> choosers;
  for (const std::string& line : lines(readFile(trace)))
    if (line.starts_with("chooser ")) choosers.push_back(line);
  EXPECT_EQ(choosers, std::vector<std::string>{"chooser Select qorv Soundset -> cancelled"})
      << readFile(trace);
}

TEST_F(MainSetup, APanelSavedInDesignModeGivesBothThemesTheSameLayout) {
  // A control moved in design mode under the light theme and saved: both themes then open with
  // the moved control and otherwise the shipped layout, and the panel holds no theme's colour.
  const std::string shipped = shippedStart().tree;
  chooseTheme("Light");
  // The knob at (30, 184) selected, three pixels right and one down.
  const std::string log =
      open("click 30 184\nkey 29\nkey 29\nkey 29\nkey 31\nclick 600 614\nsave\n", {"--design"});
  ASSERT_NE(log.find("saving to " + (scripts() / "TrommeluxPanel.txt").string()), std::string::npos)
      << log;
  const std::string panel = readFile(scripts() / "TrommeluxPanel.txt");
  for (const std::string& line : lines(panel))
    for (const char* role : {"'Back'", "'Area'", "'AreaLow'", "'Caption'", "'Rule'"})
      EXPECT_TRUE(line.rfind("COLOUR name=" + std::string(role), 0) != 0 &&
                  line.rfind("COL_ELEMENT name=" + std::string(role), 0) != 0)
          << line;
  std::map<std::string, std::string> trees;
  for (const char* theme : {"Dark", "Light"}) {
    chooseTheme(theme);
    const fs::path tree = mFolder / (std::string(theme) + ".tree");
    const std::string opened = open("", {"--tree", tree.string()});
    EXPECT_NE(opened.find(std::string("/Scripts/Trommelux") + theme + ".txt"), std::string::npos);
    trees[theme] = readFile(tree);
    expectCleanAndTidy(opened, trees[theme]);
  }
  EXPECT_EQ(trees["Dark"], trees["Light"]);
  // Exactly one control moved, by (3, 1).
  const auto before = boundControls(shipped), after = boundControls(trees["Dark"]);
  ASSERT_EQ(before.size(), after.size());
  int moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(before[i].name, after[i].name);
    if (before[i].x == after[i].x && before[i].y == after[i].y) continue;
    ++moved;
    EXPECT_EQ(after[i].x - before[i].x, 3) << after[i].name;
    EXPECT_EQ(after[i].y - before[i].y, 1) << after[i].name;
  }
  EXPECT_EQ(moved, 1);
}

TEST_F(MainSetup, TheLookMenuChecksTheThemeShown) {
  // The theme is found by its palette's file, which the main setup reaches through the default
  // skin and which includes the panel.
  auto checked = [](const std::string& log, const char* theme) {
    return log.find(std::string(" ") + theme + " [x]\n") != std::string::npos;
  };
  std::string log = open("menu none\nclick 1184 37\n");
  EXPECT_TRUE(checked(log, "Dark")) << log;
  EXPECT_FALSE(checked(log, "Light")) << log;
  log = open("menu Light\nclick 1184 37\ntick 2\nmenu none\nclick 1184 37\n");
  EXPECT_TRUE(checked(log, "Light")) << log;
}

TEST_F(MainSetup, TheDesignToolsOpenOnTheirKeysAndFollowTheSelectedControl) {
  // Hidden at the start; 'x' shows the transform and grid fields, 'i' the design rows, which
  // follow the control clicked: a knob has three graphic slots and one port, a button four and
  // one, and neither has a colour row to show for the knob.
  struct Case {
    const char* at;  // a point on the control
    int graphics, colours;
  } cases[] = {{"150 178", 3, 0}, {"990 383", 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const fs::path before = mFolder / "before.tree", after = mFolder / "after.tree";
    open("tree " + before.string() + "\nkey x\nclick " + c.at + "\nkey i\ntree " + after.string() +
             "\n",
         {"--design"});
    const std::string start = readFile(before), tools = readFile(after);
    for (const char* pane : {"'*i*DesignRows'", "'*i*XFormTools'"}) {
      const std::size_t at = start.find(pane);
      ASSERT_NE(at, std::string::npos) << start;
      EXPECT_NE(start.find(" visible=0 ", at), std::string::npos) << pane;
      EXPECT_LT(start.find(" visible=0 ", at), start.find('\n', at)) << pane;
      const std::size_t shown = tools.find(pane);
      EXPECT_LT(tools.find(" visible=1 ", shown), tools.find('\n', shown)) << pane;
    }
    auto rowShown = [&](const std::string& row) {
      const std::size_t at = tools.find("'" + row + "'");
      return at != std::string::npos && tools.find(" visible=1 ", at) < tools.find('\n', at);
    };
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(rowShown("*i*CtrlGraphic" + std::to_string(i)), i < c.graphics) << i;
      EXPECT_EQ(rowShown("*i*CtrlColour" + std::to_string(i)), i < c.colours) << i;
    }
    EXPECT_TRUE(rowShown("*i*CtrlParam0"));
  }
}

TEST_F(MainSetup, TheLookSwitchChangesTheThemeAndRemembersItAsTheDefault) {
  // The look switch in the master's title offers both themes: choosing one reloads the editor in
  // it, "make default" records it, and the next editor (same user folder, fresh engine) opens in
  // it; a themes' change that is not made default is forgotten.
  const fs::path support = mFolder / "support";
  fs::create_directories(support);
  auto look = [](const char* choice) {  // the answer goes first: the click opens the menu
    return std::string("menu ") + choice + "\nclick 1184 37\ntick 2\n";
  };
  std::string log = open(look("Light"), {"--support", support.string()});
  const std::string light = "LOADING " + (scripts() / "TrommeluxLight.txt").string();
  const std::string dark = "LOADING " + (scripts() / "TrommeluxDark.txt").string();
  ASSERT_NE(log.find(light), std::string::npos) << log;
  EXPECT_EQ(log.find("No GUI resources"), std::string::npos) << log;
  // Not made default: the next editor opens in the shipped default, the dark theme.
  log = open("", {"--support", support.string()});
  EXPECT_NE(log.find(dark), std::string::npos) << log;
  EXPECT_EQ(log.find(light), std::string::npos) << log;
  // Made default after the switch (the switch is the reloaded editor's own).
  log = open(look("Light") + look("make"), {"--support", support.string()});
  // The user's own copy of the default-skin file; the data folder's stays the installation's.
  EXPECT_EQ(readFile(support / "Trommeluxdefault.txt"), "INCLUDE filename='TrommeluxLight.txt'\n");
  EXPECT_EQ(readFile(scripts() / "Trommeluxdefault.txt"),
            readFile(dataFolder() / "Scripts" / "Trommeluxdefault.txt"));
  const fs::path tree = mFolder / "main.tree";
  log = open("", {"--support", support.string(), "--tree", tree.string()});
  EXPECT_NE(log.find(light), std::string::npos) << log;
  EXPECT_EQ(log.find(dark), std::string::npos) << log;
  expectCleanAndTidy(log, readFile(tree));
}

TEST_F(MainSetup, ThePreferencesPageLoadsUnderTheEditorsRoot) {
  // The page is loaded on demand with the edit root (or the main pane) for its placeholder.
  const fs::path tree = mFolder / "prefs.tree";
  const std::string log =
      open("load " + (scripts() / "PreferencesMenu.txt").string() +
               " editRootControl\nhide preferencesList\nshow preferencesList\ntick\n",
           {"--tree", tree.string()});
  const std::size_t from = log.find("LOADING " + (scripts() / "PreferencesMenu.txt").string());
  ASSERT_NE(from, std::string::npos) << log;
  for (const char* bad : {"ERROR", "ALERT", "placeholder", "CONSISTENCY", "no delimiter"})
    EXPECT_EQ(log.find(bad, from), std::string::npos) << bad << "\n" << log.substr(from);
  const std::string dump = readFile(tree);
  for (const char* control : {"'Pane' 'preferencesPane' 300.00 100.00 600.00 400.00",
                              "'PreferencesMenu' 'preferencesList' 310.00 132.00"})
    EXPECT_NE(dump.find(control), std::string::npos) << control << "\n" << dump;
}

TEST_F(MainSetup, ThePreferencesPagesFirstPictureIsItsSettledOne) {
  // Loaded and shown as the editor does it, the page must not first show raw section and key
  // names that only a second show of the list replaces with the panel's group and display names.
  const fs::path first = mFolder / "first.png", again = mFolder / "again.png";
  // The live displays' afterglow settles first (it fades over the first steps), so that both
  // pictures differ only where the page might.
  open("tick 30\nload " + (scripts() / "PreferencesMenu.txt").string() +
       " editRootControl\nshow preferencesPane\ntick\npng " + first.string() +
       "\nhide preferencesList\nshow preferencesList\ntick\npng " + again.string() + "\n");
  EXPECT_EQ(trx_test::differingPixels(first, again), 0)
      << "the pictures are " << first << " and " << again;
}

TEST_F(MainSetup, AThemeWhoseFileIsMissingGivesWayToTheDefaultLook) {
  // The user's chosen theme (the default-skin file's line) or the default-skin file itself gone:
  // the editor opens on a theme that is there, says so in the log, and never shows the message
  // page.
  struct Case {
    const char* removed;      // a file of the Scripts folder
    const char* defaultSkin;  // the default-skin file's line, or "" to keep the shipped one
    const char* loaded;
  } cases[] = {
      {"TrommeluxLight.txt", "INCLUDE filename='TrommeluxLight.txt'\n", "TrommeluxDark.txt"},
      {"Trommeluxdefault.txt", "", "TrommeluxDark.txt"},
      {"TrommeluxDark.txt", "", "TrommeluxLight.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    ASSERT_TRUE(install(mFolder));
    if (*c.defaultSkin) std::ofstream(scripts() / "Trommeluxdefault.txt") << c.defaultSkin;
    ASSERT_TRUE(fs::remove(scripts() / c.removed));
    const fs::path tree = mFolder / "main.tree";
    const std::string log = open("", {"--tree", tree.string()});
    EXPECT_NE(log.find("is missing: loading the default look"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("LOADING ") + (scripts() / c.loaded).string()),
              std::string::npos)
        << log;
    expectCleanAndTidy(log, readFile(tree));
  }
}

TEST_F(MainSetup, TurningEachControlChangesExactlyItsParameter) {
  const auto controls = boundControls(shippedStart().tree);
  ASSERT_GT(controls.size(), 140u);
  // One script over every control, in order: its page shown, then a wheel up and down on a
  // knob or switch (one of the two moves it, also at an end of its range), a click on a button
  // or the step editor. The sequencer's steps take a click high in their middle step (its value
  // from 0 to about 0.5); the live scope sends nothing.
  std::string script;
  // A patch jack takes no wheel: its cable is drawn (the cable session's test); the keyboard
  // plays notes (MainPanelPlaying); the live scope sends nothing.
  auto turned = [](const BoundControl& c) {
    return c.port.rfind("PCore:", 0) != 0 && c.type != "Wire In" && c.type != "Keyboard" &&
           c.type != "DataGraph";
  };
  std::vector<std::string> expected;
  for (const BoundControl& c : controls) {
    if (!turned(c)) continue;  // the look switch (the editor's own state), jacks, keyboard, scope
    std::string port = c.port;
    if (!c.visible) {
      ASSERT_FALSE(c.pagedPane.empty()) << c.name << " is hidden and on no page";
      script += "layer " + c.pagedPane + " " + std::to_string(__builtin_ctz(c.mask)) + "\n";
    }
    const std::string at =
        std::to_string(int(c.x + c.w / 2)) + " " + std::to_string(int(c.y + c.h / 2));
    // A click on a button, or on the step editor (which sends its whole block at the release).
    if (c.type == "Button On-Off" || c.type == "GenericStep") {
      script += "click " + at + "\n";
    } else if (c.type == "SequencerSteps") {
      const int width = int((c.w - 10) / 16);
      const int step = int(c.w / 2 - 5) / width;
      script += "click " + std::to_string(int(c.x + c.w / 2)) + " " +
                std::to_string(int(c.y + c.h / 4)) + "\n";
      port = port.substr(0, port.find(':')) + ":V1_" + std::to_string(step + 1);
    } else {
      script += "wheel " + at + " 1\nwheel " + at + " -1\n";
    }
    // A control and the value display beside it share a parameter: one run for both (a
    // display that is only a readout sends nothing, one that steps the value sends the same
    // port).
    if (expected.empty() || expected.back() != port) expected.push_back(port);
  }
  const fs::path trace = mFolder / "turn.trace";
  open(script, {"--trace", trace.string()});
  // The changes leave the editor in runs, one run per control in script order.
  std::vector<std::string> runs;
  for (const std::string& line : lines(readFile(trace))) {
    if (line.rfind("view_setParameter ", 0) != 0) continue;
    std::istringstream in(line);
    std::string word, index, port;
    in >> word >> index >> port;
    // The editor's own state in the core module (such as its open count) is no control's, nor
    // are the cables' stacking and colour texts, which the cables' jacks write themselves.
    if (port.rfind("PCore:", 0) == 0 || port == "PhsIV:WSeq" || port == "PhsIV:Cmap") continue;
    if (runs.empty() || runs.back() != port) runs.push_back(port);
  }
  EXPECT_EQ(runs, expected);
}

TEST_F(MainSetup, BothThemesDrawAsTheirGoldenPicturesAtEveryScale) {
  // AGG's antialiased edges and text may differ by rounding between builds; a control drawn
  // wrong or moved differs by hundreds of pixels. One editor per theme draws every scale in
  // turn, the fresh editor's 100 % first: a size change that leaves anything of the last size
  // behind shows in the next picture.
  struct Case {
    const char* scale;
    const char* size;  // the golden picture's name part
    long tolerance;    // grows with the picture's area
  } cases[] = {{"1", "100", 400}, {"0.7", "70", 300}, {"1.5", "150", 900}, {"2", "200", 1600}};
  for (const char* theme : {"dark", "light"}) {
    SCOPED_TRACE(theme);
    chooseTheme(theme == std::string("dark") ? "Dark" : "Light");
    std::string script;
    for (const Case& c : cases)
      script += std::string("scale ") + c.scale + "\npng " +
                (mFolder / (std::string(theme) + "-" + c.size + ".png")).string() + "\n";
    open(script);
    for (const Case& c : cases) {
      const std::string golden = std::string("main-setup-") + theme + "-" + c.size + ".png";
      SCOPED_TRACE(golden);
      const fs::path png = mFolder / (std::string(theme) + "-" + c.size + ".png");
      trx_test::expectGolden(png, goldenFolder() / golden, c.tolerance);
    }
  }
}

TEST_F(MainSetup, ControlsFollowValuesSetOnTheEngineSide) {
  // A value the engine sets (as a state or preset load does) moves the control: the next turn
  // starts from it. One control of each kind, one of them on a page not shown.
  struct Case {
    const char* control;
    const char* port;
    const char* page;  // "PANE INDEX" to show first, or ""
    const char* gesture;
    float set, low, high;  // the last value sent after the gesture lies in [low, high]
  } cases[] = {
      {"Filt1_Cutoff", "Filt1:Cutoff", "", "wheel", 40, 40.01f, 55},
      {"ENV1_Trig", "ENV1:Trig", "", "wheel", 2, 3, 3},
      {"Osc2_Tune", "Osc2:Tune", "Osc_Body 1", "wheel", 12, 12.01f, 14},
      {"Delay1_FeedB", "Delay1:FeedB", "", "wheel", 70, 70.01f, 80},
      {"main_Delay1", "main:#Delay1", "", "click", 0, 1, 1},
  };
  // One editor takes every case, each on its own control and port: every value is set before
  // the editor's first step, then the gestures follow one another.
  const auto controls = boundControls(shippedStart().tree);
  std::string sets, gestures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const BoundControl* bound = nullptr;
    for (const BoundControl& b : controls)
      if (b.name == c.control) bound = &b;
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->port, c.port);
    const std::string at = std::to_string(int(bound->x + bound->w / 2)) + " " +
                           std::to_string(int(bound->y + bound->h / 2));
    sets += "set " + std::string(c.port) + " " + std::to_string(c.set) + "\n";
    if (*c.page) gestures += std::string("layer ") + c.page + "\n";
    gestures +=
        std::string(c.gesture) + " " + at + (std::string(c.gesture) == "wheel" ? " 1\n" : "\n");
  }
  const fs::path trace = mFolder / "follow.trace";
  open(sets + "tick\n" + gestures, {"--trace", trace.string()});
  const std::vector<std::string> traced = lines(readFile(trace));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // A knob's turn may first send the value it starts from; where it ends tells.
    std::vector<float> sent;
    for (const std::string& line : traced) {
      std::istringstream in(line);
      std::string word, index, port;
      float value = 0;
      in >> word >> index >> port >> value;
      if (word == "view_setParameter" && port == c.port) sent.push_back(value);
    }
    ASSERT_FALSE(sent.empty()) << readFile(trace);
    EXPECT_GE(sent.back(), c.low);
    EXPECT_LE(sent.back(), c.high);
    for (float value : sent) EXPECT_GE(value, c.set) << "a turn up started below the set value";
  }
}

// Where a control of the tree is: "X Y" of its centre.
std::string centreOf(const std::vector<BoundControl>& controls, const std::string& name) {
  for (const BoundControl& c : controls)
    if (c.name == name)
      return std::to_string(int(c.x + c.w / 2)) + " " + std::to_string(int(c.y + c.h / 2));
  ADD_FAILURE() << "no control " << name;
  return "0 0";
}

const BoundControl* findBound(const std::vector<BoundControl>& controls, const std::string& name) {
  for (const BoundControl& c : controls)
    if (c.name == name) return &c;
  return nullptr;
}

// The trace's lines about one parameter, in order: "begin", "value V", "end" (its index found
// from its values; none without one).
std::vector<std::string> traceOf(const std::string& trace, const std::string& port) {
  std::string index;
  for (const std::string& line : lines(trace)) {
    std::istringstream in(line);
    std::string word, a, b;
    if (in >> word >> a >> b && word == "view_setParameter" && b == port) index = a;
  }
  std::vector<std::string> out;
  for (const std::string& line : lines(trace)) {
    std::istringstream in(line);
    std::string word, a, b, value;
    in >> word >> a >> b >> value;
    if (word == "view_setParameter" && b == port) out.push_back("value " + value);
    if (word == "edit" && !index.empty() && b == index) out.push_back(a);
  }
  return out;
}

TEST_F(MainSetup, ATypedValueSetsItsParameterInItsUnitAsOneEdit) {
  const auto before = boundControls(shippedStart().tree);
  // Envelope 1's release through a double click on its readout, envelope 2's through its knob's
  // menu; an attack typed and then cancelled; a decay typed in a unit it does not have.
  const std::string script =
      "dblclick " + centreOf(before, "ENV1_Rel_V") + "\ntext '2.5 s'\nenter\n" +
      "menu 'Enter Value...'\nclick " + centreOf(before, "ENV2_Rel") + " context\n" +
      "text '1 s'\nenter\n" + "dblclick " + centreOf(before, "ENV1_Atk_V") +
      "\ntext '9 s'\nescape\n" + "dblclick " + centreOf(before, "ENV1_Dec_V") +
      "\ntext '3 Hz'\nenter\ntick\ntree " + (mFolder / "typed.tree").string() + "\n";
  const fs::path trace = mFolder / "typed.trace";
  open(script, {"--trace", trace.string()});
  const std::string traced = readFile(trace);
  const auto after = boundControls(readFile(mFolder / "typed.tree"));
  // One edit each, around the one value whose text reads as typed.
  EXPECT_EQ(traceOf(traced, "ENV1:Rel"), (std::vector<std::string>{"begin", "value 50", "end"}))
      << traced;
  const auto release2 = traceOf(traced, "ENV2:Rel");
  ASSERT_EQ(release2.size(), 3u) << traced;
  EXPECT_EQ(release2[0], "begin");
  EXPECT_EQ(release2[2], "end");
  EXPECT_EQ(findBound(after, "ENV1_Rel_V")->value, "2.50s");
  EXPECT_EQ(findBound(after, "ENV2_Rel_V")->value, "1.00s");
  // Escape and a text in another unit change nothing.
  EXPECT_TRUE(traceOf(traced, "ENV1:Atk").empty()) << traced;
  EXPECT_TRUE(traceOf(traced, "ENV1:Dec").empty()) << traced;
  EXPECT_EQ(findBound(after, "ENV1_Atk_V")->value, findBound(before, "ENV1_Atk_V")->value);
  EXPECT_EQ(findBound(after, "ENV1_Dec_V")->value, findBound(before, "ENV1_Dec_V")->value);
}

TEST_F(MainSetup, AReadoutShowsAndReadsTheUnitThatItsModuleModeChooses) {
  // Parameter and mode -> the readout's text, and a text typed in that unit -> the value sent.
  struct Case {
    const char* readout;
    const char* mode;  // MODULE:PARAMETER VALUE
    const char* value;
    const char* shown;
    const char* typed;
    float sent;
  };
  const Case cases[] = {
      {"Osc1_Tune_V", "Osc1:TMode 3", "Osc1:Tune 7", "7.00Hz", "12 Hz", 12},
      {"Osc1_Tune_V", "Osc1:TMode 1", "Osc1:Tune 7", "8 : 1", "3:1", 2},
      {"Osc1_Tune_V", "Osc1:TMode 0", "Osc1:Tune 7", "7st", "5 st", 5},
      {"Osc2_Fine_V", "Osc2:FineTy 1", "Osc2:Fine 25", "2.50Hz", "-1 Hz", -10},
      {"Osc2_Fine_V", "Osc2:FineTy 0", "Osc2:Fine 25", "50ct", "-30 ct", -15},
      {"Osc2_FMDpt_V", "Osc2:FMRes 0", "Osc2:FMDpt 50", "100ct", "50 ct", 25},
      {"Osc2_FMDpt_V", "Osc2:FMRes 1", "Osc2:FMDpt 50", "5st", "2.5 st", 25},
      {"LFO1_Rate_V", "LFO1:Sync -2", "LFO1:Rate 0", "1.00s", "250ms", 2},
      {"LFO1_Rate_V", "LFO1:Sync 4", "LFO1:Rate 0", "1 beats", "4 beats", -2},
      {"VCC_Porta_V", "VCC:PortaM 0", "VCC:Porta 50", "500ms", "4 s", 100},
      {"VCC_Porta_V", "VCC:PortaM 1", "VCC:Porta 50", "500ms/oct", "32 ms/oct", 20},
  };
  const auto controls = boundControls(shippedStart().tree);
  std::string script;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const BoundControl* readout = findBound(controls, c.readout);
    ASSERT_NE(readout, nullptr) << c.readout;
    if (!readout->visible)
      script +=
          "layer " + readout->pagedPane + " " + std::to_string(__builtin_ctz(readout->mask)) + "\n";
    // The mode set after the value: the readout follows a mode that changes alone.
    script += std::string("set ") + c.value + "\nset " + c.mode + "\ntick\ntree " +
              (mFolder / ("shown-" + std::to_string(i) + ".tree")).string() + "\n";
    script +=
        "dblclick " + centreOf(controls, c.readout) + "\ntext '" + c.typed + "'\nenter\ntick\n";
  }
  const fs::path trace = mFolder / "modes.trace";
  open(script, {"--trace", trace.string()});
  const std::string traced = readFile(trace);
  std::map<std::string, std::vector<float>> sent;  // per parameter, in order
  for (const Case& c : cases) {
    const std::string parameter = std::string(c.value).substr(0, std::string(c.value).find(' '));
    if (sent.count(parameter)) continue;
    for (const std::string& line : traceOf(traced, parameter))
      if (line.rfind("value ", 0) == 0) sent[parameter].push_back(std::stof(line.substr(6)));
  }
  std::map<std::string, std::size_t> next;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.mode) + ", " + c.value + ", typed '" + c.typed + "'");
    const auto shown = boundControls(readFile(mFolder / ("shown-" + std::to_string(i) + ".tree")));
    const BoundControl* readout = findBound(shown, c.readout);
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->value, c.shown);
    const std::string parameter = std::string(c.value).substr(0, std::string(c.value).find(' '));
    const std::vector<float>& values = sent[parameter];
    const std::size_t at = next[parameter]++;
    ASSERT_LT(at, values.size()) << traced;
    EXPECT_NEAR(values[at], c.sent, 1e-3f);
  }
}

TEST_F(MainSetup, ClosingTheEditorWithATypedValueOpenLeavesNoEditOpen) {
  const auto controls = boundControls(shippedStart().tree);
  const fs::path trace = mFolder / "close.trace";
  open("dblclick " + centreOf(controls, "ENV1_Rel_V") + "\ntext '2.5 s'\nclose\n",
       {"--trace", trace.string()});
  // Nothing was sent, so no edit began.
  EXPECT_EQ(readFile(trace).find("edit begin"), std::string::npos) << readFile(trace);
  EXPECT_TRUE(traceOf(readFile(trace), "ENV1:Rel").empty());
}

TEST_F(MainSetup, ASourceSelectorsMenuSetsTheChosenSource) {
  const auto controls = boundControls(shippedStart().tree);
  const BoundControl* selector = findBound(controls, "ENV1_RMSrc");
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->type, "Display");
  // On the envelope's modulation page, a click opens the menu of the sources' names: the log
  // lists it.
  const std::string page = "layer Env1_Body 1\n";
  const std::string log =
      open(page + "menu none\nclick " + centreOf(controls, "ENV1_RMSrc") + "\n");
  // Its sources' names come first, then the parameter menu of every control ("Lock" ...).
  std::vector<std::string> names;
  for (const std::string& line : lines(log)) {
    std::istringstream in(line);
    std::string word, text;
    int index = 0;
    if (!(in >> word >> index) || word != "menu") continue;
    std::getline(in >> std::ws, text);
    if (text == "Lock") break;
    const bool checked = text.size() > 4 && text.compare(text.size() - 4, 4, " [x]") == 0;
    if (text != "-" && !checked) names.push_back(text);
  }
  ASSERT_GE(names.size(), 2u) << log;
  // The last source of the menu, chosen by its name, is what the display shows then.
  const std::string chosen = names.back();
  const fs::path trace = mFolder / "source.trace";
  open(page + "menu '" + chosen + "'\nclick " + centreOf(controls, "ENV1_RMSrc") + "\ntick\ntree " +
           (mFolder / "chosen.tree").string() + "\n",
       {"--trace", trace.string()});
  const auto sent = traceOf(readFile(trace), "ENV1:RMSrc");
  ASSERT_EQ(sent.size(), 3u) << readFile(trace);
  EXPECT_EQ(sent[0], "begin");
  EXPECT_EQ(sent[2], "end");
  const auto after = boundControls(readFile(mFolder / "chosen.tree"));
  EXPECT_EQ(findBound(after, "ENV1_RMSrc")->value, chosen);
}

TEST_F(MainSetup, EveryReadoutOfAParameterWithAUnitShowsIt) {
  const auto controls = boundControls(shippedStart().tree);
  // The parameters whose values have no unit of their own: counts, positions and octaves.
  const std::set<std::string> unitless = {"FVal", "FDpt", "Qtz1", "Attack", "Release",
                                          "FMD1", "Div",  "SnMo", "SnMD"};
  const std::set<std::string> units = {"%",  "Hz", "kHz", "ms",  "s",
                                       "dB", "st", "ct",  "/16", " beats"};
  int readouts = 0, choices = 0;
  for (const BoundControl& c : controls) {
    SCOPED_TRACE(c.name + " " + c.port + " '" + c.value + "'");
    if (c.type == "Knob") {
      // Every knob has a readout below it on the same parameter.
      const BoundControl* readout = findBound(controls, c.name + "_V");
      ASSERT_NE(readout, nullptr);
      EXPECT_EQ(readout->port, c.port);
      ASSERT_TRUE(readout->hasValue);
      const std::string shortName = c.port.substr(c.port.find(':') + 1);
      const bool isFilterGain = c.port == "Filt1:FMDpt";
      // The unit follows the number ("2.50s", "-12ct", "3/16").
      const std::size_t end = readout->value.find_first_not_of("+-0123456789.");
      ASSERT_NE(end, 0u);
      const std::string unit = end == std::string::npos ? "" : readout->value.substr(end);
      if (unitless.count(shortName) && !isFilterGain) {
        EXPECT_EQ(unit, "");
      } else {
        EXPECT_EQ(units.count(unit), 1u);
      }
      ++readouts;
    } else if (c.type == "Display") {
      // A choice shows a name or a number, never a knob.
      EXPECT_TRUE(c.hasValue);
      EXPECT_FALSE(c.value.empty());
      ++choices;
    } else {
      EXPECT_NE(c.type, "Rotary Switch") << "a choice drawn as a knob";
    }
  }
  EXPECT_GT(readouts, 0);
  EXPECT_GT(choices, 0);
}

TEST_F(MainSetup, WhileAKnobIsDraggedItsReadoutShowsTheExactValue) {
  const auto before = boundControls(shippedStart().tree);
  const BoundControl* knob = findBound(before, "Filt1_Cutoff");
  ASSERT_NE(knob, nullptr);
  const int x = int(knob->x + knob->w / 2), y = int(knob->y + knob->h / 2);
  // Mid-drag (the button still held), after the editor's next step.
  const fs::path trace = mFolder / "drag.trace";
  const std::string at = std::to_string(x) + " ";
  open("down " + at + std::to_string(y) + "\ndrag " + at + std::to_string(y + 37) +
           "\ntick\ntree " + (mFolder / "drag.tree").string() + "\n",
       {"--trace", trace.string()});
  const auto sent = traceOf(readFile(trace), "Filt1:Cutoff");
  ASSERT_FALSE(sent.empty()) << readFile(trace);
  std::string last;  // the last value sent (its edit is still open)
  for (const std::string& line : sent)
    if (line.rfind("value ", 0) == 0) last = line.substr(6);
  const std::string shown =
      findBound(boundControls(readFile(mFolder / "drag.tree")), "Filt1_Cutoff_V")->value;
  EXPECT_NE(shown, findBound(before, "Filt1_Cutoff_V")->value);
  // The same value set on the engine's side reads the same on a fresh editor.
  open("set Filt1:Cutoff " + last + "\ntick\ntree " + (mFolder / "set.tree").string() + "\n");
  EXPECT_EQ(shown,
            findBound(boundControls(readFile(mFolder / "set.tree")), "Filt1_Cutoff_V")->value);
}

}  // namespace
}  // namespace main_setup_test_cpp
