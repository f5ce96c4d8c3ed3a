// The instrument's panel as installed, over the product engine and its factory library, driven by
// trommelux-gui: the preset bar's next button loads the next factory preset, and the engine's
// state is then what the list's load of that file gives in a fresh editor; the browser button opens
// the browser over the panel and closes it again with every control as it was; a preset saved from
// the editor is listed at once and named by the bar; a tag's folder in the browser lists exactly
// the presets that carry the tag. The browser's frame in the panel: a preset chosen in its list
// sounds as its file does, a tag chosen in its search lists exactly the presets with the tag, and
// its pictures in both themes. The frame's row: the saver names the current preset and saves
// under the name typed into its dialog, and the path label names the selected folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "GuiDriverTestSupport.h"

namespace preset_bar_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

// The bar's parts at 100 %: previous, next (24 pixels each from the left), the browser button
// at the right end.
constexpr const char* kNext = "36 12";
constexpr const char* kBrowser = "1160 12";
// The browser's "SEARCH" button, and the preset list's rows (16 pixels from y 32).
constexpr const char* kSearch = "124 608";
// The main list's saver in the browser's row.
constexpr const char* kSaver = "494 608";
std::string listRow(int row) { return "300 " + std::to_string(40 + 16 * row); }

class PresetBarDriver : public trx_gui_test::DriverFolderTest {
 protected:
  PresetBarDriver() : DriverFolderTest("bar-driver") { install(root()); }
  void install(const fs::path& at) { trx_gui_test::installDataFolder(at / "plugins"); }
  fs::path root() const { return mFolder / "root"; }
  static fs::path data(const fs::path& at) { return at / "plugins" / "Trommelux.data"; }
  fs::path factory() const { return data(root()) / "Presets" / "Trommelux"; }
  // Runs the script on the panel installed under `at`; the trace's lines come back.
  std::vector<std::string> run(const std::string& script) { return run(root(), script); }
  std::vector<std::string> run(const fs::path& at, const std::string& script) {
    std::ofstream(mFolder / "bar.script") << script;
    const trx_test::CommandResult result = trx_test::runCommand(
        {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", mContext, "--engine", "--data",
         data(at).string(), "--root", at.string(), "--script", (mFolder / "bar.script").string(),
         "--trace", (mFolder / "bar.trace").string(), "--log", (mFolder / "bar.log").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return trx_gui_test::fileLines(mFolder / "bar.trace");
  }
  std::string text(const char* name) { return trx_test::readFileText(mFolder / name); }
  // Renders two notes through the engine after loading a state text or a preset file.
  std::string render(const char* option, const fs::path& file, const char* wav) {
    const trx_test::CommandResult result = trx_test::runCommand(
        {trx_test::testPath("TRX_HOST_PROGRAM"), "-q", option, file.string(), "--notes",
         "0:57:110:0.6,0.2:64:90:0.4", "--tail", "0.5", "-o", (mFolder / wav).string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return text(wav);
  }
  // The drawing context of the runs: "memory" (no text) or "agg" (what the plug-ins draw with).
  std::string mContext = "memory";
  // Makes a theme ("Dark", "Light") the default skin of the install under `at`, as the look
  // menu's "make default" does.
  static void chooseTheme(const fs::path& at, const std::string& theme) {
    std::ofstream(data(at) / "Scripts" / "Trommeluxdefault.txt")
        << "INCLUDE filename='Trommelux" << theme << ".txt'\n";
  }
};

// The text of the tree dump's line for the named control, or "".
std::string treeLine(const std::string& tree, const std::string& type, const std::string& name) {
  const std::size_t at = tree.find("'" + type + "' '" + name + "'");
  return at == std::string::npos ? "" : tree.substr(at, tree.find('\n', at) - at);
}

TEST_F(PresetBarDriver, NextLoadsTheNextFactoryPresetAsItsFileDoes) {
  // From no current preset, next is the first preset of the first folder; the driver's own step
  // names it.
  std::vector<std::string> trace = run("waitlibrary\nstate before.state\nclick " +
                                       std::string(kNext) + "\nstate bar.state\nprevious\nnext\n");
  const auto found = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
    return line.starts_with("next ");
  });
  ASSERT_NE(found, trace.end());
  const std::string line = *found;  // kept: the trace is read again below
  // "next INDEX FILE TREEPATH": the file the bar had loaded.
  const std::size_t file = line.find(' ', 5) + 1;
  const std::size_t folder = line.find(" \\", file);
  ASSERT_NE(folder, std::string::npos) << line;
  const std::string name = line.substr(file, folder - file);
  const std::string tree = line.substr(folder + 2);
  ASSERT_TRUE(fs::exists(factory() / tree.substr(tree.find('\\') + 1) / name)) << line;

  // The file loaded by the list in a fresh editor on a fresh install (the first run stored the
  // user's preferences, which an engine starts with), by the driver's step from no current
  // preset, which the trace showed is this file.
  const fs::path fresh = mFolder / "fresh";
  install(fresh);
  trace = run(fresh, "waitlibrary\nnext\nstate file.state\n");
  EXPECT_NE(std::find(trace.begin(), trace.end(), line), trace.end());
  EXPECT_NE(text("bar.state"), text("before.state"));
  EXPECT_EQ(text("bar.state"), text("file.state"));
  // The sound is the file's: its meta block and every parameter value it stores are the
  // engine's now.
  const std::string stored =
      trx_test::readFileText(factory() / tree.substr(tree.find('\\') + 1) / name);
  const std::string state = text("bar.state");
  ASSERT_TRUE(stored.starts_with("/*@Meta")) << stored.substr(0, 200);
  const std::size_t metaEnd = stored.find("*/") + 2;
  EXPECT_EQ(state.substr(0, metaEnd), stored.substr(0, metaEnd));
  // Parameter lines (the packed section's lines are longer); the editor's open flag and the
  // controller that the user's "Control B Default" sets are not the preset's.
  const std::regex value("^([A-Za-z][A-Za-z0-9_]{0,11})=-?[0-9][0-9.]*$");
  std::istringstream lines(stored);
  int values = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    if (!std::regex_match(line, parts, value) || parts[1] == "UI_op" || parts[1] == "CtrlB")
      continue;
    ++values;
    EXPECT_NE(state.find("\n" + line + "\n"), std::string::npos) << line;
  }
  EXPECT_GT(values, 50);
}

// The tree dump without the browser pane's content (the lines indented below its own line).
std::string withoutBrowserContent(const std::string& tree) {
  std::string out;
  std::size_t below = std::string::npos;  // the browser pane's indent while inside it
  std::istringstream in(tree);
  for (std::string line; std::getline(in, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (below != std::string::npos && indent > below) continue;
    below = line.find("'Pane' 'Browser' ") == indent ? indent : std::string::npos;
    out += line + "\n";
  }
  return out;
}

TEST_F(PresetBarDriver, TheBrowserOpensOverThePanelAndClosesLeavingItAsItWas) {
  // The panel's controls are as they were after the browser closed (its own panes are laid out
  // once shown); opened again, it shows its panes again.
  run("waitlibrary\ntree closed.tree\nclick " + std::string(kBrowser) + "\ntree open.tree\nclick " +
      kBrowser + "\ntree again.tree\nclick " + kBrowser + "\ntree reopened.tree\n");
  const std::string closed = text("closed.tree"), open = text("open.tree");
  const std::string reopened = text("reopened.tree");
  auto shown = [](const std::string& tree, const std::string& name) {
    const std::size_t at = tree.find("'" + name + "'");
    return at != std::string::npos && tree.find(" visible=1 ", at) < tree.find('\n', at);
  };
  EXPECT_FALSE(shown(closed, "Browser"));
  for (const std::string* tree : {&open, &reopened}) {
    EXPECT_TRUE(shown(*tree, "Browser"));
    for (const char* pane :
         {"BrowserFrame", "_PresetManagerStack", "_PresetManagerView", "_PresetSelectorStack",
          "_PresetSelectorView", "_PresetInspectorStack", "_PresetInspectorView", "_PresetTagger"})
      EXPECT_TRUE(shown(*tree, pane)) << pane;
    // The tag filter waits for "SEARCH".
    EXPECT_FALSE(shown(*tree, "_TagFilterFrameStack"));
  }
  EXPECT_FALSE(shown(text("again.tree"), "Browser"));
  EXPECT_EQ(withoutBrowserContent(text("again.tree")), withoutBrowserContent(closed));
}

TEST_F(PresetBarDriver, APresetSavedFromTheEditorIsListedAndNamedByTheBar) {
  const std::vector<std::string> trace = run("waitlibrary\nclick " + std::string(kNext) +
                                             "\nsave 'My Pad'\npresets\ntree saved.tree\n");
  const auto saved = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
    return line.starts_with("save My Pad ");
  });
  ASSERT_NE(saved, trace.end());
  EXPECT_EQ(*saved, "save My Pad saved My Pad.qvp");
  EXPECT_NE(std::find(trace.begin(), trace.end(), "preset My Pad"), trace.end());
  bool written = false;
  for (const auto& entry : fs::recursive_directory_iterator(data(root())))
    written = written || entry.path().filename() == "My Pad.qvp";
  EXPECT_TRUE(written);
  // A save makes the file the current preset: the bar names it, with no edited mark.
  const std::string tree = text("saved.tree");
  const std::size_t bar = tree.find("'PresetBar' 'PresetBar'");
  ASSERT_NE(bar, std::string::npos) << tree;
  EXPECT_NE(tree.find(" value='My Pad'\n", bar), std::string::npos)
      << tree.substr(bar, tree.find('\n', bar) - bar);
}

