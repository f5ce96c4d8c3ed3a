// The MIDI-assignment table in trommelux-gui as the editor shows it after the engine announced
// a new assign file: 20 assigns read from the Support folder's file, 15 rows per page, the
// scroll handle three quarters of its track, in both themes at scale 1 and 2.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace midi_table_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class MidiTableDriver : public trx_gui_test::DriverFolderTest {
 protected:
  MidiTableDriver() : DriverFolderTest("midi-table") {}
  // The table's setup as the data folder's main setup under a theme's palette and the assign
  // file in the support folder; the root and the support folder are made afresh per run.
  trx_test::CommandResult run(const std::string& context, const std::string& theme,
                              const std::string& script) {
    for (const char* folder : {"root", "support", "data"}) fs::remove_all(mFolder / folder);
    fs::create_directories(mFolder / "data/Scripts");
    fs::create_directories(mFolder / "support");
    trx_gui_test::writeThemedSetup(mFolder / "data/Scripts/Trommelux.txt", theme,
                                   trx_gui_test::fixtureFolder() / "midi-table.txt");
    std::ofstream assigns(mFolder / "support/com.Qorv.Trommelux.midiassign.txt");
    assigns << "// Global MidiCC Map\n\n\n";
    const char* parameters[] = {"Cut", "Res", "Drv", "X", "Y"};
    for (int i = 0; i < 20; ++i)
      assigns << 1 + i % 4 << ":" << 20 + i << "=Mod:" << parameters[i % 5]
              << ", normal, 0, Continuous7bit, No\n";
    assigns.close();
    std::ofstream(mFolder / "table.script") << script;
    return trx_gui_test::runDriver(
        {"--context", context, "--params",
         (trx_gui_test::fixtureFolder() / "midi-learn.params").string(), "--data",
         (mFolder / "data").string(), "--support", (mFolder / "support").string(), "--root",
         (mFolder / "root").string(), "--script", (mFolder / "table.script").string(), "--log",
         (mFolder / "log").string()});
  }
};

TEST_F(MidiTableDriver, TwentyAssignsShowTheScrollHandleInTheirGoldenPictures) {
  // The scale 1 picture is the redraw of what the reload marked dirty (the table from its top
  // edge, header row included), the scale 2 one a whole redraw.
  const std::string script =
      "tick\nintercom MidiAssignMenu MIDI_ASSIGN_MAP_CHANGED 5\ntick 3\npng " +
      (mFolder / "table-1.png").string() + "\nscale 2\ntick\npng " +
      (mFolder / "table-2.png").string() + "\n";
  const trx_gui_test::GoldenCase cases[] = {{"memory", 0, 0}, {"agg", 60, 240}};
  for (const char* theme : {"Dark", "Light"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result = run(c.context, theme, script);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      EXPECT_NE(trx_test::readFileText(mFolder / "log").find("READING midiAssignFile"),
                std::string::npos);
      std::string golden = std::string("midi-table-20-") + c.context + "-" + theme;
      for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      trx_gui_test::expectGoldenAtBothScales(mFolder, "table", golden, c);
    }
  }
}

}  // namespace
}  // namespace midi_table_driver_test_cpp
