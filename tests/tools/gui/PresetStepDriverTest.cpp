// trommelux-gui's "next" and "previous" on the product's "Presets" list over the real preset
// library: the index the list answers, the preset loaded and the folder on show, in the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace preset_step_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

class PresetStepDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  PresetStepDriver() : LibraryDriverTest("step-driver") {
    // The product's tag list and NKS map: the tree gets its "Tags" folders, "[no Tags]" too.
    const fs::path scripts = fs::path(trx_test::testPath("TRX_DATA_FOLDER")) / "Scripts";
    for (const char* name : {"Trommelux_Presets.tags", "Trommelux.nksmap"})
      fs::copy_file(scripts / name, mFolder / "data" / "Scripts" / name);
    fs::create_directories(local() / "Empty");
    for (const std::string file : {"Bass/A.qvp", "Bass/B.qvp", "Pads/Soft.qvp"})
      writePreset(file, "#AM=Trommelux\n" + file + "\n");
  }
  // Runs the script; the exit code and output come back, the trace's lines in the member.
  trx_test::CommandResult run(const std::string& script, bool withData = true) {
    const trx_test::CommandResult result = runOnEngine(
        "step.script", script, {.data = withData, .root = withData, .trace = "step.trace"});
    trace.clear();
    for (const std::string& line : trx_gui_test::fileLines(mFolder / "step.trace"))
      if (line.starts_with("next ") || line.starts_with("previous ")) trace.push_back(line);
    return result;
  }

  std::vector<std::string> trace;
};

TEST_F(PresetStepDriver, StepsCrossFoldersAndWrap) {
  const auto result = run("next\nnext\nnext\nprevious\nprevious\nprevious\nnext\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(trace, (std::vector<std::string>{
                       // No current preset yet: the first of "Local" and its folders.
                       "next -1 A.qvp \\Local\\Bass",
                       "next 1 B.qvp \\Local\\Bass",
                       "next 0 Soft.qvp \\Local\\Pads",  // over the empty folder
                       "previous 1 B.qvp \\Local\\Bass",
                       "previous 0 A.qvp \\Local\\Bass",
                       // Before the start: the last preset of the whole tree, here the last of
                       // "[no Author]" (the tree's last folder with presets), which holds every
                       // preset of this library without authors.
                       "previous -1 Soft.qvp \\Author\\[no Author]",
                       // Past the end: back to the first preset of "Local".
                       "next -1 A.qvp \\Local\\Bass",
                   }));
}

TEST_F(PresetStepDriver, SteppingNeedsTheLibrarysList) {
  const auto result = run("next\n", false);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.output.find("next needs --data"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace preset_step_driver_test_cpp
