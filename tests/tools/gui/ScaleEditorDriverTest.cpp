// The velocity and key scale editor driven through trommelux-gui as a program: its key and
// velocity curves drawn against committed pictures at scale 1 and 2, and a drag past two
// neighbours checked on the block it sent (dumped by the script, decoded with Python's struct).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "GoldenPicture.h"
#include "RunCommand.h"
#include "TestPaths.h"

namespace scale_editor_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

fs::path fixtureFolder() { return trx_test::testPath("TRX_GUI_FIXTURES"); }
fs::path goldenFolder() {
  return fs::path(trx_test::testPath("TRX_GUI_FIXTURES")) / ".." / "golden";
}

// Key x 48, 64, 80, 96 at 96, 127, 80, 32; velocity x 112, 96, 64, 16 (out of order, as a preset
// may hold them) at 16, 48, 96, 127.
const char* kBlock = "60504030 20507f60 10406070 7f603010";

class ScaleEditorDriver : public testing::Test {
 protected:
  ScaleEditorDriver()
      : mFolder(fs::temp_directory_path() / ("trx-scale-editor-" + std::to_string(::getpid()))) {
    fs::create_directories(mFolder);
  }
  ~ScaleEditorDriver() override {
    std::error_code ignored;
    fs::remove_all(mFolder, ignored);
  }
  trx_test::CommandResult run(const std::string& context, const std::string& script) {
    std::ofstream(mFolder / "scale.script") << script;
    return trx_test::runCommand(
        {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", context, "--size", "300x90",
         "--params", (fixtureFolder() / "scale-editor.params").string(), "--setup",
         (fixtureFolder() / "scale-editor.txt").string(), "--script",
         (mFolder / "scale.script").string(), "--log", (mFolder / "log").string()});
  }
  fs::path mFolder;
};

}  // namespace

TEST_F(ScaleEditorDriver, BothCurvesEqualTheirGoldenPictures) {
  std::string block = kBlock;
  block.erase(std::remove(block.begin(), block.end(), ' '), block.end());
  // The key curve's third point hovered (drawn larger).
  const std::string script = "chunk Env:KScl " + block +
                             "\n"
                             "move 94 36\n"
                             "tick\n"
                             "png scale-editor-1.png\n"
                             "scale 2\n"
                             "tick\n"
                             "png scale-editor-2.png\n";
  struct Case {
    const char* context;
    long tolerance1, tolerance2;
  };
  for (const Case& c : {Case{"memory", 0, 0}, Case{"agg", 40, 160}}) {
    SCOPED_TRACE(c.context);
    const auto result = run(c.context, script);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (int scale : {1, 2}) {
      const std::string name = "scale-editor-" + std::to_string(scale) + ".png";
      const std::string golden =
          "scale-editor-" + std::string(c.context) + "-" + std::to_string(scale) + ".png";
      trx_test::expectGolden(mFolder / name, goldenFolder() / golden,
                             scale == 1 ? c.tolerance1 : c.tolerance2);
    }
  }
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
