// Buttons driven through trommelux-gui scripts: a push-only button's trace, a radio group
// through a master, pages shown and hidden through a button's client pane, and the engine's
// latency message box over the message page, answered by clicking its button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace button_script_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::goldenFolder;

using trx_test::readFileText;

// The values the trace shows sent to one parameter, in order.
std::vector<std::string> sentValues(const std::string& trace, const std::string& parameter) {
  std::vector<std::string> out;
  const std::string head = "view_setParameter ";
  std::size_t start = 0;
  for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = trace.substr(start, end - start);
    if (line.rfind(head, 0) != 0) continue;
    const std::size_t name = line.find(' ' + parameter + ' ');
    if (name != std::string::npos) out.push_back(line.substr(name + parameter.size() + 2));
  }
  return out;
}

class ButtonScripts : public trx_gui_test::DriverFolderTest {
 protected:
  ButtonScripts() : DriverFolderTest("gui-buttons") {
    std::ofstream(mFolder / "buttons.params") << "module Mod 'Module'\n"
                                                 "param Mod Trig 'Trigger' 0 0 1 0\n"
                                                 "param Mod Wave 'Wave' 0 0 2 0\n";
  }
  // Runs the setup and script over the memory context at 300 x 100; the trace's text.
  std::string run(const std::string& setup, const std::string& script) {
    std::ofstream(mFolder / "setup.txt") << setup;
    std::ofstream(mFolder / "run.script") << script;
    const auto result = trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        "memory", "300x100", mFolder / "buttons.params", mFolder / "setup.txt",
        mFolder / "run.script", {"--trace", (mFolder / "run.trace").string()}));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return readFileText(mFolder / "run.trace");
  }
  std::string pixelAt(const char* png, int x, int y) {
    return trx_gui_test::pixelAt(mFolder / png, x, y);
  }
};

}  // namespace

TEST_F(ButtonScripts, APushOnlyClickIsReleasedAtTheThirdTimerStep) {
  const std::string setup =
      "CONTROL type='Button On-Off' name='T' bounds='10 10 40 20' parent='root'\n"
      "PARAMETER control='T' port='Button Value' module='Mod' parameter='Trig'\n"
      "PROPERTY control='T' name='PushOnly' id='1' value='Yes'\n";
  // "up" runs one timer step itself.
  struct Case {
    const char* ticksAfterUp;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"", {"1"}},
      {"tick\n", {"1"}},
      {"tick 2\n", {"1", "0"}},
      {"tick 5\n", {"1", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksAfterUp);
    const std::string trace = run(setup, std::string("down 20 20\nup 20 20\n") + c.ticksAfterUp);
    EXPECT_EQ(sentValues(trace, "Mod:Trig"), c.sent) << trace;
  }
}

TEST_F(ButtonScripts, ThreeButtonsWithAMasterSwitchOneParameter) {
  std::string setup =
      "CONTROL type='Button On-Off' name='M' bounds='250 70 40 20' parent='root'\n"
      "PARAMETER control='M' port='Button Value' module='Mod' parameter='Wave'\n"
      "PROPERTY control='M' name='isMaster' id='0' value='YES'\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "W" + std::to_string(i);
    setup += "CONTROL type='Button On-Off' name='" + name + "' bounds='" +
             std::to_string(10 + 50 * i) + " 10 40 20' parent='root'\n";
    setup +=
        "PROPERTY control='" + name + "' name='onValue' id='0' value='" + std::to_string(i) + "'\n";
    setup += "PROPERTY control='" + name + "' name='master' id='1' value='M'\n";
    setup += "PROPERTY control='" + name + "' name='colours' id='0' value='black'\n";
    setup += "PROPERTY control='" + name + "' name='colours' id='3' value='red'\n";
  }
  const std::string trace = run(setup,
                                "click 130 20\nclick 80 20\nclick 30 20\nclick 80 20\n"
                                "png radio.png\n");
  EXPECT_EQ(sentValues(trace, "Mod:Wave"), (std::vector<std::string>{"2", "1", "0", "1"})) << trace;
  // Only the chosen one is lit.
  EXPECT_EQ(pixelAt("radio.png", 15, 15), "000000FF");
  EXPECT_EQ(pixelAt("radio.png", 65, 15), "FF0000FF");
  EXPECT_EQ(pixelAt("radio.png", 115, 15), "000000FF");
}

TEST_F(ButtonScripts, AButtonShowsAndHidesItsPage) {
  const std::string setup =
      "CONTROL type='Pane' name='Osc' bounds='100 10 100 80' parent='root'\n"
      "PROPERTY control='Osc' name='colours' id='0' value='red'\n"
      "CONTROL type='Pane' name='Filter' bounds='100 10 100 80' parent='root'\n"
      "PROPERTY control='Filter' name='colours' id='0' value='blue'\n"
      "CONTROL type='Button On-Off' name='ShowFilter' bounds='10 10 40 20' parent='root'\n"
      "PROPERTY control='ShowFilter' name='clientpane' id='1' value='Filter'\n";
  run(setup,
      "hide Filter\ntick\npng before.png\nclick 20 20\ntick\npng shown.png\n"
      "click 20 20\ntick\npng hidden.png\nshow Filter\ntick\nhide Filter\ntick 2\n"
      "png reset.png\nclick 20 20\ntick\npng again.png\n");
  EXPECT_EQ(pixelAt("before.png", 150, 50), "FF0000FF");
  EXPECT_EQ(pixelAt("shown.png", 150, 50), "0000FFFF");
  EXPECT_EQ(pixelAt("hidden.png", 150, 50), "FF0000FF");
  // Hidden from elsewhere: the button went off, so the next click shows the page again.
  EXPECT_EQ(pixelAt("again.png", 150, 50), "0000FFFF");
}

