// The three EQ views driven through trommelux-gui as a program: drawn in both themes' palettes
// against committed pictures at scale 1 and 2, at their defaults and with a band of each raised
// by a drag.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace eq_views_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::fixtureFolder;

class EQViewsDriver : public trx_gui_test::ThemedFixtureTest {
 protected:
  EQViewsDriver() : ThemedFixtureTest("eq-views", "700x137") {}
};

}  // namespace

TEST_F(EQViewsDriver, TheViewsDrawAsTheirGoldenPicturesAtDefaultsAndWithABandRaised) {
  // Raised: the generic view's band 4 (frequency 52, +5 dB) by 20 pixels, the six-band view's
  // Mid2 (40, -5 dB) by 30 and the four-band view's Mid1 (40, +6 dB) by 20.
  const std::string script = "tick\n" + trx_gui_test::picturesAtBothScales("eq-defaults") +
                             "scale 1\n"
                             "down 124 58.5\n"
                             "drag 124 48.5\n"
                             "drag 124 38.5\n"
                             "up 124 38.5\n"
                             "down 330 78.5\n"
                             "drag 330 48.5\n"
                             "up 330 48.5\n"
                             "down 560 56.5\n"
                             "drag 560 36.5\n"
                             "up 560 36.5\n"
                             "tick\n" +
                             trx_gui_test::picturesAtBothScales("eq-raised");
  // The memory context draws pixel for pixel the same in every build (without text); AGG's
  // shapes and text may differ by rounding.
  trx_gui_test::expectThemedRunGoldens(
      mFolder, {{"eq-defaults", "eq-views-defaults"}, {"eq-raised", "eq-views-raised"}},
      {"agg", 60, 240},
      [&](const char* context, const char* theme) { return run(context, script, theme); },
      [](const std::string& log) {
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        EXPECT_EQ(log.find("SETPOINT OUT OF BOUNDS"), std::string::npos) << log;
      });
}

TEST_F(EQViewsDriver, UndoAndRedoOfABandDragSendOnlyWhatTheDragChanged) {
  // A diagonal drag of the generic view's band 1 (frequency 8, +3 dB) changes its frequency and
  // gain, one of the six-band view's Mid2 (40, -5 dB) likewise; the views' other settings stay.
  struct Case {
    const char* what;
    const char* drag;
    std::set<std::string> changed;
  } cases[] = {
      {"the generic view's band 1",
       "down 36 61.5\ndrag 46 51.5\nup 46 51.5\n",
       {"EQG:F1", "EQG:G1"}},
      {"the six-band view's Mid2",
       "down 330 78.5\ndrag 345 58.5\nup 345 58.5\n",
       {"EQ6:F2", "EQ6:G2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<std::string>> traces;
    for (const char* more : {"", "key u alt\n", "key u alt\nkey r alt\n"}) {
      const auto result = run("memory", std::string("tick\n") + c.drag + more, "Dark");
      ASSERT_EQ(result.exitCode, 0) << result.output;
      traces.push_back(trx_gui_test::hostLines(mFolder / "trace"));
    }
    std::set<std::string> changed;
    for (const std::string& sent : trx_gui_test::sentValues(traces[0]))
      changed.insert(sent.substr(0, sent.find(' ')));
    ASSERT_EQ(changed, c.changed);
    EXPECT_EQ(
        trx_gui_test::undoRedoFaults(traces[0], trx_gui_test::linesAfter(traces[0], traces[1]),
                                     trx_gui_test::linesAfter(traces[1], traces[2])),
        "")
        << testing::PrintToString(traces[2]);
  }
}

}  // namespace
}  // namespace eq_views_driver_test_cpp
