// The live displays driven through trommelux-gui as a program: blocks made with numpy (a
// spectrum of two sines, a scope trace, two data curves, render data of three curves on a
// logarithmic axis, a scene) reach the displays through "chunk MODULE:PARAM @FILE" between
// ticks, and the pictures in both themes' palettes equal the committed ones at scale 1 and 2.
// Then a scene change is acknowledged: the plotter clears the changed byte on the next tick.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace live_displays_driver_test_cpp {
namespace {

namespace {

using trx_gui_test::fixtureFolder;
// Run by Python with the output folder as its argument. Sizes and offsets are fixed by hand, so a
// change to one means recomputing those that follow it. A real FFT of 2048 samples gives 1025
// bins; the slices keep 1024, dropping the topmost. In the render data each record stores the
// distance from itself to its points, not an absolute offset: 64 points of two floats take 512
// bytes, so the points start at 512, 1024 and 1536, and the records at 128, 176 and 224 hold 384,
// 848 and 1312. The scene's 20-byte entries leave room for 16 before the count at 320.
const char* kWriteBlocks = R"(
import numpy as np, sys, os
d = sys.argv[1]
def write(name, data):
    open(os.path.join(d, name), 'wb').write(data)

# Spectrum: N = 2048 at 48 kHz of sines at 1 kHz and 6 kHz (Hann window).
n, rate = 2048, 48000.0
t = np.arange(n) / rate
x = (np.sin(2 * np.pi * 1000 * t) + 0.1 * np.sin(2 * np.pi * 6000 * t)) * np.hanning(n)
s = np.fft.rfft(x)
write('spectrum.bin', np.int32(n).tobytes() + np.float32(rate).tobytes()
      + s.real[:1024].astype('<f4').tobytes() + s.imag[:1024].astype('<f4').tobytes())

# Scope: two and a half periods of a decaying sine, 127 the centre line.
i = np.arange(512)
write('scope.bin', np.clip(127 + 110 * np.exp(-i / 400) * np.sin(2 * np.pi * 2.5 * i / 512),
                           0, 255).astype(np.uint8).tobytes())

# Curves: C = 2, n = 128, named, with label lines at 0.8 and none.
header = np.array([2, 128], '<i4').tobytes() + bytes(8)
names = b''.join(name.ljust(32, b'\0') for name in (b'Attack', b'Release', b'', b''))
labels = np.array([0.8, -1, -1, -1], '<f4').tobytes()
u = np.linspace(0, 1, 128)
values = np.concatenate([0.5 + 0.4 * np.sin(2 * np.pi * u), 0.2 + 0.6 * u * u]).astype('<f4')
write('curves.bin', header + names + labels + values.tobytes())

# Render data: three curve records from offset 128, 48 apart, points from 512 on.
f = np.geomspace(20, 20000, 64)
curves = [(0.5 + 0.4 * np.exp(-((np.log10(f) - 3) ** 2) * 4), 0, 0),
          (0.3 + 0.2 * np.cos(np.log10(f) * 3), 1, 2),
          (0.9 - 0.25 * np.log10(f) / 4.3, 2, 3)]
data = bytearray(4096)
data[8:12] = np.uint32(3).tobytes()
data[16:24] = np.int64(128).tobytes()
data[24:32] = np.int64(48).tobytes()
at = 512
for k, (y, colour, mode) in enumerate(curves):
    record = 128 + 48 * k
    data[record + 8:record + 16] = np.int64(at - record).tobytes()
    data[record + 20:record + 24] = np.uint32(64).tobytes()
    data[record + 24] = 1
    data[record + 28:record + 32] = np.int32(colour).tobytes()
    data[record + 32:record + 36] = np.int32(mode).tobytes()
    points = np.column_stack([f, y]).astype('<f4').tobytes()
    data[at:at + len(points)] = points
    at += len(points)
write('render.bin', bytes(data))
write('config.bin', np.array([20, 20000, 0, 1], '<f4').tobytes() + np.array([1, 0], '<i4').tobytes())

# Scene: three entries (two orbs, a box at half size), count 3, changed.
scene = bytearray(336)
entries = [(0.3, 0.35, 0, 1.0, 1.0), (0.7, 0.6, 0, 0.6, 0.7), (0.5, 0.75, 3, 1.0, 0.5)]
for k, (ex, ey, slot, opacity, scale) in enumerate(entries):
    scene[20 * k:20 * k + 20] = (np.array([ex, ey], '<f4').tobytes() + np.int32(slot).tobytes()
                                 + np.array([opacity, scale], '<f4').tobytes())
scene[320:328] = np.uint64(3).tobytes()
scene[328] = 1
write('scene.bin', bytes(scene))
)";

// The file names must match those passed to write() above. No tick stands between the lines, so
// all six blocks are in place before the first tick of a script that starts with them.
const char* kBlocks =
    "chunk Ana:Spc @spectrum.bin\n"
    "chunk Ana:Osc @scope.bin\n"
    "chunk Ana:Crv @curves.bin\n"
    "chunk Ana:Cfg @config.bin\n"
    "chunk Ana:Dat @render.bin\n"
    "chunk Ana:Scn @scene.bin\n";

// GoogleTest builds a new fixture for each test, so the blocks are written afresh each time and
// neither test depends on what the other left behind.
class LiveDisplaysDriver : public trx_gui_test::ThemedFixtureTest {
 protected:
  LiveDisplaysDriver() : ThemedFixtureTest("live-displays", "560x250") {
    const auto written = trx_test::runPython(kWriteBlocks, {mFolder.string()});
    // An ASSERT cannot be used in a constructor because it returns from the function. A failure
    // here is recorded but the test body still runs, so look at this message first when later
    // checks fail too.
    EXPECT_EQ(written.exitCode, 0) << written.output;
  }
};

}  // namespace

