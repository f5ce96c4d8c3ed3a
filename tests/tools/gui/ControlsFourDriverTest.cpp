// The radius dial, the RGB encoder, the recording knob and a preferences page of two groups
// driven through trommelux-gui as a program: drawn against committed pictures at scale 1 and 2,
// and a size chosen on the page asking the window for its new size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunCommand.h"
#include "TestPaths.h"

namespace controls_four_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

fs::path fixtureFolder() { return trx_test::testPath("TRX_GUI_FIXTURES"); }
fs::path goldenFolder() {
  return fs::path(trx_test::testPath("TRX_GUI_FIXTURES")) / ".." / "golden";
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long differingPixels(const fs::path& a, const fs::path& b) {
  const auto result =
      trx_test::runCommand({"compare", "-metric", "AE", a.string(), b.string(), "null:"});
  if (result.exitCode != 0 && result.exitCode != 1) return -1;
  try {
    return std::stol(result.output);
  } catch (...) {
    return -1;
  }
}

class ControlsFourDriver : public testing::Test {
 protected:
  ControlsFourDriver()
      : mFolder(fs::temp_directory_path() / ("trx-controls-four-" + std::to_string(::getpid()))) {
    fs::create_directories(mFolder);
    fs::copy_file(fixtureFolder() / "controls-four.script", mFolder / "controls-four.script",
                  fs::copy_options::overwrite_existing);
  }
  ~ControlsFourDriver() override {
    std::error_code ignored;
    fs::remove_all(mFolder, ignored);
  }
  trx_test::CommandResult run(const std::string& context, const fs::path& script) {
    return trx_test::runCommand({trx_test::testPath("TRX_GUI_PROGRAM"), "--context", context,
                                 "--size", "420x220", "--params",
                                 (fixtureFolder() / "controls-four.params").string(), "--setup",
                                 (fixtureFolder() / "controls-four.txt").string(), "--script",
                                 script.string(), "--trace", (mFolder / "trace").string()});
  }
  fs::path mFolder;
};

}  // namespace

TEST_F(ControlsFourDriver, ThePanelEqualsItsGoldenPicturesAtScaleOneAndTwo) {
  // The memory context draws pixel for pixel the same in every build (boxes, no text); AGG's
  // shapes and text may differ by rounding: at most 100 pixels of the 420 x 220 picture and 400
  // of the 840 x 440 one.
  struct Case {
    const char* context;
    long tolerance1, tolerance2;
  };
  for (const Case& c : {Case{"memory", 0, 0}, Case{"agg", 100, 400}}) {
    SCOPED_TRACE(c.context);
    const auto result = run(c.context, mFolder / "controls-four.script");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (int scale : {1, 2}) {
      const std::string name = "controls-four-" + std::to_string(scale) + ".png";
      const std::string golden =
          "controls-four-" + std::string(c.context) + "-" + std::to_string(scale) + ".png";
      const long differing = differingPixels(mFolder / name, goldenFolder() / golden);
      if (differing != 0)
        fs::copy_file(mFolder / name, fs::temp_directory_path() / ("trx-" + golden),
                      fs::copy_options::overwrite_existing);
      EXPECT_GE(differing, 0) << "compare failed";
      EXPECT_LE(differing, scale == 1 ? c.tolerance1 : c.tolerance2)
          << "the picture is in /tmp/trx-" << golden;
    }
    // The scale asked the window for twice the editor's size.
    EXPECT_NE(readText(mFolder / "trace").find("window 840x440\n"), std::string::npos);
  }
}

TEST_F(ControlsFourDriver, ASizeChosenOnThePageResizesTheWindowAndIsStored) {
  // The value cells of the page at (90, 10): "Graphics Gamma" and "Size", the first group's rows.
  const fs::path script = mFolder / "choose.script";
  std::ofstream(script) << "pref AllViews DefaultUISize 100%\n"
                           "pref AllViews 'Graphics Gamma' neutral\n"
                           "show Prefs\n"
                           "tick\n"
                           "menu dark\n"
                           "click 260 36\n"
                           "menu 120%\n"
                           "click 260 52\n";
  const auto result = trx_test::runCommand(
      {trx_test::testPath("TRX_GUI_PROGRAM"), "--context", "memory", "--size", "420x220",
       "--params", (fixtureFolder() / "controls-four.params").string(), "--setup",
       (fixtureFolder() / "controls-four.txt").string(), "--script", script.string(), "--trace",
       (mFolder / "trace").string(), "--log", (mFolder / "log").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string trace = readText(mFolder / "trace");
  EXPECT_NE(trace.find("window 504x264\n"), std::string::npos) << trace;
  const std::string log = readText(mFolder / "log");
  EXPECT_NE(log.find("graphics Gamma dark"), std::string::npos) << log;
  EXPECT_NE(log.find("menu chosen 6 120%"), std::string::npos) << log;
}

}  // namespace
}  // namespace controls_four_driver_test_cpp
