// Frames drawn step by step through trommelux-gui, only where controls asked to be drawn again,
// against a full redraw of the same state ("scale 1" draws every control again): controls that
// change what they show, over a transparent root, leave no pixel of an older picture behind and
// blend their translucent edges once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace incremental_frame_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;
using trx_gui_test::fixtureFolder;

class IncrementalFrames : public trx_gui_test::DriverFolderTest {
 protected:
  IncrementalFrames() : DriverFolderTest("gui-incremental") {
    std::ofstream(mFolder / "info.txt")
        << "CONTROL type='InfoDisplay' name='Info' bounds='10 10 280 30' parent='root'\n";
  }
};

}  // namespace

TEST_F(IncrementalFrames, EqualAFullRedrawOfTheSameState) {
  const struct Case {
    const char* name;
    const char* context;
    const char* size;
    fs::path params;  // empty: none
    fs::path setup;
    std::string events;
  } cases[] = {
      // Handles, the keyboard's back and its scale marks have antialiased edges over nothing;
      // the key meter moves.
      {"playing controls", "memory", "740x250", fixtureFolder() / "playing.params",
       fixtureFolder() / "playing.txt", "tick 30\nset Fx:Key 70\ntick 2\nset Fx:Key 40\ntick 2\n"},
      // A finished job's progress bar gives way to the idle line, which covers less.
      {"information line",
       "agg",
       "300x50",
       {},
       mFolder / "info.txt",
       "tick\nprogress 'Installing' 42 2 3\ntick\nprogress 'Installing' 100 3 3 done\ntick\n"
       "clock 6000\ntick\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(mFolder / "run.script")
        << c.events << "png incremental.png\nscale 1\npng full.png\n";
    std::vector<std::string> arguments = {trx_test::testPath("TRX_GUI_PROGRAM"),
                                          "--context",
                                          c.context,
                                          "--size",
                                          c.size,
                                          "--setup",
                                          c.setup.string(),
                                          "--script",
                                          (mFolder / "run.script").string()};
    if (!c.params.empty()) arguments.insert(arguments.end(), {"--params", c.params.string()});
    const auto result = trx_test::runCommand(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The same bytes: compare's count leaves out differences it finds invisible (transparent).
    EXPECT_TRUE(trx_test::readFileText(mFolder / "incremental.png") ==
                trx_test::readFileText(mFolder / "full.png"));
  }
}

}  // namespace
}  // namespace incremental_frame_driver_test_cpp