TEST_F(LiveDisplaysDriver, BothThemesDrawAsTheirGoldenPicturesAtScaleOneAndTwo) {
  // Six ticks of afterglow on the same blocks ("glow", the default mode), at each scale.
  const std::string script = std::string(kBlocks) + "tick 6\n" +
                             trx_gui_test::picturesAtBothScales("live-displays", "tick 6");
  // The first lambda runs the same script for whichever context and theme the helper hands it; the
  // second checks the log.
  trx_gui_test::expectThemedRunGoldens(
      mFolder, {{"live-displays", "live-displays"}}, {"agg", 80, 320},
      [&](const char* context, const char* theme) { return run(context, script, theme); },
      [](const std::string& log) {
        // Matching pictures are not enough: a warning in the log fails the test as well.
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        EXPECT_EQ(log.find("out of bounds"), std::string::npos) << log;
      });
}

TEST_F(LiveDisplaysDriver, TheScenesChangedByteIsClearedOnTheNextTick) {
  // The first dump comes before any tick, so it holds the scene as it was delivered; exactly one
  // tick separates it from the second.
  const auto result = run("memory", std::string(kBlocks) +
                                        "dump Ana:Scn before.bin\n"
                                        "tick\n"
                                        "dump Ana:Scn after.bin\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Byte 328 is the flag the scene block sets to 1. The 328 bytes before it, 16 entries of 20
  // bytes and the 8-byte count, must come through the tick unchanged; the bytes after the flag are
  // not compared. A failed assert ends Python with a nonzero exit code, which the check below
  // reports.
  const char* check = R"(
import sys, os
before = open(os.path.join(sys.argv[1], 'before.bin'), 'rb').read()
after = open(os.path.join(sys.argv[1], 'after.bin'), 'rb').read()
assert before[328] == 1 and after[328] == 0, (before[328], after[328])
assert before[:328] == after[:328]
print('ok')
)";
  const auto decoded = trx_test::runPython(check, {mFolder.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

}  // namespace
}  // namespace live_displays_driver_test_cpp
