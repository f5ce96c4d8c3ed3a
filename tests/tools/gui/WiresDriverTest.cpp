// A three-cable patch drawn by trommelux-gui in both themes at 100 % and 200 %: every cable
// weight with the "see thru" transparency and every transparency with the lit "natural" weight
// (whose pictures come from the cable painter's worker), against committed pictures; and the
// patch's colours in the engine's colour text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace wires_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class WiresDriver : public trx_gui_test::ThemedFixtureTest {
 protected:
  WiresDriver() : ThemedFixtureTest("wires", "400x300") {}
};

std::string fileName(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '-';
  return text;
}

// The pictures of one look at both scales; natural cables wait for the painter first.
std::string looks(const std::string& weight, const std::string& transparency) {
  const std::string name = "wires-" + weight + "-" + fileName(transparency);
  std::string script = "pref 'Wire In' WireWeight " + weight +
                       "\npref 'Wire In' WireTransparency '" + transparency + "'\nmessage 101\n";
  for (const char* scale : {"1", "2"}) {
    script += std::string("scale ") + scale + "\ntick\n";
    // Lit cables: once the painter is done, the whole window is drawn again from its pictures.
    if (weight == "natural") script += std::string("waitcables\nscale ") + scale + "\n";
    script += "png " + name + "-" + scale + ".png\n";
  }
  return script + "scale 1\n";
}

TEST_F(WiresDriver, EveryWeightAndEveryTransparencyDrawsAsItsGoldenPicture) {
  struct Look {
    const char* weight;
    const char* transparency;
  };
  const Look all[] = {{"thick", "see thru"}, {"slim", "see thru"},    {"line", "see thru"},
                      {"hair", "see thru"},  {"natural", "see thru"}, {"natural", "solid"},
                      {"natural", "x-ray"},  {"natural", "ghosted"}};
  std::string script = "message 74\ntick\n";
  for (const Look& l : all) script += looks(l.weight, l.transparency);
  // The cables are drawn by the memory context's rasteriser in both contexts; AGG's part is the
  // jack faces, which match exactly too, so the same tolerance holds.
  std::vector<trx_gui_test::ThemedPicture> pictures;
  for (const Look& l : all)
    pictures.push_back({"wires-" + std::string(l.weight) + "-" + fileName(l.transparency),
                        "wires-" + fileName(std::string(l.weight) + "-" + l.transparency)});
  trx_gui_test::expectThemedRunGoldens(
      mFolder, pictures, {"agg", 60, 240},
      [&](const char* context, const char* theme) { return run(context, script, theme); },
      [&](const std::string&) {
        const std::string trace = trx_test::readFileText(mFolder / "trace");
        EXPECT_EQ(trace.find("cables still waiting"), std::string::npos) << trace;
      });
}

TEST_F(WiresDriver, TheBossWritesEveryCablesColourIntoTheEnginesText) {
  const auto result = run("memory", "message 74\ntick\ndump PCore:Cmap cmap.bin\n", "Dark");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string text = trx_test::readFileText(mFolder / "cmap.bin");
  const std::string colours = text.substr(0, text.find('\0'));
  // Three entries, "key>index" joined by ":".
  EXPECT_EQ(std::count(colours.begin(), colours.end(), '>'), 3) << colours;
  EXPECT_EQ(std::count(colours.begin(), colours.end(), ':'), 2) << colours;
}

// A jack whose selector (0 .. 19) is at 14: its menu opens with the row "14" hovered under the
// press, in both view managers, at 100 % and 200 %. The column is taller than the 400 x 300
// picture, which stands for the screen, so the menu takes the picture's height and is scrolled to
// that row; one key down from it and Enter choose "15".
TEST_F(WiresDriver, TheJacksMenuOpensAtItsCurrentSourceUnderThePress) {
  std::ofstream(mFolder / "jack.params") << "module Osc 'Osc'\n"
                                            "param Osc Src 'OscSource' 0 0 19 14 0.5 0\n";
  std::ofstream(mFolder / "jack.txt")
      << "CONTROL type='Pane' name='Panel' bounds='0 0 400 300' parent='root'\n"
         "CONTROL type='Wire In' name='OscIn' bounds='250 220 24 24' parent='Panel'\n"
         "PARAMETER control='OscIn' port='Wire Param' module='Osc' parameter='Src'\n";
  const std::vector<std::vector<std::string>> viewMans = {{"--viewman", "agg"},
                                                          {"--context", "memory"}};
  for (const auto& viewMan : viewMans) {
    for (int scale : {1, 2}) {
      SCOPED_TRACE(viewMan[1] + " at scale " + std::to_string(scale));
      const int x = 262 * scale, y = 232 * scale;
      const std::string at = std::to_string(x) + " " + std::to_string(y);
      const fs::path open = mFolder / "open.png", log = mFolder / "log";
      std::ofstream(mFolder / "jack.script")
          << "scale " << scale << "\nclick " << at << " context\npng " << open.string()
          << "\nkey 31\nkey 13\n";
      fs::remove(log);
      std::vector<std::string> arguments = {"--size",   "400x300",
                                            "--params", (mFolder / "jack.params").string(),
                                            "--setup",  (mFolder / "jack.txt").string(),
                                            "--script", (mFolder / "jack.script").string(),
                                            "--log",    log.string(),
                                            "--trace",  (mFolder / "trace").string()};
      arguments.insert(arguments.begin(), viewMan.begin(), viewMan.end());
      const auto result = trx_gui_test::runDriver(arguments);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      const std::string lines = trx_test::readFileText(log);
      EXPECT_NE(lines.find("menu 15 14 [x]"), std::string::npos) << lines;
      EXPECT_NE(lines.find("menu initial 15 14"), std::string::npos) << lines;
      EXPECT_NE(trx_test::readFileText(mFolder / "trace").find("view_setParameter 0 Osc:Src 15\n"),
                std::string::npos);
      // The hovered row's blue under the press (right of the menu's border, left of its mark).
      const std::string pixel = trx_gui_test::pixelAt(open, x + 4, y);
      ASSERT_EQ(pixel.size(), 8u) << pixel;
      EXPECT_NEAR(std::stoi(pixel.substr(0, 2), nullptr, 16), 0x33, 3) << pixel;
      EXPECT_NEAR(std::stoi(pixel.substr(4, 2), nullptr, 16), 0xCC, 3) << pixel;
    }
  }
}

}  // namespace
}  // namespace wires_driver_test_cpp
