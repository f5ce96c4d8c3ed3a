// trommelux-gui's "rename" and "duplicate" on the product's "Presets" list over the real preset
// library: the outcome in the trace, the list's message boxes in the log, the files on disk and
// the folder dump afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace preset_edits_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

class PresetEditsDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  PresetEditsDriver() : LibraryDriverTest("edits-driver") {
    for (const std::string file : {"Bass.qvp", "Bass 09.qvp", "Pads/Soft.qvp", "Pads 2/Warm.qvp"})
      writePreset(file, "#AM=Trommelux\n" + file + "\n");
  }
  // Runs the script; the trace's lines and the log's text come back in the members.
  void run(const std::string& script) {
    const auto result =
        runOnEngine("edits.script", script, {.trace = "edits.trace", .log = "edits.log"});
    trace = trx_gui_test::fileLines(mFolder / "edits.trace");
    log = readFileText(mFolder / "edits.log");
    ASSERT_EQ(result.exitCode, 0) << result.output << libraryLines();
  }
  // The log's lines about the library, for a run that ended early.
  std::string libraryLines() const {
    std::string lines = "the library in the log:\n";
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
      for (const char* word : {"scan", "sqlite", "database", "Database", "ERROR", "ALERT"})
        if (line.find(word) != std::string::npos) {
          lines += line + "\n";
          break;
        }
    return lines;
  }
  bool traced(const std::string& line) const {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  }

  std::vector<std::string> trace;
  std::string log;
};

TEST_F(PresetEditsDriver, RenamesAreCheckedAndNeverReplaceAnotherFile) {
  std::ofstream(local() / "bass.qvp", std::ios::binary) << "other";
  run("tick 4\n"
      "rename Bass Ba:ss\n"
      "rename Bass bass\n"
      "rename 'Bass 09' '  Bass 9  '\n"
      "rename '\\Local\\Pads' Soft\n"
      "rename '\\Local\\Pads 2' .\n"
      "folders after.txt\n");
  const struct {
    const char* line;
    const char* box;  // in the log, "" for none
  } steps[] = {
      {"rename Bass Ba:ss refused", "Renaming preset failed: The name 'Ba:ss' can't be used."},
      {"rename Bass bass refused",
       "Rename Preset Error: Can not rename preset from 'Bass.qvp' to 'bass'. Preset already "
       "exists."},
      {"rename Bass 09   Bass 9   renamed", ""},
      {"rename \\Local\\Pads Soft renamed", ""},
      {"rename \\Local\\Pads 2 . refused", "Renaming folder failed: The name '.' can't be used."},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(traced(step.line)) << step.line;
    if (*step.box) {
      EXPECT_NE(log.find("message box " + std::string(step.box)), std::string::npos) << step.box;
    }
  }
  EXPECT_EQ(readFileText(local() / "bass.qvp"), "other");
  EXPECT_EQ(readFileText(local() / "Bass.qvp"), "#AM=Trommelux\nBass.qvp\n");
  EXPECT_TRUE(fs::exists(local() / "Bass 9.qvp"));
  EXPECT_TRUE(fs::exists(local() / "Soft/Soft.qvp"));
  EXPECT_TRUE(fs::exists(local() / "Pads 2/Warm.qvp")) << "the sibling stays";
  const std::string after = readFileText(mFolder / "after.txt");
  EXPECT_NE(after.find("\\Local\\Soft\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\\Local\\Pads 2\n"), std::string::npos) << after;
}

TEST_F(PresetEditsDriver, DuplicatesGoIntoUserOrBesideTheSource) {
  // "Always Save Into User Folder" is on in a fresh library: "Copy to User Folder". The
  // command waits for the library's first scan, which no tick has let finish yet.
  run("duplicate 'Bass 09'\nfolders after.txt\n");
  EXPECT_TRUE(traced("duplicate Bass 09 wrote " + (user() / "Bass 10.qvp").string()));
  EXPECT_EQ(readFileText(user() / "Bass 10.qvp"), readFileText(local() / "Bass 09.qvp"));
  EXPECT_FALSE(fs::exists(local() / "Bass 10.qvp"));
  const std::string after = readFileText(mFolder / "after.txt");
  EXPECT_EQ(after.rfind("current \"Bass 10\" \".qvp\" id=", 0), 0u) << after;
  EXPECT_NE(after.find("\nshown \\User\n"), std::string::npos) << after;

  // With the rule off the copy stays beside its source.
  run("tick 4\npref PresetBrowser 'Always Save Into User Folder' NO\nduplicate 'Bass 09'\n");
  EXPECT_TRUE(traced("duplicate Bass 09 wrote " + (local() / "Bass 10.qvp").string()));
}

TEST_F(PresetEditsDriver, ANameOfNoPresetEndsTheScript) {
  const auto result = runOnEngine("edits.script", "tick 4\nrename Nothing Else\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.output.find("no preset 'Nothing' in the folder on show"), std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace preset_edits_driver_test_cpp
