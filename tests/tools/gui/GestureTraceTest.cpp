// What a host hears of the user's gestures, read from trommelux-gui's trace: every value of an
// automatable parameter lies between that parameter's edit begin and end, whatever ends the
// gesture (the release, a lost pointer, a closed editor, the wheel's capture running out), a
// double click, undo and redo included; and a gesture that changes nothing sends nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"
#include "RunCommand.h"
#include "TestPaths.h"

namespace gesture_trace_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::bracketFaults;
using trx_gui_test::hostLines;

// The constructor writes the parameter and control files, and run() adds a script and starts the
// driver on the three. Script and trace keep the same names from one run to the next, so a trace
// has to be read before run() is called again.
class GestureTrace : public trx_gui_test::DriverFolderTest {
 protected:
  // The numbers in the trace lines follow the order of the param lines: Cut 0, Wave 1, X 2, Y 3,
  // Lvl 4. Reordering them changes the expected traces. The third number after a quoted name is
  // the default, which the double clicks return to: 50 for Cut, 1 for Wave.
  GestureTrace() : DriverFolderTest("gesture") {
    // Every parameter is automatable (flag 0x4): the host hears all of them.
    std::ofstream(mFolder / "panel.params") << "module Mod 'Module'\n"
                                               "param Mod Cut 'Cutoff' 1 0 100 50 0.5 0x4\n"
                                               "param Mod Wave 'Wave' 0 0 3 1 0.5 0x4\n"
                                               "param Mod X 'X' 1 0 1 0.5 0.5 0x4\n"
                                               "param Mod Y 'Y' 1 0 1 0.5 0.5 0x4\n"
                                               "param Mod Lvl 'Level' 1 0 100 20 0.5 0x4\n";
    // The scripts click by position, so moving a control means changing them too. The knob spans
    // 10 to 58 and has its centre at (34, 34), the switch's centre is (84, 24), the pad's (160,
    // 60) and the display's (42, 86).
    std::ofstream(mFolder / "panel.txt")
        << "CONTROL type='Knob' name='Cut' bounds='10 10 48 48' parent='root'\n"
           "PARAMETER control='Cut' port='Knob Value' module='Mod' parameter='Cut'\n"
           "CONTROL type='Rotary Switch' name='Wave' bounds='70 10 28 28' parent='root'\n"
           "PARAMETER control='Wave' port='Knob Value' module='Mod' parameter='Wave'\n"
           "CONTROL type='XY' name='Pad' bounds='110 10 100 100' parent='root'\n"
           "PARAMETER control='Pad' port='X Value' module='Mod' parameter='X'\n"
           "PARAMETER control='Pad' port='Y Value' module='Mod' parameter='Y'\n"
           "CONTROL type='ValueDisplay' name='Show' bounds='10 80 64 12' parent='root'\n"
           "PARAMETER control='Show' port='meter / parameter' module='Mod' parameter='Lvl'\n";
  }
  // Checks the exit status with EXPECT because a fatal assertion cannot be used in a function that
  // returns a value. A failed run is thus reported here and the caller still compares what was
  // traced.
  std::vector<std::string> run(const std::string& script) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the driver starts.
    std::ofstream(mFolder / "panel.script") << script;
    const fs::path trace = mFolder / "panel.trace";
    const auto result = trx_gui_test::runDriver(
        {"--context", "memory", "--size", "300x200", "--params",
         (mFolder / "panel.params").string(), "--setup", (mFolder / "panel.txt").string(),
         "--script", (mFolder / "panel.script").string(), "--trace", trace.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return hostLines(trace);
  }
};

}  // namespace

// Each case is a new driver process, so Cut starts at 50 again. A drag 10 up gives 55, a wheel
// notch adds 1. Two notches within one capture share a single edit (51, 52, then the end), while
// an undo and a redo each bring an edit of their own.
TEST_F(GestureTrace, EveryValueOfAGestureLiesInsideItsEdit) {
  using Trace = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* script;
    // The complete expected output in order, so an extra or repeated line fails just as a missing
    // one does.
    Trace trace;
  } cases[] = {
      {"a drag and its release",
       "down 34 34\ndrag 34 24\nup 34 24\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 55", "edit end 0"}},
      {"a drag cut off by the closing editor",
       "down 34 34\ndrag 34 24\nclose\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 55", "edit end 0"}},
      {"a drag cut off by the editor's teardown at the end",
       "down 34 34\ndrag 34 24\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 55", "edit end 0"}},
      {"a drag whose window lost the pointer",
       "down 34 34\ndrag 34 24\nlost\ndrag 34 14\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 55", "edit end 0"}},
      {"a wheel turn, then the editor closes within its capture",
       "wheel 34 34 1\ntick 5\nclose\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 51", "edit end 0"}},
      {"a wheel turn whose capture runs out",
       "wheel 34 34 1\nwheel 34 34 1\ntick 25\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 51", "view_setParameter 0 Mod:Cut 52",
        "edit end 0"}},
      {"a knob's double click",
       "set Mod:Cut 70\ndblclick 34 34\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 50", "edit end 0"}},
      {"a rotary switch's double click",
       "set Mod:Wave 3\ndblclick 84 24\n",
       {"edit begin 1", "view_setParameter 1 Mod:Wave 1", "edit end 1"}},
      {"both axes of a pad's double click",
       "set Mod:X 0.9\nset Mod:Y 0.1\ndblclick 160 60\n",
       {"edit begin 2", "view_setParameter 2 Mod:X 0.5", "edit end 2", "edit begin 3",
        "view_setParameter 3 Mod:Y 0.5", "edit end 3"}},
      {"undo and redo",
       "down 34 34\ndrag 34 24\nup 34 24\nkey u alt\nkey r alt\n",
       {"edit begin 0", "view_setParameter 0 Mod:Cut 55", "edit end 0", "edit begin 0",
        "view_setParameter 0 Mod:Cut 50", "edit end 0", "edit begin 0",
        "view_setParameter 0 Mod:Cut 55", "edit end 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Trace trace = run(c.script);
    // The general rule is checked apart from the exact trace: an empty string means that no value
    // lies outside its edit, whatever the values are.
    EXPECT_EQ(bracketFaults(trace), "");
    EXPECT_EQ(trace, c.trace) << testing::PrintToString(trace);
  }
}

// The parameters stand at their defaults when each script starts, so the control click and the
// double click have nothing to reset. The same double click after a "set" does send an edit in the
// test above.
TEST_F(GestureTrace, GesturesThatChangeNothingSendNothing) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"a click on a display that only shows", "click 42 86\n"},
      {"a right click on a knob (its menu closes unchosen)", "click 34 34 context\n"},
      {"a plain click on a knob", "click 34 34\n"},
      {"a plain click on a rotary switch", "click 84 24\n"},
      {"a control click on a knob at its default", "click 34 34 ctrl\n"},
      {"a double click on a knob at its default", "dblclick 34 34\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty trace alone could also come from a driver that failed early; the exit status
    // checked in run() rules that out.
    EXPECT_EQ(run(c.script), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace gesture_trace_test_cpp
