// The segment envelope and the segment selector grid driven through trommelux-gui as a program:
// a new overview's saws, ratchets, squares and triangles, a magnifier with the hexagon clip and
// the grid's cells drawn against committed pictures at scale 1 and 2; the wheel, a double click
// and a right drag checked on the blocks the editor sent (dumped, decoded with Python's struct);
// and the host's trace of drags that the closing editor cuts off.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace segment_editors_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

// The envelope block of the pictures: ratchets 1.25, 2 and 2.75 on saws (segments 0, 4, 8),
// squares at amount 0 and 1 (12, 16), triangles at 0.5 and -0.5 (20, 24), a rising saw over two
// steps and a square after it (28, 30).
std::vector<char> envelopeBlock() {
  std::int32_t shape[32] = {}, start[32] = {};
  float amount[32], end[32] = {}, level[32], ratchet[32];
  for (int i = 0; i < 32; ++i) {
    start[i] = i % 4 == 0 ? 1 : 0;
    amount[i] = float(i) * 0.0625f - 1.0f;
    level[i] = 1.0f;
    ratchet[i] = 1.0f;
  }
  ratchet[0] = 1.25f, amount[0] = 0.3f;
  ratchet[4] = 2.0f, amount[4] = -0.4f;
  ratchet[8] = 2.75f, amount[8] = 0.0f;
  shape[12] = 1, amount[12] = 0.0f, level[12] = 0.8f, end[12] = 0.2f;
  shape[16] = 1, amount[16] = 1.0f, level[16] = 0.7f, end[16] = 0.1f;
  shape[20] = 2, amount[20] = 0.5f, level[20] = 0.9f, end[20] = 0.1f;
  shape[24] = 2, amount[24] = -0.5f, level[24] = 0.9f, end[24] = 0.1f;
  start[30] = 1, level[28] = 0.0f, end[28] = 1.0f, amount[28] = 0.5f;
  level[30] = 0.5f, end[30] = 0.0f, shape[30] = 1, amount[30] = -0.5f;
  std::vector<char> bytes(904, 0);
  std::size_t at = 8;
  for (const void* field : {static_cast<const void*>(shape), static_cast<const void*>(start),
                            static_cast<const void*>(amount), static_cast<const void*>(end),
                            static_cast<const void*>(level), static_cast<const void*>(ratchet)}) {
    std::memcpy(bytes.data() + at, field, 128);
    at += 128;
  }
  return bytes;
}

class SegmentEditorsDriver : public trx_gui_test::DriverFolderTest {
 protected:
  SegmentEditorsDriver() : DriverFolderTest("segment-editors") {
    const std::vector<char> block = envelopeBlock();
    std::ofstream(mFolder / "envelope.bin", std::ios::binary)
        .write(block.data(), std::streamsize(block.size()));
  }
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              bool trace = false) {
    std::vector<std::string> more = {"--log", (mFolder / "log").string()};
    if (trace) more.insert(more.end(), {"--trace", (mFolder / "trace").string()});
    return runFixture("segment-envelope", context, "560x240", "segments.script", script, more);
  }
  // The trace's host edits and values.
  std::vector<std::string> hostLines() const { return trx_gui_test::hostLines(mFolder / "trace"); }
};

}  // namespace

TEST_F(SegmentEditorsDriver, TheShapesTheMagnifierAndTheGridEqualTheirGoldenPictures) {
  // Segment 4 of the bound overview hovered (its handles and tool squares drawn); the magnifier
  // magnifies step 0 since its first paint; rows 5, 255, 170 and 15 with cells 2 and 6 playing.
  const std::string script =
      "chunk Seg:Env @envelope.bin\n"
      "set Seg:RowA 5\n"
      "set Seg:RowB 255\n"
      "set Seg:RowC 170\n"
      "set Seg:RowD 15\n"
      "set Seg:PlayA 2\n"
      "set Seg:PlayC 6\n"
      "tick 4\n"
      "move 48 120\n"
      "tick\n" +
      trx_gui_test::picturesAtBothScales("segments");
  trx_gui_test::expectRunGoldens(mFolder, "segments", "segment-editors", {"agg", 60, 240},
                                 [&](const char* context) { return run(context, script); });
}

