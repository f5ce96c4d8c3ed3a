// trommelux-gui with a preset selector on the product's "Presets" list over the real preset
// library: clicks on its rows, the items a drag out of it carries (the files of the selection,
// or with Shift+Alt one promised "Presets.zip" written where it is dropped), and the clipboard
// dump; the main saver's click opens the save dialog, scripted as an edit field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"
#include "RunCommand.h"

namespace preset_selector_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class PresetSelectorDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  PresetSelectorDriver()
      : LibraryDriverTest(
            "selector-driver",
            "CONTROL type='Pane' name='Host' parent='root'\n"
            "CONTROL type='PresetSelector' name='Sel' bounds='0 0 300 160' parent='root'\n"
            "CONTROL type='PresetSaver' name='Save' bounds='0 170 100 16' parent='root'\n") {
    for (const std::string file : {"Bass/Acid.qvp", "Bass/Deep.qvp", "Bass/Sub.qvp"})
      writePreset(file, "#AM=Trommelux\n" + file + "\n");
    fs::create_directories(mFolder / "drop");
  }
  void run(const std::string& script) {
    const auto result = runOnEngine("sel.script", script, {.trace = "sel.trace", .log = "sel.log"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const std::string& line : trx_gui_test::fileLines(mFolder / "sel.trace"))
      if (line.rfind("dragout", 0) == 0) trace.push_back(line);
  }
  std::vector<std::string> trace;
};

TEST_F(PresetSelectorDriver, ADragOutCarriesTheSelectionOrAPromisedZip) {
  const std::string drop = (mFolder / "drop").string();
  run("tick 4\n"
      "selector Sel\n"
      "folder \\Local\\Bass\n"
      "tick\n"
      "click 40 8\n"
      "click 40 24 alt\n"
      "dragout 40 8\n"
      "dragout 40 24 shift+alt " +
      drop +
      "\n"
      "dragout 40 150\n");
  const std::string acid = (local() / "Bass/Acid.qvp").string();
  const std::string deep = (local() / "Bass/Deep.qvp").string();
  const std::vector<std::string> expected = {
      "dragout item kind=1 type=3 module=main",
      "dragout file " + acid,
      "dragout file " + deep,
      "dragout item kind=1 type=2 promised Presets.zip",
      "dragout wrote " + (mFolder / "drop/Presets.zip").string(),
      "dragout none",
  };
  EXPECT_EQ(trace, expected);
  const trx_test::CommandResult listed =
      trx_test::runCommand({"unzip", "-l", (mFolder / "drop/Presets.zip").string()});
  EXPECT_NE(listed.output.find("Acid.qvp"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Deep.qvp"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("Sub.qvp"), std::string::npos) << listed.output;
}

// The main list's saver opens the save dialog once the library is ready: a committed name is
// saved as a preset file, a cancelled one writes nothing.
TEST_F(PresetSelectorDriver, TheMainSaverSavesThroughTheDialog) {
  run("tick 4\n"
      "waitlibrary\n"
      "click 20 175\n"
      "text MyPad\n"
      "enter\n"
      "tick\n"
      "click 20 175\n"
      "text NotKept\n"
      "escape\n");
  const std::vector<std::string> log = trx_gui_test::fileLines(mFolder / "sel.log");
  const auto logged = [&](const std::string& start) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(start) != std::string::npos;
    });
  };
  EXPECT_EQ(logged("save dialog Presets '"), 2);
  EXPECT_EQ(logged("save dialog Presets saved 'MyPad': yes"), 1);
  std::vector<std::string> written;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mFolder / "root"))
    if (entry.path().extension() == ".qvp" && entry.path().parent_path().filename() != "Bass")
      written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"MyPad.qvp"});
}

}  // namespace
}  // namespace preset_selector_driver_test_cpp
