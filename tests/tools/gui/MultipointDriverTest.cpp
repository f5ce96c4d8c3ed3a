// The multi-point wave editor and its order strip driven through trommelux-gui as a program: a
// curve set (bent segments, a morph toward the next wave, a selected point) and a sample set,
// each with its strip settled and its miniatures loaded, drawn in both themes' palettes against
// committed pictures at scale 1 and 2.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace multipoint_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::fixtureFolder;
using trx_gui_test::writeFloats;

// 16 waves of 6 points: X, Y, S and T rows of 16 x 32 floats, then the count.
std::vector<float> curveSet() {
  std::vector<float> block(2049, 0.0f);
  for (int w = 0; w < 16; ++w)
    for (int p = 0; p < 6; ++p) {
      const std::size_t at = std::size_t(32 * w + p);
      block[at] = float(p) / 6.0f + (p ? 0.02f * float(w % 3) : 0.0f);
      block[512 + at] = 0.8f * std::sin(float(p) * 1.1f + 0.3f * float(w));
      block[1024 + at] = p % 2 ? 0.33333334f : -0.5f;
      block[1536 + at] = p % 3 ? 0.33333334f : 0.0f;
    }
  const std::int32_t count = 6;
  std::memcpy(&block[2048], &count, 4);
  return block;
}

std::vector<float> sampleSet() {
  std::vector<float> block(2048);
  for (int w = 0; w < 16; ++w)
    for (int i = 0; i < 128; ++i)
      block[std::size_t(128 * w + i)] =
          0.9f * std::sin(6.2831853f * float(i) / 128.0f * float(1 + w % 4)) *
          (1.0f - 0.04f * float(w));
  return block;
}

class MultipointDriver : public trx_gui_test::DriverFolderTest {
 protected:
  MultipointDriver() : DriverFolderTest("multipoint") {}
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              const std::string& theme) {
    std::ofstream(mFolder / "waves.script") << script;
    trx_gui_test::writeThemedSetup(mFolder / "multipoint.txt", theme,
                                   fixtureFolder() / "multipoint.txt");
    return trx_gui_test::runDriver(trx_gui_test::fixtureArguments(
        context, "460x150", fixtureFolder() / "multipoint.params", mFolder / "multipoint.txt",
        mFolder / "waves.script", {"--log", (mFolder / "log").string()}));
  }
};

}  // namespace

TEST_F(MultipointDriver, CurvesSamplesAndStripsEqualTheirGoldenPictures) {
  writeFloats(mFolder / "curves.bin", curveSet());
  writeFloats(mFolder / "samples.bin", sampleSet());
  // The point at 1/6 of wave 2 (the current one): x = 13 + 206 (1/6 + 0.04), selected by a click.
  const float x = 13.0f + 206.0f * (1.0f / 6.0f + 0.04f);
  const float y = 13.0f + 50.0f * (0.8f * std::sin(1.1f + 0.6f) + 1.0f);
  const std::string script =
      "chunk M0:Crv @curves.bin\n"
      "chunk M1:Crv @curves.bin\n"
      "chunk M1:Tbl @samples.bin\n"
      "click " +
      std::to_string(x) + " " + std::to_string(y) +
      "\n"
      "tick 60\n" +
      trx_gui_test::picturesAtBothScales("multipoint");
  trx_gui_test::expectThemedRunGoldens(
      mFolder, {{"multipoint", "multipoint"}}, {"agg", 60, 240},
      [&](const char* context, const char* theme) { return run(context, script, theme); },
      [](const std::string&) {});
}

}  // namespace
}  // namespace multipoint_driver_test_cpp
