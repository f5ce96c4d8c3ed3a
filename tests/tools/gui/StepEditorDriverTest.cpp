// The step editor driven through trommelux-gui as a program: its three step styles and a
// selection drawn against committed pictures at scale 1 and 2; menu commands, their undo steps
// and a line gesture checked on the blocks the editor sent (dumped by the script, decoded with
// Python's struct); hostile blocks of every length handed to it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace step_editor_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::writeFloats;

// The step editors of the fixture: editor k at x = 8 + 142 k, y = 10, 132 x 68; 16 steps of 7
// pixels from x + 5; value v at y = 44 - 29 v.
std::string at(int editor, int step, float value) {
  const float x = 8.0f + 142.0f * float(editor) + 5.0f + 7.0f * float(step) + 3.5f;
  const float y = 44.0f - 29.0f * value;
  return std::to_string(x) + " " + std::to_string(y);
}

// The script line of a mouse event (click, down, drag, up) at a step's value, with a modifier
// word (shift, ctrl, context) or none.
std::string mouse(const std::string& event, int editor, int step, float value,
                  const std::string& modifier = "") {
  return event + " " + at(editor, step, value) + (modifier.empty() ? "" : " " + modifier) + "\n";
}

class StepEditorDriver : public trx_gui_test::DriverFolderTest {
 protected:
  StepEditorDriver() : DriverFolderTest("step-editor") {}
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"--log", (mFolder / "log").string()});
    return runFixture("step-editor", context, "580x90", "steps.script", script, more);
  }
  // The block "start.bin" for the bars editor (16 steps): 0.3 at step 0, -0.9 at 1, a spike of 1
  // at 5.
  void writeBarsStart() const {
    std::vector<float> start(128, 0.0f);
    start[0] = 0.3f;
    start[1] = -0.9f;
    start[5] = 1.0f;
    writeFloats(mFolder / "start.bin", start);
  }
};

}  // namespace

TEST_F(StepEditorDriver, TheStepStylesAndASelectionEqualTheirGoldenPictures) {
  // A pattern with the full swing, the playing step 5 (the "Running" meters), and on the last
  // editor (no "Meter" colour) steps 2 and 8 .. 10 selected.
  std::vector<float> pattern(128, 0.0f);
  for (int i = 0; i < 16; ++i) pattern[std::size_t(i)] = 0.9f * std::sin(float(i) * 0.45f) - 0.1f;
  pattern[3] = 1.0f;
  pattern[12] = -1.0f;
  writeFloats(mFolder / "pattern.bin", pattern);
  const std::string script =
      "chunk M0:Stps @pattern.bin\n"
      "chunk M1:Stps @pattern.bin\n"
      "chunk M2:Stps @pattern.bin\n"
      "chunk M3:Stps @pattern.bin\n" +
      mouse("click", 3, 2, 0.0f, "shift") + mouse("down", 3, 8, 0.0f, "shift") +
      mouse("drag", 3, 10, 0.0f) + mouse("up", 3, 10, 0.0f) +
      "move 2 2\n"
      "tick\n" +
      trx_gui_test::picturesAtBothScales("step-editor");
  // The memory context draws pixel for pixel the same in every build; AGG's shapes may differ by
  // rounding.
  trx_gui_test::expectRunGoldens(mFolder, "step-editor", "step-editor", {"agg", 60, 240},
                                 [&](const char* context) { return run(context, script); });
}

