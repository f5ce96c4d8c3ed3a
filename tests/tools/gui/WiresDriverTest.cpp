// A three-cable patch drawn by trommelux-gui in both themes at 100 % and 200 %: every cable
// weight with the "see thru" transparency and every transparency with the lit "natural" weight
// (whose pictures come from the cable painter's worker), against committed pictures; and the
// patch's colours in the engine's colour text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "GuiDriverTestSupport.h"

namespace wires_driver_test_cpp {
namespace {

class WiresDriver : public trx_gui_test::DriverFolderTest {
 protected:
  WiresDriver() : DriverFolderTest("wires") {}
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              const std::string& theme) {
    return trx_gui_test::runThemedFixture(mFolder, "wires", context, "400x300", script, theme);
  }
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
  using Case = trx_gui_test::GoldenCase;
  for (const char* theme : {"Dark", "Light"}) {
    for (const Case& c : {Case{"memory", 0, 0}, Case{"agg", 60, 240}}) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result = run(c.context, script, theme);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      const std::string trace = trx_test::readFileText(mFolder / "trace");
      EXPECT_EQ(trace.find("cables still waiting"), std::string::npos) << trace;
      for (const Look& l : all) {
        const std::string picture = "wires-" + std::string(l.weight) + "-" + fileName(l.transparency);
        std::string golden = "wires-" + fileName(std::string(l.weight) + "-" + l.transparency) +
                             "-" + c.context + "-" + theme;
        for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        trx_gui_test::expectGoldenAtBothScales(mFolder, picture, golden, c);
      }
    }
  }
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

}  // namespace
}  // namespace wires_driver_test_cpp
