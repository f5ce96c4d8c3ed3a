// tools/render-demo run as a real program: its scenes against committed images, and its
// answers to a wrong command line.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_ChildProcess.h"
#include "TestPaths.h"

namespace render_demo_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

bool readPng(const fs::path& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGBA;
  image.width = int(png.width);
  image.height = int(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

class RenderDemo : public testing::Test {
 protected:
  RenderDemo()
      : mFolder(fs::temp_directory_path() / ("trx-render-demo-" + std::to_string(::getpid()))) {
    fs::create_directories(mFolder);
  }
  ~RenderDemo() override {
    std::error_code ignored;
    fs::remove_all(mFolder, ignored);
  }
  AM_Platform::ChildResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), trx_test::testPath("RENDER_DEMO_PATH"));
    return AM_Platform::runChildProcess(arguments);
  }
  fs::path mFolder;
};

}  // namespace

TEST_F(RenderDemo, ScenesMatchTheirGoldenImages) {
  // The drawing primitives, the vector shapes, the image filters and a layered stack; and a frame
  // of the editor through the AGG back end: FreeType text, a PNG file decoded, scaled and turned,
  // shapes and translucent overlays.
  //
  // Every scene goes through float arithmetic (coverage, gradients, filters) that ends in a
  // truncation to a byte, and an optimised build may round a last bit differently there. So a
  // byte may differ from the golden image by at most kByteTolerance, and at most one byte in
  // kDifferingBytesPerByte may differ at all: a shape moved by a fraction of a pixel, a wrong
  // colour or a filter gone wrong changes far more.
  constexpr int kByteTolerance = 2;
  constexpr std::size_t kDifferingBytesPerByte = 1000;
  struct Golden {
    const char* scene;
    const char* image;
    bool agg;
  };
  const Golden goldens[] = {{"shapes", "shapes", false},
                            {"shape-gallery", "shape-gallery", false},
                            {"filters", "filters", false},
                            {"stack", "stack", false},
                            {"editor", "editor-agg", true}};
  for (const Golden& g : goldens) {
    const char* scene = g.image;
    SCOPED_TRACE(scene);
    const fs::path out = mFolder / (std::string(scene) + ".png");
    std::vector<std::string> arguments = {"--scene", g.scene, "--out", out.string()};
    if (g.agg) arguments.push_back("--agg");
    const auto result = run(arguments);
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exitStatus, 0);
    Image actual, golden;
    ASSERT_TRUE(readPng(out, actual));
    ASSERT_TRUE(
        readPng(fs::path(trx_test::testPath("GRAPHICS_GOLDEN_DIR")) / (std::string(scene) + ".png"),
                golden));
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); ++i) {
      const int d = std::abs(int(actual.rgba[i]) - int(golden.rgba[i]));
      if (d) ++differing;
      largest = std::max(largest, d);
    }
    const fs::path kept = fs::temp_directory_path() / ("trx-" + std::string(scene) + "-actual.png");
    const bool within =
        largest <= kByteTolerance && differing <= actual.rgba.size() / kDifferingBytesPerByte;
    if (!within) fs::copy_file(out, kept, fs::copy_options::overwrite_existing);  // for a look
    EXPECT_TRUE(within) << differing << " bytes differ, the largest by " << largest
                        << "; the image is in " << kept;
  }
}

TEST_F(RenderDemo, EveryListedSceneRenders) {
  const auto list = run({"--list"});
  ASSERT_EQ(list.exitStatus, 0);
  for (const char* scene : {"shapes", "gradients", "strokes", "rings", "text", "blend",
                            "shape-gallery", "filters", "stack", "editor"}) {
    SCOPED_TRACE(scene);
    EXPECT_NE(list.output.find(scene), std::string::npos);
    // Through the memory context, and through the AGG context.
    for (const char* backEnd : {"--scale", "--agg"}) {
      const fs::path out = mFolder / (std::string(scene) + "@2.png");
      std::vector<std::string> arguments = {"--scene", scene,   "--scale",
                                            "2",       "--out", out.string()};
      if (std::string(backEnd) == "--agg") arguments.push_back("--agg");
      ASSERT_EQ(run(arguments).exitStatus, 0) << backEnd;
      Image image;
      ASSERT_TRUE(readPng(out, image));
      EXPECT_EQ(image.width, 960);
      EXPECT_EQ(image.height, 640);
    }
  }
}

TEST_F(RenderDemo, WrongCommandLinesWriteNothing) {
  const fs::path out = mFolder / "nothing.png";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {"unknown scene", {"--scene", "nonsense", "--out", out.string()}, 2},
      {"no scene", {"--out", out.string()}, 2},
      {"scale out of range", {"--scene", "shapes", "--scale", "9", "--out", out.string()}, 2},
      {"scale not a number", {"--scene", "shapes", "--scale", "2x", "--out", out.string()}, 2},
      {"unknown argument", {"--scene", "shapes", "--colour"}, 2},
      {"folder missing", {"--scene", "shapes", "--out", (mFolder / "no/such/x.png").string()}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = run(c.arguments);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace render_demo_test_cpp
