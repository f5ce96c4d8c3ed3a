// A knob driven through trommelux-gui as a program: pointer events of a script reach the knob
// and its changes leave the editor in the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace knob_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::pixelAt;
using trx_test::readFileText;

class KnobDriver : public trx_gui_test::DriverFolderTest {
 protected:
  KnobDriver() : DriverFolderTest("knob") {
    std::ofstream(mFolder / "knob.params") << "module Mod 'Module'\n"
                                              "param Mod Cut 'Cutoff' 1 0 100 50\n";
    std::ofstream(mFolder / "knob.txt")
        << "CONTROL type='Knob' name='Cut' bounds='10 10 48 48' parent='root'\n"
           "PARAMETER control='Cut' port='Knob Value' module='Mod' parameter='Cut'\n";
  }
  // Runs the script over the knob and answers the trace.
  std::string run(const std::string& script) {
    std::ofstream(mFolder / "knob.script") << script;
    const fs::path trace = mFolder / "knob.trace";
    const auto result = trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        "memory", "100x100", mFolder / "knob.params", mFolder / "knob.txt", mFolder / "knob.script",
        {"--trace", trace.string()}));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return readFileText(trace);
  }
};

}  // namespace

TEST_F(KnobDriver, AKnobAtFiftyDraggedTwentyPixelsUpSendsSixty) {
  const std::string trace = run("down 34 34\ndrag 34 24\ndrag 34 14\nup 34 14\n");
  // Each drag event sends its value (the press alone sends nothing).
  EXPECT_NE(trace.find("view_setParameter 0 Mod:Cut 55\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("view_setParameter 0 Mod:Cut 60\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("view_setParameter 0 Mod:Cut 6", trace.find("Mod:Cut 60\n") + 1),
            std::string::npos)
      << trace;
}

TEST_F(KnobDriver, AControlClickAndADoubleClickReturnToTheDefault) {
  const std::string trace =
      run("down 34 34\ndrag 34 4\nup 34 4\nclick 34 34 ctrl\n"
          "down 34 34\ndrag 34 24\nup 34 24\ndblclick 34 34\n");
  const std::size_t ctrl = trace.find("view_setParameter 0 Mod:Cut 65\n");
  ASSERT_NE(ctrl, std::string::npos) << trace;
  const std::size_t back = trace.find("view_setParameter 0 Mod:Cut 50\n", ctrl);
  ASSERT_NE(back, std::string::npos) << trace;
  // The double click's default comes after the second drag's 55, last.
  const std::size_t second = trace.find("view_setParameter 0 Mod:Cut 55\n", back);
  ASSERT_NE(second, std::string::npos) << trace;
  EXPECT_EQ(trace.substr(trace.rfind("view_setParameter")), "view_setParameter 0 Mod:Cut 50\n")
      << trace;
}

TEST_F(KnobDriver, ThePointerPicturesTurnFromMinus150ThroughZeroToPlus150Degrees) {
  // A 100-px knob over a grey pane; its pointer is a black dot filling the 10-px square that
  // lies 25 px from the centre.
  std::ofstream(mFolder / "knob.txt")
      << "GRAPHIC name='Dot' path='1' type='circ'\n"
         "GR_PROPERTY graphic='Dot' name='radius' id='2' value='0'\n"
         "GR_PROPERTY graphic='Dot' name='radius' id='3' value='0.5'\n"
         "GR_PROPERTY graphic='Dot' name='angles' id='2' value='0'\n"
         "GR_PROPERTY graphic='Dot' name='angles' id='3' value='360'\n"
         "CONTROL type='Pane' name='Back' bounds='0 0 100 100' parent='root'\n"
         "PROPERTY control='Back' name='colours' id='0' value='grey40'\n"
         "CONTROL type='Knob' name='Cut' bounds='0 0 100 100' parent='Back'\n"
         "PARAMETER control='Cut' port='Knob Value' module='Mod' parameter='Cut'\n"
         "PROPERTY control='Cut' name='graphics' id='2' value='Dot'\n";
  run("set Mod:Cut 0\ntick\npng p0.png\nset Mod:Cut 50\ntick\npng p50.png\n"
      "set Mod:Cut 100\ntick\npng p100.png\n");
  struct Case {
    const char* png;
    int x, y;  // the square's centre at -150, 0 and +150 degrees
  } cases[] = {{"p0.png", 37, 71}, {"p50.png", 50, 25}, {"p100.png", 62, 71}};
  const char* grey = "404040FF";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    for (const Case& at : cases)
      EXPECT_EQ(pixelAt(mFolder / c.png, at.x, at.y), &at == &c ? "000000FF" : grey) << at.png;
    // The square is 10 px: 7 px beside its centre lies the pane.
    EXPECT_EQ(pixelAt(mFolder / c.png, c.x + 7, c.y), grey);
    EXPECT_EQ(pixelAt(mFolder / c.png, c.x, c.y - 7), grey);
  }
}

}  // namespace
}  // namespace knob_driver_test_cpp
