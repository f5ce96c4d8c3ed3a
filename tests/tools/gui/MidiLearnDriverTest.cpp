// The MIDI-learn overlay in trommelux-gui: where each press and double click goes, read from the
// learn commands the editor writes to "PCore:MidiC" (and the page change a pass-through selector
// sends), and the overlay as a musician sees it, fainter over the page selector that lets clicks
// through below clickThroughAlpha 1 and whole at 1, in both themes at scale 1 and 2.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace midi_learn_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class MidiLearnDriver : public trx_gui_test::DriverFolderTest {
 protected:
  MidiLearnDriver() : DriverFolderTest("midi-learn") {}
  // The panel under a theme's palette, the learn pane at the alpha, run with the script.
  trx_test::CommandResult run(const std::string& context, const std::string& theme,
                              const std::string& alpha, const std::string& script) {
    trx_gui_test::writeThemedSetup(mFolder / "setup.txt", theme,
                                   trx_gui_test::fixtureFolder() / "midi-learn.txt");
    std::ofstream(mFolder / "setup.txt", std::ios::app)
        << "PROPERTY control='MidiLearnPane' name='clickThroughAlpha' id='0' value='" << alpha
        << "'\n";
    std::ofstream(mFolder / "learn.script") << script;
    return trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        context, "400x200", trx_gui_test::fixtureFolder() / "midi-learn.params",
        mFolder / "setup.txt", mFolder / "learn.script",
        {"--log", (mFolder / "log").string(), "--trace", (mFolder / "trace").string()}));
  }
};

TEST_F(MidiLearnDriver, PressesAndDoubleClicksWriteTheirLearnCommands) {
  // Parameter indices of the fixture: Cut 0, Res 1, Drv 2, X 3, Y 4, Hold 5, Mir 6, Pg 7, Md 8,
  // MidiC 9. Each step is the script's lines, then the trace lines they add.
  struct Step {
    const char* what;
    const char* script;
    std::vector<std::string> trace;
  } steps[] = {
      {"a knob on the first page learns its parameter",
       "click 44 94",
       {"view_setParameter 9 PCore:MidiC 0 1"}},
      {"the link learns the pad's two parameters and the drive's as one learn",
       "click 340 140",
       {"view_setParameter 9 PCore:MidiC 3 1", "view_setParameter 9 PCore:MidiC 4 3",
        "view_setParameter 9 PCore:MidiC 2 3"}},
      {"the button learns its value and its mirror",
       "click 260 140",
       {"view_setParameter 9 PCore:MidiC 5 1", "view_setParameter 9 PCore:MidiC 6 3"}},
      {"the pad alone asks which parameter: its menu (closed with Escape), no command",
       "click 340 70\nkey 27",
       {}},
      {"the page selector that lets clicks through switches, learning goes on",
       "click 100 18",
       {"edit begin 7", "view_setParameter 7 Mod:Pg 1", "edit end 7"}},
      {"the knob of the page now shown learns",
       "click 104 94",
       {"view_setParameter 9 PCore:MidiC 1 1"}},
      {"the mode selector that does not stops learning",
       "click 170 138",
       {"view_setParameter 9 PCore:MidiC -1 1"}},
      {"a double click on the drive unlearns it and stops learning",
       "dblclick 254 54",
       {"view_setParameter 9 PCore:MidiC 2 0", "view_setParameter 9 PCore:MidiC -1 1"}},
      {"a double click on the link unlearns its three",
       "dblclick 340 140",
       {"view_setParameter 9 PCore:MidiC 3 0", "view_setParameter 9 PCore:MidiC 4 0",
        "view_setParameter 9 PCore:MidiC 2 0", "view_setParameter 9 PCore:MidiC -1 1"}},
      {"a double click on the empty panel changes nothing", "dblclick 150 185", {}},
  };
  std::string script = "tick\n";
  std::vector<std::string> expected;
  for (const Step& s : steps) {
    script += std::string(s.script) + "\n";
    expected.insert(expected.end(), s.trace.begin(), s.trace.end());
  }
  const auto result = run("memory", "Dark", "0.5", script);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(trx_gui_test::traceLinesOutsideWindow(mFolder / "trace"), expected);
  const std::string log = trx_test::readFileText(mFolder / "log");
  EXPECT_NE(log.find("weird control has many learnable params..."), std::string::npos);
}

TEST_F(MidiLearnDriver, TheOverlayDrawsAsItsGoldenPictures) {
  // The second page shown through the selector, its knob being learnt (the "CC select" mark).
  const std::string script = "tick\nclick 100 18\nclick 104 94\ntick 30\npng " +
                             (mFolder / "learn-1.png").string() + "\nscale 2\ntick\npng " +
                             (mFolder / "learn-2.png").string() + "\n";
  const trx_gui_test::GoldenCase cases[] = {{"memory", 0, 0}, {"agg", 60, 240}};
  for (const char* alpha : {"0.5", "1"}) {
    for (const char* theme : {"Dark", "Light"}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(alpha) + " " + theme + " " + c.context);
        const auto result = run(c.context, theme, alpha, script);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::string golden = std::string("midi-learn-") + (alpha[0] == '1' ? "whole" : "masked") +
                             "-" + c.context + "-" + theme;
        for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        trx_gui_test::expectGoldenAtBothScales(mFolder, "learn", golden, c);
      }
    }
  }
}

}  // namespace
}  // namespace midi_learn_driver_test_cpp