TEST_F(StepEditorDriver, MenuCommandsAndALineGestureSendTheBlocksTheyShould) {
  writeBarsStart();
  const std::string context = mouse("click", 2, 8, 0.0f, "context");
  const std::string undo = "key u alt\n";
  const std::string script =
      "chunk M2:Stps @start.bin\n"
      "dump M2:Stps before.bin\n"
      "menu 'Quantise 4'\n" +
      context + "dump M2:Stps quantise.bin\n" + undo +
      "dump M2:Stps undo1.bin\n"
      "menu Soften\n" +
      context + "dump M2:Stps soften.bin\n" + undo + "menu Shapes/Ramp\n" + context +
      "dump M2:Stps ramp.bin\n" + undo +
      "dump M2:Stps undo3.bin\n"
      "menu Shapes/Sine\n" +
      context + "dump M2:Stps sine.bin\n" + undo + mouse("click", 2, 2, 0.0f, "shift") +
      mouse("click", 2, 5, 0.0f, "shift") + "menu Reset\n" + context + "dump M2:Stps reset.bin\n" +
      undo + "menu Selection/Deselect\n" + context + mouse("down", 2, 2, -1.0f, "ctrl") +
      mouse("drag", 2, 4, 0.3f) + mouse("drag", 2, 7, 0.5f) + mouse("drag", 2, 6, 1.0f) +
      mouse("up", 2, 6, 1.0f) + "dump M2:Stps line.bin\n";
  const auto result = run("memory", script);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const char* check = R"(
import struct, sys, os
d = sys.argv[1]
def block(name):
    data = open(os.path.join(d, name), 'rb').read()
    assert len(data) == 512, (name, len(data))
    return struct.unpack('<128f', data)
def near(a, b): return abs(a - b) < 1e-5
before = block('before.bin')
assert open(os.path.join(d, 'undo1.bin'), 'rb').read() == open(os.path.join(d, 'before.bin'), 'rb').read()
assert open(os.path.join(d, 'undo3.bin'), 'rb').read() == open(os.path.join(d, 'before.bin'), 'rb').read()
q = block('quantise.bin')
assert near(q[0], 0.25) and near(q[1], -1.0) and near(q[5], 1.0), q[:8]
s = block('soften.bin')
assert near(s[4], 0.2) and near(s[5], 0.6) and near(s[6], 0.2) and near(s[7], 0.0), s[:8]
r = block('ramp.bin')
assert near(r[0], -1) and near(r[15], 1) and all(near(r[i], r[i % 16]) for i in range(128)), r[:20]
w = block('sine.bin')
assert near(w[0], 0) and near(w[4], 1) and abs(w[8]) < 1e-6 and near(w[12], -1), w[:16]
assert all(near(w[i], w[i % 16]) for i in range(128))
z = block('reset.bin')
assert z[2] == 0 and z[5] == 0 and near(z[0], 0.3) and near(z[1], -0.9), z[:8]
l = block('line.bin')
assert all(near(l[2 + i], v) for i, v in enumerate([-1, -0.5, 0, 0.5, 1])), l[:10]
assert near(l[0], 0.3) and near(l[1], -0.9) and l[7] == 0 and l[8] == 0, l[:10]
print('ok')
)";
  const auto decoded = trx_test::runPython(check, {mFolder.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

TEST_F(StepEditorDriver, EveryMenuCommandIsOneUndoStep) {
  // On the bars editor (16 steps, count index 11): one undo after the command brings back the
  // block and the count as they were, also after Spectralize, which sets both (the count to its
  // last index, 17).
  writeBarsStart();
  for (const char* command : {"Shapes/Spectralize", "Invert", "Shapes/Ramp", "Randomize"}) {
    SCOPED_TRACE(command);
    const auto result =
        run("memory",
            std::string("chunk M2:Stps @start.bin\ndump M2:Stps before.bin\nmenu ") + command +
                "\n" + mouse("click", 2, 8, 0.0f, "context") +
                "dump M2:Stps changed.bin\nkey u alt\n"
                "dump M2:Stps undone.bin\n",
            {"--trace", (mFolder / "trace").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string before = trx_test::readFileText(mFolder / "before.bin");
    EXPECT_NE(trx_test::readFileText(mFolder / "changed.bin"), before);
    EXPECT_EQ(trx_test::readFileText(mFolder / "undone.bin"), before);
    std::vector<std::string> counts;
    for (const std::string& line : trx_gui_test::hostLines(mFolder / "trace"))
      if (line.find(" M2:Num ") != std::string::npos)
        counts.push_back(line.substr(line.rfind(' ') + 1));
    if (std::string(command) == "Shapes/Spectralize")
      EXPECT_EQ(counts, (std::vector<std::string>{"17", "11"}));
    else
      EXPECT_EQ(counts, std::vector<std::string>{});
  }
}

TEST_F(StepEditorDriver, HostileBlocksOfAnyLengthAreTakenWithoutHarm) {
  // Blocks of random bytes from 0 to 8 KB for the step parameter (the driver refuses what the
  // parameter cannot hold, and zero-fills the rest), then drawing, a menu command and a drag on
  // each: no sanitizer report, every value sent back a number within -1 .. +1.
  std::mt19937 random(11);
  std::string script;
  for (int n = 0; n < 12; ++n) {
    const std::size_t length = n == 0 ? 0 : std::size_t(random() % 8193);
    std::vector<char> bytes(length);
    for (char& b : bytes) b = char(random());
    const std::string name = "hostile" + std::to_string(n) + ".bin";
    std::ofstream(mFolder / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
    if (length <= 512) script += "chunk M3:Stps @" + name + "\n";
    script +=
        "png hostile.png\n"
        "menu Randomize\n" +
        mouse("click", 3, 4, 0.0f, "context") + mouse("down", 3, 1, 0.5f) +
        mouse("drag", 3, 9, -0.5f) + mouse("up", 3, 9, -0.5f) + "dump M3:Stps sent" +
        std::to_string(n) + ".bin\n";
  }
  const auto result = run("memory", script);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const auto decoded = trx_test::runPython(
      "import struct, sys, os, math\n"
      "for n in range(12):\n"
      "    v = struct.unpack('<128f', open(os.path.join(sys.argv[1], 'sent%d.bin' % n), "
      "'rb').read())\n"
      "    assert all(-1 <= x <= 1 for x in v), (n, v)\n",
      {mFolder.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

}  // namespace
}  // namespace step_editor_driver_test_cpp
