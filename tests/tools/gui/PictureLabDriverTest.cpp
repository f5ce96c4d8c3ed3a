// A PNG picture from the repository's test data, added to trommelux-gui's graphics by the script
// and shown by a composite view whose sliders set its image adjustments: the adjustments change
// the picture's pixels (exposure brightens them, a hue turn and a saturation change move their
// colours) and nothing outside the view but the sliders; pictures the driver cannot read end the
// script with an error. The adjusted picture is drawn in both themes at 100 % and 200 % against
// committed pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GuiDriverTestSupport.h"

namespace picture_lab_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

// A 96 x 72 picture whose red rises to the right, green downwards and blue along the diagonal,
// with a corner that fades out.
fs::path pictureFile(const char* name = "picture.png") {
  return fs::path(trx_test::testPath("TRX_PNG_FIXTURES")) / name;
}

// The picture added and shown (a click steps the view to the first graphic).
std::string setUp() {
  return "image " + pictureFile().string() +
         "\n"
         "message 74\n"
         "tick\n"
         "click 70 50\n"
         "tick\n";
}

// Exposure up, hue turned, saturation down.
constexpr const char* kAdjust =
    "control ExpSlider 0.55\n"
    "control HueSlider 0.3\n"
    "control SatSlider 0.3\n"
    "tick\n";

class PictureLabDriver : public trx_gui_test::DriverFolderTest {
 protected:
  PictureLabDriver() : DriverFolderTest("picture-lab") {}

  // ImageMagick's value of an fx expression over a rectangle (window units) of a picture.
  double measure(const std::string& picture, const char* fx, int x, int y, int w, int h) {
    const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" +
                                 std::to_string(x) + "+" + std::to_string(y);
    const auto r =
        trx_test::runCommand({"convert", (mFolder / picture).string(), "-crop", geometry, "+repage",
                              "-format", std::string("%[fx:") + fx + "]", "info:"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return std::strtod(r.output.c_str(), nullptr);
  }
  long differingIn(const std::string& a, const std::string& b, int x, int y, int w, int h) {
    return trx_gui_test::differingInRect(mFolder, a, b, x, y, w, h);
  }
};

TEST_F(PictureLabDriver, TheAdjustmentsChangeThePicturesPixelsAndNothingElse) {
  const std::string script =
      setUp() + "png plain.png\ntree plain.tree\n" + kAdjust + "png adjusted.png\n";
  const auto result =
      trx_gui_test::runThemedFixture(mFolder, "picture-lab", "memory", "240x140", script, "Dark");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string tree = trx_test::readFileText(mFolder / "plain.tree");
  EXPECT_NE(tree.find("text='picture'"), std::string::npos) << tree;

  // The picture itself (its middle, in the middle of the view).
  constexpr int kX = 30, kY = 42, kW = 80, kH = 56;
  struct Measure {
    const char* what;
    const char* fx;
  } measures[] = {{"brightness", "mean"},
                  {"red", "mean.r"},
                  {"green", "mean.g"},
                  {"blue", "mean.b"},
                  {"saturation", "mean.saturation"}};
  for (const Measure& m : measures) {
    SCOPED_TRACE(m.what);
    const double plain = measure("plain.png", m.fx, kX, kY, kW, kH);
    const double adjusted = measure("adjusted.png", m.fx, kX, kY, kW, kH);
    EXPECT_GT(plain, 0.02);  // the picture is drawn at all
    EXPECT_GT(std::abs(adjusted - plain), 0.01) << plain << " -> " << adjusted;
  }
  EXPECT_GT(measure("adjusted.png", "mean", kX, kY, kW, kH),
            measure("plain.png", "mean", kX, kY, kW, kH) + 0.02);
  // Beside the view only the sliders move: the desk below them stays.
  EXPECT_EQ(differingIn("plain.png", "adjusted.png", 0, 0, 240, 8), 0);
  EXPECT_EQ(differingIn("plain.png", "adjusted.png", 0, 132, 240, 8), 0);
}

TEST_F(PictureLabDriver, PicturesTheDecoderCannotReadEndTheScriptWithAnError) {
  const struct {
    std::string file;
    const char* why;
  } cases[] = {{pictureFile("truncated.png").string(), "cut in its image data"},
               {pictureFile("corrupt.png").string(), "wrong checksum"},
               {pictureFile("not_a_png.png").string(), "no PNG at all"},
               {(mFolder / "missing.png").string(), "no such file"},
               {mFolder.string(), "a folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto result =
        trx_gui_test::runThemedFixture(mFolder, "picture-lab", "memory", "240x140",
                                       "image " + c.file + "\npng never.png\n", "Dark");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("not a PNG picture that can be read"), std::string::npos)
        << result.output;
    EXPECT_FALSE(fs::exists(mFolder / "never.png"));
  }
  // The same picture twice: the second one has no free name.
  const auto twice = trx_gui_test::runThemedFixture(
      mFolder, "picture-lab", "memory", "240x140",
      "image " + pictureFile().string() + "\nimage " + pictureFile().string() + "\n", "Dark");
  EXPECT_NE(twice.exitCode, 0);
  EXPECT_NE(twice.output.find("no free graphic name"), std::string::npos) << twice.output;
}

TEST_F(PictureLabDriver, TheAdjustedPictureDrawsAsItsGoldenPicturesInBothThemes) {
  const std::string script = setUp() + kAdjust + trx_gui_test::picturesAtBothScales("picture-lab");
  trx_gui_test::expectThemedGoldens(
      mFolder, "picture-lab", "240x140", script,
      [](const std::string& log) { EXPECT_EQ(log.find("WARNING"), std::string::npos) << log; });
}

}  // namespace
}  // namespace picture_lab_driver_test_cpp
