// The instrument's panel as installed, over the product engine and its factory library, driven by
// trommelux-gui: the preset bar's next button loads the next factory preset, and the engine's
// state is then what the list's load of that file gives in a fresh editor; the browser button opens the browser over the
// panel and closes it again with every control as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
    const auto installed = trx_test::runCommand(
        {trx_test::testPath("TRX_INSTALL_DATA"), (at / "plugins").string()});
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
                                       std::string(kNext) +
                                       "\nstate bar.state\nprevious\nnext\n");
  const auto found = std::find_if(trace.begin(), trace.end(),
                                  [](const std::string& line) { return line.starts_with("next "); });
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

}  // namespace
}  // namespace preset_bar_driver_test_cpp
