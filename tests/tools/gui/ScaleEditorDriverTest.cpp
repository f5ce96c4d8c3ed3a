// The velocity and key scale editor driven through trommelux-gui as a program: its key and
// velocity curves drawn against committed pictures at scale 1 and 2, and a drag past two
// neighbours checked on the block it sent (dumped by the script, decoded with Python's struct).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace scale_editor_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

// Key x 48, 64, 80, 96 at 96, 127, 80, 32; velocity x 112, 96, 64, 16 (out of order, as a preset
// may hold them) at 16, 48, 96, 127.
const char* kBlock = "60504030 20507f60 10406070 7f603010";

class ScaleEditorDriver : public trx_gui_test::DriverFolderTest {
 protected:
  ScaleEditorDriver() : DriverFolderTest("scale-editor") {}
  trx_test::CommandResult run(const std::string& context, const std::string& script) {
    return runFixture("scale-editor", context, "300x90", "scale.script", script,
                      {"--log", (mFolder / "log").string()});
  }
};

}  // namespace

TEST_F(ScaleEditorDriver, BothCurvesEqualTheirGoldenPictures) {
  std::string block = kBlock;
  block.erase(std::remove(block.begin(), block.end(), ' '), block.end());
  // The key curve's third point hovered (drawn larger).
  const std::string script = "chunk Env:KScl " + block +
                             "\n"
                             "move 94 36\n"
                             "tick\n" +
                             trx_gui_test::picturesAtBothScales("scale-editor");
  trx_gui_test::expectRunGoldens(mFolder, "scale-editor", "scale-editor", {"agg", 40, 160},
                                 [&](const char* context) { return run(context, script); });
}

TEST_F(ScaleEditorDriver, APointDraggedToTheRightEdgeEndsLastAndTheWordsStaySorted) {
  // The velocity curve of a new block: point 1 (velocity 64 at 127) dragged to the right edge.
  const auto result = run("memory",
                          "chunk Env:KScl 605040307f7f7f7f605040307f7f7f7f\n"
                          "down 224.5 15\n"
                          "drag 260 30\n"
                          "drag 400 30\n"
                          "up 400 30\n"
                          "dump Env:KScl sent.bin\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const char* check = R"(
import struct, sys, os
kx, ky, vx, vy = struct.unpack('<4I', open(os.path.join(sys.argv[1], 'sent.bin'), 'rb').read())
points = lambda w: [(w >> (8 * (3 - n))) & 0xFF for n in range(4)]
assert all(w & 0x80808080 == 0 for w in (kx, ky, vx, vy)), [hex(w) for w in (kx, ky, vx, vy)]
assert points(vx) == sorted(points(vx)) and points(vx)[3] == 127, points(vx)
assert points(vx)[:3] == [48, 80, 96], points(vx)
assert points(vy)[3] < 127 and points(vy)[:3] == [127, 127, 127], points(vy)
assert (kx, ky) == (0x30405060, 0x7f7f7f7f), (hex(kx), hex(ky))
print('ok')
)";
  const auto decoded = trx_test::runPython(check, {mFolder.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

}  // namespace
}  // namespace scale_editor_driver_test_cpp