TEST_F(ButtonScripts, TheLatencyBoxComesUpOverTheMessagePageAndItsOkButtonClosesIt) {
  // The memory context draws the same pixels in every build; AGG's text may differ by rounding
  // within 300 pixels of the 600 x 400 picture.
  struct Case {
    const char* context;
    const char* golden;
    long tolerance;
  };
  const Case cases[] = {{"memory", "latency-box-memory.png", 0},
                        {"agg", "latency-box-agg.png", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    const fs::path data = mFolder / c.context / "data";
    const fs::path support = mFolder / c.context / "support";
    fs::create_directories(data / "Scripts");
    fs::create_directories(support);
    // Without a main setup the editor shows its message page (600 x 400); the box's OK button
    // is centred at (300, 285).
    std::ofstream(mFolder / "box.script") << "pref AudioPrefs BaseLatencyBuffer16 NO\n"
                                             "intercom ViewMan COM_LATENCY_EMERGENCY\n"
                                             "tick 2\ntree box.tree\npng box.png\n"
                                             "click 300 285\ntree closed.tree\n";
    const auto result = trx_test::runCommand(
        {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", c.context, "--params",
         (mFolder / "buttons.params").string(), "--data", data.string(), "--support",
         support.string(), "--script", (mFolder / "box.script").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string box = readFileText(mFolder / "box.tree");
    EXPECT_NE(box.find("'ModalMessageBlockerPane' 0.00 0.00 600.00 400.00 mask=1 visible=1"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("'ModalMessageHeadlineLabel' 165.00 92.00 270.00 30.00 mask=1 visible=1 "
                       "layers=0/0 flags=0 text='Base Latency Reset'"),
              std::string::npos);
    EXPECT_NE(box.find("text=''Base Latency' was reset to the default setting of '16 samples' "
                       "due to your host sending irregular buffer sizes.\n\nFor more "
                       "information refer to the manual section Configuration > Audio > Base "
                       "Latency\n'"),
              std::string::npos);
    EXPECT_NE(box.find("'ModalMessageConfirmLabel' 252.00 275.00 96.00 20.00 mask=ffffffff "
                       "visible=1 layers=0/0 flags=0 text='OK'"),
              std::string::npos);
    // The message page stays under the box.
    EXPECT_NE(box.find("'Button On-Off' 'link'"), std::string::npos);
    trx_test::expectGolden(mFolder / "box.png", goldenFolder() / c.golden, c.tolerance);
    // The click answered the box: hidden at once, gone at the step after the release.
    EXPECT_NE(readFileText(mFolder / "closed.tree")
                  .find("'ModalMessageBlockerPane' 0.00 0.00 600.00 400.00 mask=1 visible=0"),
              std::string::npos);
    // The engine's reset is kept in the user's preferences.
    EXPECT_NE(readFileText(support / "com.Qorv.Trommelux.Preferences.txt")
                  .find("value='AudioPrefs:BaseLatencyBuffer16:YES'"),
              std::string::npos);
  }
}

TEST_F(ButtonScripts, TheMessagePagesLinkButtonAsksTheDesktopToOpenItsAddress) {
  const fs::path data = mFolder / "data";
  fs::create_directories(data / "Scripts");
  // The link button spans (0, 250) to (600, 300) of the 600 x 400 page.
  std::ofstream(mFolder / "link.script") << "click 300 275\n";
  const auto result = trx_test::runCommand(
      {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", "memory", "--params",
       (mFolder / "buttons.params").string(), "--data", data.string(), "--script",
       (mFolder / "link.script").string(), "--trace", (mFolder / "link.trace").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string trace = readFileText(mFolder / "link.trace");
  EXPECT_NE(trace.find("open address https://qorv.example/trommelux/help/gui-resources\n"),
            std::string::npos)
      << trace;
}

TEST_F(ButtonScripts, PanelsEqualTheirPicturesAtScaleOneAndTwo) {
  // The buttons panel, and one panel with a control of every kind (label, knob, rotary switch,
  // slider, fader box, layer selector, button, button group), and the panel of display controls
  // (parameter display, information line, value display, text field, header, spacer). The memory
  // context draws the same pixels in every build; AGG's text may differ by rounding within 100
  // pixels. One run per panel and context draws scale 1, then scale 2 after the size change.
  struct Case {
    const char* panel;
    const char* size;
    const char* context;
    long tolerance;
  };
  const Case cases[] = {
      {"buttons-panel", "200x120", "memory", 0},  {"buttons-panel", "200x120", "agg", 100},
      {"controls-panel", "320x160", "memory", 0}, {"controls-panel", "320x160", "agg", 100},
      {"display-panel", "320x160", "memory", 0},  {"display-panel", "320x160", "agg", 100},
  };
  const fs::path fixtures = trx_test::testPath("TRX_GUI_FIXTURES");
  for (const Case& c : cases) {
    const std::string name = std::string(c.panel) + "-" + c.context;
    SCOPED_TRACE(name);
    std::ofstream(mFolder / "panel.script")
        << "scale 1\ntick\npng " << name << "-1.png\nscale 2\ntick\npng " << name << "-2.png\n";
    const auto result = trx_test::runCommand(
        {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", c.context, "--size", c.size,
         "--params", (fixtures / (std::string(c.panel) + ".params")).string(), "--setup",
         (fixtures / (std::string(c.panel) + ".txt")).string(), "--script",
         (mFolder / "panel.script").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    trx_gui_test::expectGoldenAtBothScales(mFolder, name, name,
                                           {c.context, c.tolerance, c.tolerance});
  }
}

}  // namespace
}  // namespace button_script_test_cpp
