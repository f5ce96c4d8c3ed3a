// trommelux-gui's "loadpreset" on the product's "Presets" list (a data folder and the engine):
// host-format preset files written by an independent writer (python3's struct) hand exactly
// their state to setStateInfo, the core's "PFile" follows a load, and a file the list cannot
// read ("Pad.QVP") fails and leaves "PFile" as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace preset_load_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

// Writes the fixtures into the folder: every file holds the state text STATE.
constexpr const char* kWriter = R"(
import struct, sys, os
folder, state = sys.argv[1], sys.argv[2].encode()
def put(name, data):
    open(os.path.join(folder, name), 'wb').write(data)
put('Pad.qvp', state)
put('Pad.QVP', state)
put('Pad.fxp', b'CcnK' + struct.pack('>I', 52 + len(state)) + b'FPCh' +
    struct.pack('>IIII', 1, 0x4B715478, 1, 0) + b'Pad'.ljust(28, b'\0') +
    struct.pack('>I', len(state)) + state)
put('Pad.tfx', struct.pack('>II', 56 + len(state), 1) + b'KqMfKqTx' +
    struct.pack('>I', 0x4B715478) + b'Qorv' + bytes(32) + state)
def vstpreset(comp):
    body = b'ctrl' + comp
    head = b'VST3' + struct.pack('<i', 1) + b'C' * 32 + struct.pack('<q', 48 + len(body))
    entries = b'Cont' + struct.pack('<qq', 48, 4) + b'Comp' + struct.pack('<qq', 52, len(comp))
    return head + body + b'List' + struct.pack('<i', 2) + entries
put('Pad.vstpreset', vstpreset(struct.pack('<I', len(state)) + state))
bank = b'CcnK' + struct.pack('>I', 152 + len(state)) + b'FBCh' + bytes(144) + \
    struct.pack('>I', len(state))
put('Wrapped.vstpreset', vstpreset(b'VstW' + struct.pack('>III', 8, 1, 0) + bank + state))
)";

class PresetLoadDriver : public trx_gui_test::LibraryDriverTest {
 protected:
  PresetLoadDriver() : LibraryDriverTest("preset-load-driver") {
    fs::create_directories(mFolder / "files");
    std::ofstream(mFolder / "write.py") << kWriter;
  }
  std::vector<std::string> run(const std::string& script) {
    const auto result = runOnEngine("load.script", script,
                                    {.root = false, .trace = "load.trace", .log = "load.log"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return trx_gui_test::fileLines(mFolder / "load.trace");
  }
};

// The trace lines that name the state, the preset's file and the outcome.
std::vector<std::string> loadLines(const std::vector<std::string>& trace) {
  std::vector<std::string> kept;
  for (const std::string& line : trace)
    if (line.starts_with("setStateInfo") || line.starts_with("preset ") ||
        line.find("PCore:PFile") != std::string::npos ||
        line.find("PRESET_CHANGED") != std::string::npos)
      kept.push_back(line);
  return kept;
}

TEST_F(PresetLoadDriver, EachHostFormatHandsItsStateAndAFailureKeepsTheFileName) {
  const std::string state = "#AM=Trommelux-state-for-the-driver-test";
  const auto written = trx_test::runCommand(
      {"python3", (mFolder / "write.py").string(), (mFolder / "files").string(), state});
  ASSERT_EQ(written.exitCode, 0) << written.output;

  const std::vector<std::string> names = {"Pad.qvp", "Pad.fxp", "Pad.tfx", "Pad.vstpreset",
                                          "Wrapped.vstpreset"};
  std::string script = "tick 2\n";
  for (const std::string& name : names) script += "loadpreset files/" + name + "\n";
  script += "loadpreset files/Pad.QVP\n";
  const std::vector<std::string> lines = loadLines(run(script));

  const std::string size = std::to_string(state.size());
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    expected.push_back("setStateInfo Presets " + size);
    expected.push_back("preset loaded " + (mFolder / "files" / name).string());
  }
  std::vector<std::string> outcomes;
  for (const std::string& line : lines)
    if (line.starts_with("setStateInfo") || line.starts_with("preset ")) outcomes.push_back(line);
  expected.push_back("preset not loaded " + (mFolder / "files/Pad.QVP").string());
  EXPECT_EQ(outcomes, expected);

  // Every state in the log is the text itself; "PFile" names the last file that loaded.
  const std::string log = readFileText(mFolder / "load.log");
  std::size_t count = 0;
  for (std::size_t at = log.find("setStateInfo Presets: " + state + "\n"); at != std::string::npos;
       at = log.find("setStateInfo Presets: " + state + "\n", at + 1))
    ++count;
  EXPECT_EQ(count, names.size()) << log;
  std::string lastFile;
  for (const std::string& line : lines)
    if (line.find("PCore:PFile") != std::string::npos) lastFile = line;
  EXPECT_NE(lastFile.find("\"Wrapped.vstpreset\""), std::string::npos) << lastFile;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("PRESET_CHANGED_VIA_GUI") != std::string::npos;
                          }),
            std::ptrdiff_t(names.size()));
}

}  // namespace
}  // namespace preset_load_driver_test_cpp