// The value a control shows in a tree dump ("value='...'" of its line), or "<none>".
std::string shownValue(const std::string& tree, const std::string& type, const std::string& name) {
  const std::string line = treeLine(tree, type, name);
  const std::size_t at = line.find(" value='");
  return at == std::string::npos ? "<none>" : line.substr(at + 8, line.size() - at - 9);
}

TEST_F(PresetBarDriver, TheBrowsersSaverNamesTheCurrentPresetAsASaveWouldName) {
  // From the editor's first picture on: the engine's unnamed sound, then each preset loaded by
  // the bar or chosen in the list, named without its file's extension.
  std::vector<std::string> trace =
      run("waitlibrary\nclick " + std::string(kBrowser) + "\ntree fresh.tree\nclick " + kNext +
          "\ntree next.tree\nfolder \\Local\\Pads\npresets\nclick " + listRow(2) +
          "\ntree chosen.tree\nclick " + kSaver + "\nescape\n");
  std::vector<std::string> listed;
  for (const std::string& line : trace)
    if (line.starts_with("preset ")) listed.push_back(line.substr(7));
  ASSERT_GE(listed.size(), 3u);
  EXPECT_EQ(shownValue(text("fresh.tree"), "PresetSaver", "BrowserSaver"), "initialize");
  const std::string next = text("next.tree");
  const std::string loaded = shownValue(next, "PresetBar", "PresetBar");
  ASSERT_NE(loaded, "initialize");
  ASSERT_TRUE(fs::exists(factory() / "Basses" / (loaded + ".qvp"))) << loaded;
  EXPECT_EQ(shownValue(next, "PresetSaver", "BrowserSaver"), loaded);
  EXPECT_EQ(shownValue(text("chosen.tree"), "PresetSaver", "BrowserSaver"), listed[2]);
  // A click on the saver offers that very name to save under.
  const std::string log = text("bar.log");
  EXPECT_NE(log.find("save dialog Presets '" + listed[2] + "' 64"), std::string::npos) << log;
}

