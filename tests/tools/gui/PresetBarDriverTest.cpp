// The instrument's panel as installed, over the product engine and its factory library, driven by
// trommelux-gui: the preset bar's next button loads the next factory preset, and the engine's
// state is then what the list's load of that file gives in a fresh editor; the browser button opens
// the browser over the panel and closes it again with every control as it was; a preset saved from
// the editor is listed at once and named by the bar; a tag's folder in the browser lists exactly
// the presets that carry the tag.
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

class PresetBarDriver : public trx_gui_test::DriverFolderTest {
 protected:
  PresetBarDriver() : DriverFolderTest("bar-driver") { install(root()); }
  void install(const fs::path& at) {
    const auto installed =
        trx_test::runCommand({trx_test::testPath("TRX_INSTALL_DATA"), (at / "plugins").string()});
    EXPECT_EQ(installed.exitCode, 0) << installed.output;
  }
  fs::path root() const { return mFolder / "root"; }
  static fs::path data(const fs::path& at) { return at / "plugins" / "Trommelux.data"; }
  fs::path factory() const { return data(root()) / "Presets" / "Trommelux"; }
  // Runs the script on the panel installed under `at`; the trace's lines come back.
  std::vector<std::string> run(const std::string& script) { return run(root(), script); }
  std::vector<std::string> run(const fs::path& at, const std::string& script) {
    std::ofstream(mFolder / "bar.script") << script;
    const trx_test::CommandResult result = trx_test::runCommand(
        {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", "memory", "--engine", "--data",
         data(at).string(), "--root", at.string(), "--script", (mFolder / "bar.script").string(),
         "--trace", (mFolder / "bar.trace").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return trx_gui_test::fileLines(mFolder / "bar.trace");
  }
  std::string text(const char* name) { return trx_test::readFileText(mFolder / name); }
};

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

TEST_F(PresetBarDriver, TheBrowserOpensOverThePanelAndClosesLeavingItAsItWas) {
  run("waitlibrary\ntree closed.tree\nclick " + std::string(kBrowser) + "\ntree open.tree\nclick " +
      kBrowser + "\ntree again.tree\n");
  const std::string closed = text("closed.tree"), open = text("open.tree");
  auto shown = [](const std::string& tree, const std::string& name) {
    const std::size_t at = tree.find("'" + name + "'");
    return at != std::string::npos && tree.find(" visible=1 ", at) < tree.find('\n', at);
  };
  EXPECT_FALSE(shown(closed, "Browser"));
  EXPECT_TRUE(shown(open, "Browser"));
  EXPECT_TRUE(shown(open, "BrowserPresets"));
  EXPECT_EQ(text("again.tree"), closed);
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

// The factory presets whose "Categories" meta text names the tag ("Bass:Acid").
std::set<std::string> presetsTagged(const fs::path& folder, const std::string& tag) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".qvp") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line) && line != "Categories:") {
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
    const std::set<std::string> expected = presetsTagged(factory(), tag);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> trace =
        run("waitlibrary\nclick " + std::string(kBrowser) + "\nfolder " + path + "\npresets\n");
    std::set<std::string> listed;
    for (const std::string& line : trace)
      if (line.starts_with("preset ")) listed.insert(line.substr(7));
    EXPECT_EQ(listed, expected);
  }
}

}  // namespace
}  // namespace preset_bar_driver_test_cpp
