// The wavetable selector in trommelux-gui over a "Wavetables" folder of its --data folder: the
// pictures of a picked file with a name too long for the control, nothing loaded and a formula,
// in both themes at 100 % and 200 %; what the menu lists and the record the engine gets; a step
// button; the two halves of a large library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace wavetable_selector_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

// A record as the engine would hold it: text, tag, source, kind.
std::string record(const std::string& text, int source, int kind) {
  std::string bytes(624, '\0');
  bytes.replace(0, text.size(), text);
  bytes.replace(512, 4, "rDFS");
  bytes[524] = char(source);
  bytes[528] = char(kind);
  return bytes;
}

class WavetableSelectorDriver : public trx_gui_test::DriverFolderTest {
 protected:
  WavetableSelectorDriver() : DriverFolderTest("wavetable-selector") {
    fs::create_directories(data() / "Scripts");
    std::ofstream(mFolder / "formula.bin", std::ios::binary)
        << record("sin(x)+0.5*sin(2*x)+0.25*sin(3*x)+1", 6, 3);
    std::ofstream(mFolder / "none.bin", std::ios::binary) << record("", 0, 4);
  }
  fs::path data() const { return mFolder / "data"; }
  void add(const std::string& relative) {
    fs::create_directories((data() / "Wavetables" / relative).parent_path());
    std::ofstream(data() / "Wavetables" / relative) << "RIFF";
  }
  // The fixture as the data folder's main setup (so the window takes the panel's size).
  trx_test::CommandResult run(const std::string& script, const std::string& theme = "Dark",
                              const std::string& context = "agg") {
    trx_gui_test::writeThemedSetup(data() / "Scripts/Trommelux.txt", theme,
                                   trx_gui_test::fixtureFolder() / "wavetable-selector.txt");
    std::ofstream(mFolder / "steps.script") << script;
    return trx_gui_test::runDriver(
        {"--context", context, "--params",
         (trx_gui_test::fixtureFolder() / "wavetable-selector.params").string(), "--script",
         (mFolder / "steps.script").string(), "--data", data().string(), "--log",
         (mFolder / "log").string(), "--trace", (mFolder / "trace").string()});
  }
  // The items of every menu the log lists, in order ("menu N TEXT" lines).
  std::vector<std::string> menuLines() {
    std::vector<std::string> out;
    for (const std::string& line : trx_gui_test::fileLines(mFolder / "log"))
      if (line.rfind("menu ", 0) == 0 && line.rfind("menu chosen", 0) != 0)
        out.push_back(line.substr(line.find(' ', 5) + 1));
    return out;
  }
};

// Text is drawn by AGG's font engine only: the pictures are AGG's.
TEST_F(WavetableSelectorDriver, ThreeSelectorsDrawAsTheirGoldenPictures) {
  add("Pads/A wavetable whose name is longer than the control.wav");
  add("Factory/Saw.wav");
  const std::string script =
      "chunk Osc2:WFile @none.bin\nchunk Osc3:WFile @formula.bin\n"
      "menu 'Pads/A wavetable whose name is longer than the control.wav'\nclick 50 30\n"
      "tick\npng wavetable-selector-1.png\nscale 2\ntick\npng wavetable-selector-2.png\n";
  for (const char* theme : {"Dark", "Light"}) {
    SCOPED_TRACE(theme);
    const auto result = run(script, theme);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string golden = std::string("wavetable-selector-agg-") + theme;
    std::transform(golden.begin(), golden.end(), golden.begin(), ::tolower);
    trx_gui_test::expectGoldenAtBothScales(mFolder, "wavetable-selector", golden, {"agg", 60, 240});
  }
}

TEST_F(WavetableSelectorDriver, TheMenuListsTheLibraryAndThePickReachesTheEngine) {
  for (const char* f :
       {"beta.wav", "Alpha.wav", "ALPHA2.wav", "mixed.Wav", "notes.txt", "Hollow/readme.txt"})
    add(f);
  fs::create_directories(data() / "Wavetables/Hollow/Empty");
  const auto result = run("menu Alpha.wav\nclick 50 30\ntick\ndump Osc1:WFile alpha.bin\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(menuLines(),
            (std::vector<std::string>{"Alpha.wav", "ALPHA2.wav", "beta.wav", "-",
                                      "Refresh Wavetables", "Show in Explorer", "Unload Current"}));
  EXPECT_EQ(trx_test::readFileText(mFolder / "alpha.bin"), record("Alpha.wav", 2, 0));
  const auto trace = trx_gui_test::traceLinesOutsideWindow(mFolder / "trace");
  EXPECT_NE(std::find(trace.begin(), trace.end(), "view_setParameter 0 Osc1:WFile 624"),
            trace.end());
}

// A button reaches the selector through its listener port: a click that turns it on (value 1)
// steps once, past the last file to the first; the click that turns it off (value 0) does not.
TEST_F(WavetableSelectorDriver, TheNextButtonStepsThroughTheLibraryAndWrapsAround) {
  for (const char* f : {"Alpha.wav", "Factory/Saw.wav", "Factory/Square.wav"}) add(f);
  std::string script = "menu Factory/Saw.wav\nclick 50 30\ntick\n";
  for (int press = 0; press < 4; ++press)
    script += "click 220 30\ntick\ndump Osc1:WFile step" + std::to_string(press) + ".bin\n";
  const auto result = run(script);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const char* lands[] = {"Factory/Square.wav", "Factory/Square.wav", "Alpha.wav", "Alpha.wav"};
  for (int press = 0; press < 4; ++press)
    EXPECT_EQ(trx_test::readFileText(mFolder / ("step" + std::to_string(press) + ".bin")),
              record(lands[press], 2, 0))
        << press;
}

TEST_F(WavetableSelectorDriver, ALargeLibraryListsFoldersFromTheUpperHalfAndFilesFromTheLower) {
  for (int i = 0; i < 121; ++i) add("Set" + std::to_string(100 + i) + "/w.wav");
  add("Set100/x.wav");
  // Upper half: the folders; a folder chosen there, the lower half lists its files.
  const auto result =
      run("menu Set100\nclick 50 24\ntick\nmenu x.wav\nclick 50 48\ntick\n"
          "dump Osc1:WFile picked.bin\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> items = menuLines();
  ASSERT_GE(items.size(), 122u + 4u + 6u);
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
            (std::vector<std::string>{"Wavetables", "Set100", "Set101"}));
  const std::vector<std::string> lower(items.end() - 6, items.end());
  EXPECT_EQ(lower, (std::vector<std::string>{"w.wav", "x.wav", "-", "Refresh Wavetables",
                                             "Show in Explorer", "Unload Current"}));
  EXPECT_EQ(trx_test::readFileText(mFolder / "picked.bin"), record("Set100/x.wav", 2, 0));
}

}  // namespace
}  // namespace wavetable_selector_driver_test_cpp