TEST_F(PresetBarDriver, SavingFromTheBrowsersSaverWritesAPresetTheLibraryListsAtOnce) {
  struct Case {
    const char* typed;
    const char* end;   // "enter" or "escape"
    const char* file;  // the file written under the user's presets, or "" for none
  } cases[] = {{"'My Pad'", "enter", "My Pad.qvp"},
               {"'Not Kept'", "escape", ""},
               // A name that leaves the user's folder is refused, with a message, and writes
               // nothing anywhere.
               {"'../../Outside'", "enter", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const fs::path at = mFolder / ("save-" + std::to_string(&c - cases));
    install(at);
    const std::vector<std::string> trace =
        run(at, "waitlibrary\nclick " + std::string(kBrowser) + "\nclick " + kNext +
                    "\ntree before.tree\nclick " + kSaver + "\ntext " + c.typed + "\n" + c.end +
                    "\ntick 2\npresets\ntree after.tree\n");
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(at))
      if (entry.is_regular_file() && entry.path().extension() == ".qvp" &&
          entry.path().string().find("/Presets/Trommelux/") == std::string::npos)
        written.insert(entry.path().filename().string());
    const std::string before = shownValue(text("before.tree"), "PresetSaver", "BrowserSaver");
    const std::string after = shownValue(text("after.tree"), "PresetSaver", "BrowserSaver");
    if (*c.file) {
      EXPECT_EQ(written, std::set<std::string>{c.file});
      EXPECT_TRUE(fs::exists(data(at) / "UserPresets" / "Trommelux" / c.file));
      // Listed at once, current, and named by the saver and the bar alike.
      const std::string name = fs::path(c.file).stem().string();
      EXPECT_NE(std::find(trace.begin(), trace.end(), "preset " + name), trace.end());
      EXPECT_EQ(after, name);
      EXPECT_EQ(shownValue(text("after.tree"), "PresetBar", "PresetBar"), name);
    } else {
      EXPECT_TRUE(written.empty()) << *written.begin();
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(PresetBarDriver, TheBrowsersPathLabelNamesTheSelectedFolder) {
  // Each folder chosen as the tree's directory; the last goes back to the root.
  const char* folders[] = {"\\Local\\Basses", "\\Local\\Pads", "\\User", "\\"};
  std::string script = "waitlibrary\nclick " + std::string(kBrowser) + "\ntree start.tree\n";
  for (std::size_t i = 0; i < std::size(folders); ++i)
    script += std::string("folder ") + folders[i] + "\ntree " + std::to_string(i) + ".tree\n";
  run(script);
  auto label = [this](const std::string& file) {
    const std::string line = treeLine(text(file.c_str()), "Label", "_DisplayPathLabel");
    const std::size_t at = line.find(" text='");
    return at == std::string::npos ? "<none>" : line.substr(at + 7, line.size() - at - 8);
  };
  EXPECT_EQ(label("start.tree"), "\\");
  for (std::size_t i = 0; i < std::size(folders); ++i) {
    EXPECT_EQ(label(std::to_string(i) + ".tree"), folders[i]);
  }
}

// The factory presets whose meta text of the group ("Categories", "Features") names the tag
// ("Bass:Acid", "Glide").
std::set<std::string> presetsTagged(const fs::path& folder, const std::string& group,
                                    const std::string& tag) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".qvp") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line) && line != group + ":") {
    }
    if (!std::getline(in, line)) continue;
    // 'A:B, C:D'
    const std::string list = ", " + line.substr(1, line.size() - 2) + ",";
    if (list.find(", " + tag + ",") != std::string::npos) out.insert(entry.path().stem().string());
  }
  return out;
}