TEST_F(SegmentEditorsDriver, TheWheelADoubleClickAndARightDragSendTheBlocksTheyShould) {
  // "Hex" (x 288, "mouse all"): the wheel on segment 20 (a triangle) and a right drag of 32
  // pixels on segment 8 (ratchet 2.75); "Env" (x 8): a double click on segment 4 (falling).
  const auto result = run("memory",
                          "chunk Seg:Env @envelope.bin\n"
                          "dump Seg:Env before.bin\n"
                          "wheel 458 40 1\n"
                          "tick 25\n"
                          "dump Seg:Env wheel.bin\n"
                          "key u alt\n"
                          "dump Seg:Env undo.bin\n"
                          "dblclick 50 140\n"
                          "dump Seg:Env double.bin\n"
                          "down 370 40 context\n"
                          "drag 370 24\n"
                          "drag 370 8\n"
                          "up 370 8\n"
                          "dump Seg:Env ratchet.bin\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const char* check = R"(
import struct, sys, os
d = sys.argv[1]
def raw(name): return open(os.path.join(d, name), 'rb').read()
def block(name):
    data = raw(name)
    assert len(data) == 904, (name, len(data))
    f = {'header': data[:8], 'tail': data[776:]}
    for k, (key, fmt) in enumerate([('shape', 'i'), ('start', 'i'), ('amount', 'f'),
                                    ('end', 'f'), ('level', 'f'), ('ratchet', 'f')]):
        f[key] = struct.unpack('<32' + fmt, data[8 + 128 * k: 136 + 128 * k])
    return f
before, wheel, undo = block('before.bin'), block('wheel.bin'), block('undo.bin')
assert before['shape'][20] == 2 and wheel['shape'][20] == 0, (before['shape'], wheel['shape'])
assert raw('undo.bin') == raw('before.bin')
double = block('double.bin')
assert (double['level'][4], double['end'][4]) == (0.0, 1.0), (double['level'][4], double['end'][4])
assert abs(block('ratchet.bin')['ratchet'][8] - 3.25) < 1e-6, block('ratchet.bin')['ratchet'][8]
for name in ('wheel.bin', 'double.bin', 'ratchet.bin'):
    b = block(name)
    assert b['header'] == bytes(8) and b['tail'] == bytes(128) and b['start'] == before['start']
print('ok')
)";
  const auto decoded = trx_test::runPython(check, {mFolder.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

TEST_F(SegmentEditorsDriver, DragsCutOffByTheClosingEditorSendEveryEventAndEndTheirEdits) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> trace;
  } cases[] = {
      // The envelope's amount square of segment 12: each drag event sends the whole block
      // (904 bytes; a block is no automatable parameter, so no host edit brackets it).
      {"an envelope drag",
       "chunk Seg:Env @envelope.bin\ndown 120 120\ndrag 120 104\ndrag 120 90\nclose\n",
       {"view_setParameter 0 Seg:Env 904", "view_setParameter 0 Seg:Env 904"}},
      // The grid's row 0 (cells 0 .. 2 painted on): every change inside the row's edit, which the
      // closing editor ends.
      {"a paint drag over the grid",
       "down 16 184\ndrag 48 184\ndrag 80 184\nclose\n",
       {"edit begin 1", "view_setParameter 1 Seg:RowA 1", "view_setParameter 1 Seg:RowA 3",
        "view_setParameter 1 Seg:RowA 7", "edit end 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = run("memory", c.script, true);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(hostLines(), c.trace) << testing::PrintToString(hostLines());
  }
}

}  // namespace
}  // namespace segment_editors_driver_test_cpp
