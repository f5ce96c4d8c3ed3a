// The multi-stage envelope editor driven through trommelux-gui as a program: two editors drawn in
// both themes' palettes against committed pictures at scale 1 and 2; a point drag, its undo and
// a menu command checked on the blocks the editor sent (written and decoded with Python's struct);
// the blocks a drag sends when the window closes in the middle of it, read from the host-call
// trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace multi_stage_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::fixtureFolder;

// The envelope blocks as a preset holds them (little-endian: reserved, segments, loop start and
// end, mode word, 12 reserved bytes, 33 points of x, level, horizontal and vertical curvature).
// env1: 6 segments, loop 2 .. 4, edit mode 0; env2: 4 segments, loop 3 .. 3, edit mode 2 with
// unit snap 4.
const char* kWriteBlocks = R"(
import struct, sys, os
def block(points, loop, mode):
    data = struct.pack('<4iI3I', 0, len(points) - 1, loop[0], loop[1], mode, 0, 0, 0)
    points = points + [(0, 0, 0, 0)] * (33 - len(points))
    data += b''.join(struct.pack('<4f', *p) for p in points)
    assert len(data) == 560
    return data
d = sys.argv[1]
open(os.path.join(d, 'env1.bin'), 'wb').write(block(
    [(0, 0, 0, -0.6), (1.5, 1, 0, 0.4), (3, 0.55, 0.7, 0), (5, 0.7, 0, 0), (7.5, 0.3, -0.8, 0),
     (10, 0.4, 0, 0.5), (13, 0, 0, 0)], (2, 4), 0))
open(os.path.join(d, 'env2.bin'), 'wb').write(block(
    [(0, 0.2, 0, -0.4), (2, 0.9, 0, 0), (4, 0.5, 0, 0.6), (6, 0.8, 0, 0), (9, 0, 0, 0)], (3, 3),
    2 | 4 << 8))
)";

// The first editor's graph: (15, 22, 240, 102), 16 units from 0: unit x at level y lies at
// (15 + 15 x, 124 - 102 y).
std::string at(float x, float y) {
  return std::to_string(15.0f + 15.0f * x) + " " + std::to_string(124.0f - 102.0f * y);
}

class MultiStageDriver : public trx_gui_test::ThemedFixtureTest {
 protected:
  MultiStageDriver() : ThemedFixtureTest("multi-stage", "460x150") {
    const auto written = trx_test::runPython(kWriteBlocks, {mFolder.string()});
    EXPECT_EQ(written.exitCode, 0) << written.output;
  }

  std::vector<std::string> traceLines() {
    return trx_gui_test::traceLinesOutsideWindow(mFolder / "trace");
  }
};

}  // namespace

TEST_F(MultiStageDriver, BothThemesDrawAsTheirGoldenPicturesAtScaleOneAndTwo) {
  // The first editor with its loop region, fill and the pointer at 5.5 units; the second fitted
  // to its 9 units by a double click, its loop markers on one point (the triangle).
  const std::string script =
      "chunk Env1:Shp @env1.bin\n"
      "chunk Env2:Shp @env2.bin\n"
      "set Env1:Pos 5.5\n"
      "dblclick 400 80\n"
      "tick\n" +
      trx_gui_test::picturesAtBothScales("multi-stage");
  // The memory context draws pixel for pixel the same in every build (without text); AGG's
  // shapes and text may differ by rounding.
  trx_gui_test::expectThemedGoldens(
      mFolder, "multi-stage", "460x150", script,
      [](const std::string& log) { EXPECT_EQ(log.find("WARNING"), std::string::npos) << log; });
}

TEST_F(MultiStageDriver, APointDragItsUndoAndAMenuCommandSendTheBlocksTheyShould) {
  // Point 3 (5, 0.7) dragged to (6, 0.9) in two events; undone; then "Half Size" from the menu
  // on empty space, and the edit mode 1 icon (x 34 .. 48, y 127 .. 137) picked.
  const std::string script =
      "chunk Env1:Shp @env1.bin\n"
      "dump Env1:Shp before.bin\n"
      "down " +
      at(5, 0.7f) +
      "\n"
      "drag " +
      at(5.5f, 0.8f) +
      "\n"
      "drag " +
      at(6, 0.9f) +
      "\n"
      "up " +
      at(6, 0.9f) +
      "\n"
      "dump Env1:Shp moved.bin\n"
      "key u alt\n"
      "dump Env1:Shp undone.bin\n"
      "menu 'Half Size'\n"
      "click 240 100 context\n"
      "dump Env1:Shp half.bin\n"
      "click 41 132\n"
      "dump Env1:Shp mode.bin\n";
  const auto result = run("memory", script);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Two drag events and the release: three whole blocks; the menu command and the icon one each.
  std::vector<std::string> sends;
  for (const std::string& line : traceLines())
    if (line.rfind("view_setParameter ", 0) == 0) sends.push_back(line);
  EXPECT_EQ(sends, std::vector<std::string>(6, "view_setParameter 0 Env1:Shp 560"));
  const char* check = R"(
import struct, sys, os
d = sys.argv[1]
def read(name):
    data = open(os.path.join(d, name), 'rb').read()
    assert len(data) == 560, (name, len(data))
    head = struct.unpack('<4iI3I', data[:32])
    points = [struct.unpack('<4f', data[32 + 16 * i:48 + 16 * i]) for i in range(33)]
    return data, head, points
before, bh, bp = read('before.bin')
moved, mh, mp = read('moved.bin')
assert mh == bh, mh
assert abs(mp[3][0] - 6) < 0.07 and abs(mp[3][1] - 0.9) < 0.01, mp[3]
assert mp[4] == bp[4] and mp[2] == bp[2], (mp[2], mp[4])
assert open(os.path.join(d, 'undone.bin'), 'rb').read() == before
half, hh, hp = read('half.bin')
assert all(abs(hp[i][0] - bp[i][0] / 2) < 1e-6 for i in range(7)), hp[:7]
assert hp[7:] == bp[7:] and half[:32] == before[:32]
mode, oh, op = read('mode.bin')
assert oh[4] == 1 and op == hp, oh
print('ok')
)";
  const auto decoded = trx_test::runPython(check, {mFolder.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

TEST_F(MultiStageDriver, AGestureCutOffByTheWindowHasSentEveryEventAndTheRelease) {
  // A point drag and a bend of the straight segment 3 (5, 0.7 .. 7.5, 0.3), each cut off by the
  // closing editor or a lost pointer: the trace holds the whole block of every drag event and of
  // the release that ends the gesture, and nothing after it.
  const std::string point = "down " + at(5, 0.7f) + "\ndrag " + at(5, 0.6f) + "\ndrag " +
                            at(5, 0.5f) + "\ndrag " + at(5, 0.4f) + "\n";
  const std::string bend =
      "down " + at(6.25f, 0.5f) + "\ndrag " + at(6.25f, 0.6f) + "\ndrag " + at(6.25f, 0.7f) + "\n";
  struct Case {
    const char* what;
    std::string script;
    std::size_t sends;
  } cases[] = {
      {"a point drag, closed", point + "close\n", 4},
      {"a bend, closed", bend + "close\n", 3},
      {"a point drag, the pointer lost", point + "lost\ndrag " + at(5, 0.9f) + "\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = run("memory", "chunk Env1:Shp @env1.bin\n" + c.script);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(traceLines(), std::vector<std::string>(c.sends, "view_setParameter 0 Env1:Shp 560"));
  }
}

}  // namespace
}  // namespace multi_stage_driver_test_cpp
