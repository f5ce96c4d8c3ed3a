// The instrument's editor at rest, through trommelux-gui over the product engine: with no key
// held its timer steps draw nothing and push nothing to the window, whatever factory preset
// sounds and at 100 % and 150 %; with one live display moving (the sequencer's lit step under a
// held key) only what changed in it is drawn and pushed, never the window or the display whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace idle_editor_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

// A "pushed COUNT PIXELS[ within X Y W H]" line of the trace.
struct Pushed {
  long count = -1, pixels = -1;
  long x = 0, y = 0, w = 0, h = 0;
};

std::vector<Pushed> pushedLines(const std::vector<std::string>& trace) {
  std::vector<Pushed> out;
  for (const std::string& line : trace) {
    if (line.rfind("pushed ", 0) != 0) continue;
    std::istringstream words(line.substr(7));
    Pushed p;
    std::string within;
    words >> p.count >> p.pixels >> within >> p.x >> p.y >> p.w >> p.h;
    out.push_back(p);
  }
  return out;
}

class IdleEditorDriver : public trx_gui_test::PanelDriverTest {
 protected:
  IdleEditorDriver() : PanelDriverTest("idle-editor") {}
  // Opens the shipped panel over the engine and runs the script; answers the trace.
  std::vector<std::string> run(const std::string& script) {
    const auto result = runPanel(script, "steps.trace", "steps.log");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return trx_gui_test::fileLines(mFolder / "steps.trace");
  }
  // The factory presets of the installed data folder.
  std::vector<fs::path> factoryPresets() {
    std::vector<fs::path> out;
    for (const auto& entry :
         fs::recursive_directory_iterator(mFolder / "Trommelux.data" / "Presets"))
      if (entry.path().extension() == ".qvp") out.push_back(entry.path());
    return out;
  }
};

TEST_F(IdleEditorDriver, WithNoKeyHeldNoStepDrawsForAnyFactoryPresetAtEitherScale) {
  const std::vector<fs::path> presets = factoryPresets();
  ASSERT_GE(presets.size(), 50u);
  for (const char* scale : {"1", "1.5"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    // Each preset: its load drawn and a second for the sequencer to fall still, then a second
    // of silence (40 timer steps, each after 25 ms of audio).
    std::string script = std::string("scale ") + scale + "\n";
    for (const fs::path& preset : presets)
      script += "loadpreset '" + preset.string() + "'\nplay , 1\npushed\nplay , 1\npushed\n";
    const std::vector<Pushed> pushed = pushedLines(run(script));
    ASSERT_EQ(pushed.size(), 2 * presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
      EXPECT_GT(pushed[2 * i].count, 0) << presets[i].filename() << ": its load was shown";
      EXPECT_EQ(pushed[2 * i + 1].count, 0)
          << presets[i].filename() << ": " << pushed[2 * i + 1].pixels
          << " pixels pushed at rest, within " << pushed[2 * i + 1].x << " " << pushed[2 * i + 1].y
          << " " << pushed[2 * i + 1].w << " " << pushed[2 * i + 1].h;
    }
  }
}

TEST_F(IdleEditorDriver, AMovingStepPushesOnlyItsColumnsOfTheStepEditor) {
  // The default sound with a key held: after the attack (the keyboard's key, the scope) only
  // the sequencer's lit step moves, eight steps a second.
  struct Case {
    const char* scale;
    double factor;
  };
  for (const Case& c : {Case{"1", 1.0}, Case{"1.5", 1.5}}) {
    SCOPED_TRACE(std::string("scale ") + c.scale);
    const std::vector<Pushed> pushed =
        pushedLines(run(std::string("scale ") + c.scale +
                        "\nplay , 0.5\nmidi 904564\nplay , 0.5\npushed\nplay , 1\npushed\n"));
    ASSERT_EQ(pushed.size(), 2u);
    const Pushed& moving = pushed[1];
    // The step editor "Seq1_Steps" at 726 378 228 68 in editor units, in window pixels with
    // the drawing's pixel of margin.
    const auto left = long(726 * c.factor) - 1, top = long(378 * c.factor) - 1;
    const auto right = long(954 * c.factor) + 2, bottom = long(446 * c.factor) + 2;
    ASSERT_GE(moving.count, 8) << "the lit step moved 8 times";
    EXPECT_GE(moving.x, left);
    EXPECT_GE(moving.y, top);
    EXPECT_LE(moving.x + moving.w, right);
    EXPECT_LE(moving.y + moving.h, bottom);
    // Each move draws the step that went dark and the one lit (about a sixth of the editor's
    // width together), not the whole editor.
    const long display = (right - left) * (bottom - top);
    EXPECT_LT(moving.pixels, moving.count * display / 4)
        << moving.count << " pushes of " << moving.pixels << " pixels";
  }
}

}  // namespace
}  // namespace idle_editor_driver_test_cpp