TEST_F(PresetBarDriver, ATagsFolderListsExactlyThePresetsWithTheTag) {
  for (const char* tag : {"Bass:Acid", "Pad:Sweep", "Keys:Bell"}) {
    SCOPED_TRACE(tag);
    std::string path = std::string("\\Tags\\Categories\\") + tag;
    path.replace(path.find(':'), 1, "\\");
    const std::set<std::string> expected = presetsTagged(factory(), "Categories", tag);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> trace =
        run("waitlibrary\nclick " + std::string(kBrowser) + "\nfolder " + path + "\npresets\n");
    std::set<std::string> listed;
    for (const std::string& line : trace)
      if (line.starts_with("preset ")) listed.insert(line.substr(7));
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(PresetBarDriver, APresetChosenInTheBrowsersListSoundsAsItsFile) {
  // A bank shown in the folder tree, its third preset clicked in the list: the bar names it, and
  // the engine's state then renders exactly as the preset's file loaded on its own.
  std::vector<std::string> trace =
      run("waitlibrary\nclick " + std::string(kBrowser) + "\nfolder \\Local\\Pads\npresets\n" +
          "state before.state\nclick " + listRow(2) + "\nstate chosen.state\ntree chosen.tree\n");
  std::vector<std::string> listed;
  for (const std::string& line : trace)
    if (line.starts_with("preset ")) listed.push_back(line.substr(7));
  ASSERT_GE(listed.size(), 3u);
  const std::string name = listed[2];
  const fs::path file = factory() / "Pads" / (name + ".qvp");
  ASSERT_TRUE(fs::exists(file)) << file;
  EXPECT_NE(treeLine(text("chosen.tree"), "PresetBar", "PresetBar").find(" value='" + name + "'"),
            std::string::npos)
      << name;
  EXPECT_NE(text("chosen.state"), text("before.state"));
  const std::string chosen = render("--state", mFolder / "chosen.state", "chosen.wav");
  ASSERT_GT(chosen.size(), 10000u);
  EXPECT_TRUE(chosen == render("--preset", file, "file.wav"))
      << "the chosen preset does not sound as its file";
  EXPECT_FALSE(chosen == render("--state", mFolder / "before.state", "before.wav"));
}

TEST_F(PresetBarDriver, ATagChosenInTheBrowsersSearchListsExactlyThePresetsWithIt) {
  // "SEARCH" shows the tag filter in place of the folder tree; a click on a tag's button starts
  // the search, whose results the list shows.
  run("waitlibrary\nclick " + std::string(kBrowser) + "\nclick " + kSearch +
      "\ntree search.tree\n");
  const std::string tree = text("search.tree");
  ASSERT_NE(treeLine(tree, "TagFilter", "_TagFilterView 1").find(" visible=1 "), std::string::npos)
      << tree;
  struct Case {
    const char* group;
    const char* tag;
  } cases[] = {{"Features", "Glide"}, {"Character", "Dark"}, {"Features", "Sequenced"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The tag's button: "'StateButton' 'NAME' X Y W H ... text='TAG'".
    const std::regex button(
        "'StateButton' '[^']*' ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) [^\\n]*"
        "text='" +
        std::string(c.tag) + "'");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(tree, found, button)) << tree;
    const int x = int(std::stof(found[1]) + std::stof(found[3]) / 2);
    const int y = int(std::stof(found[2]) + std::stof(found[4]) / 2);
    const std::set<std::string> expected = presetsTagged(factory(), c.group, c.tag);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> trace =
        run("waitlibrary\nclick " + std::string(kBrowser) + "\nclick " + kSearch + "\nclick " +
            std::to_string(x) + " " + std::to_string(y) + "\npresets\n");
    std::set<std::string> listed;
    for (const std::string& line : trace)
      if (line.starts_with("preset ")) listed.insert(line.substr(7));
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(PresetBarDriver, TheOpenBrowserDrawsAsItsGoldenPicturesInBothThemes) {
  // After the next button, so that the list, the inspector and the tagger show a preset. AGG's
  // antialiased edges and text may differ by rounding between builds; a pane drawn wrong or
  // moved differs by thousands of pixels. The closed pane is the main setup's pictures.
  mContext = "agg";
  struct Theme {
    const char* file;  // the palette's file name part
    const char* name;  // the golden pictures' name part
  };
  for (const Theme& theme : {Theme{"Dark", "dark"}, Theme{"Light", "light"}}) {
    SCOPED_TRACE(theme.name);
    // A fresh install each: an editor remembers the skin it last showed in the user's settings.
    const fs::path at = mFolder / theme.name;
    install(at);
    chooseTheme(at, theme.file);
    const std::string picture = (mFolder / "open").string();
    run(at, "waitlibrary\nclick " + std::string(kNext) + "\nclick " + kBrowser + "\npng " +
                picture + "-1.png\nscale 2\npng " + picture + "-2.png\n");
    const std::string golden = std::string("preset-browser-open-") + theme.name;
    for (int scale : {1, 2}) {
      const std::string suffix = "-" + std::to_string(scale) + ".png";
      trx_test::expectGolden(picture + suffix, trx_gui_test::goldenFolder() / (golden + suffix),
                             scale == 1 ? 400 : 1600);
    }
  }
}

// The pixels of one colour ("#RRGGBB") in a rectangle of a picture.
long pixelsOfColour(const std::string& png, const std::string& colour, int x, int y, int w, int h) {
  const auto counted = trx_test::runCommand({"convert",
                                             png,
                                             "-crop",
                                             std::to_string(w) + "x" + std::to_string(h) + "+" +
                                                 std::to_string(x) + "+" + std::to_string(y),
                                             "+repage",
                                             "-alpha",
                                             "off",
                                             "-fill",
                                             "black",
                                             "+opaque",
                                             colour,
                                             "-fill",
                                             "white",
                                             "-opaque",
                                             colour,
                                             "-colorspace",
                                             "Gray",
                                             "-format",
                                             "%[fx:round(mean*w*h)]",
                                             "info:"});
  EXPECT_EQ(counted.exitCode, 0) << counted.output;
  return counted.exitCode == 0 ? std::stol(counted.output) : -1;
}

TEST_F(PresetBarDriver, TheLibraryIndicatorFillsFromTheLeftAsARescanGoesOn) {
  // The open browser while a rescan of the factory library is held at about a half: the
  // indicator (48 x 16 at the right end of the frame's row) is filled in the theme's fill colour
  // from its left edge, its right half not at all; let go, it is the ready look of the open
  // browser's golden picture again.
  mContext = "agg";
  constexpr int kX = 1144, kY = 600, kW = 48, kH = 16;
  struct Theme {
    const char* file;  // the palette's file name part
    const char* name;  // the golden pictures' name part
    const char* fill;  // the palette's "Rule", which the panel gives the fill
  };
  for (const Theme& theme :
       {Theme{"Dark", "dark", "#5a5442"}, Theme{"Light", "light", "#d8c8a4"}}) {
    SCOPED_TRACE(theme.name);
    const fs::path at = mFolder / theme.name;
    install(at);
    chooseTheme(at, theme.file);
    const std::string held = (mFolder / "held-1.png").string();
    const std::string ready = (mFolder / "ready-1.png").string();
    run(at, "waitlibrary\nclick " + std::string(kBrowser) + "\nscanhold 0.5\npng " + held +
                "\nscanrelease\npng " + ready + "\n");
    const std::string log = text("bar.log");
    const std::size_t found = log.find("scan held at ");
    ASSERT_NE(found, std::string::npos) << log;
    const double progress = std::stod(log.substr(found + 13, 5));
    EXPECT_GE(progress, 0.5);
    EXPECT_LT(progress, 0.6);
    // The caption "scan" stands over the middle; the fill reaches it from the left.
    const long left = pixelsOfColour(held, theme.fill, kX, kY, kW / 2, kH);
    const long right = pixelsOfColour(held, theme.fill, kX + kW / 2, kY, kW / 2, kH);
    EXPECT_GT(left, kW / 2 * kH / 2) << "left half";
    EXPECT_EQ(right, 0) << "right half";
    const std::string golden = std::string("preset-browser-scan-") + theme.name + "-1.png";
    trx_test::expectGolden(held, trx_gui_test::goldenFolder() / golden, 400);
    // Ready: the indicator as in the open browser's picture, and no fill in it.
    EXPECT_EQ(pixelsOfColour(ready, theme.fill, kX, kY, kW, kH), 0);
    const fs::path openGolden = trx_gui_test::goldenFolder() /
                                (std::string("preset-browser-open-") + theme.name + "-1.png");
    fs::copy_file(openGolden, mFolder / "open-1.png", fs::copy_options::overwrite_existing);
    EXPECT_LE(trx_gui_test::differingInRect(mFolder, "ready-1.png", "open-1.png", kX, kY, kW, kH),
              4);
  }
}

}  // namespace
}  // namespace preset_bar_driver_test_cpp
