// The driver's clipboard dump: what the clipboard holds is written to a file, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace clipboard_dump_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

class ClipboardDump : public trx_gui_test::DriverFolderTest {
 protected:
  ClipboardDump() : DriverFolderTest("clipdump") {}
};

TEST_F(ClipboardDump, TheClipboardsTextGoesToTheFileAndAMissingFolderFails) {
  const fs::path script = mFolder / "steps.script";
  // The order matters: the first dump runs before anything is put on the clipboard, and the
  // failing one comes last, so both good dumps are done before the error.
  std::ofstream(script) << "clipdump empty.txt\n"
                        << "clipboard Pad\n"
                        << "clipdump pad.txt\n"
                        << "clipdump no/such/folder.txt\n";
  const auto result = trx_gui_test::runDriver({"--context", "memory", "--script", script.string()});
  // One unwritable dump makes the whole run exit with 2, even though the earlier steps worked.
  EXPECT_EQ(result.exitCode, 2) << result.output;
  EXPECT_NE(result.output.find("folder.txt: cannot be written"), std::string::npos)
      << result.output;
  EXPECT_EQ(trx_test::readFileText(mFolder / "empty.txt"), "");
  // Exact equality also shows that no line end is added after the text.
  EXPECT_EQ(trx_test::readFileText(mFolder / "pad.txt"), "Pad");
}

}  // namespace
}  // namespace clipboard_dump_driver_test_cpp
