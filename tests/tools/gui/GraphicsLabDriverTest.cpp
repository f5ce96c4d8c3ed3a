// The skin designer's graphic tools drawn by trommelux-gui as a program: a composite view with its
// linked sliders, four panes under the standard filter, the emboss, the drop shadow and the noise
// texture, and the shape lab with a shape. One gesture per tool (a click steps the composite view
// to the next graphic, a description sets new filter values, a strip drag raises a shape
// parameter) changes that tool's part of the picture and nothing else; the edited state is drawn
// in both themes at 100 % and 200 % against committed pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace graphics_lab_driver_test_cpp {
namespace {

namespace fs = std::filesystem;

// The shown shape chosen from the lab's menu (a press above its strip), the composite view's
// first graphic (a click) and a lighter grey behind it.
constexpr const char* kSetUp =
    "message 74\n"
    "tick\n"
    "menu 'select shape/LabBox'\n"
    "click 340 50\n"
    "click 65 50\n"
    "control BgSlider 0.3\n"
    "tick\n";

// New values for every filter, read as a description over the loaded one.
constexpr const char* kFilterEdit =
    "PROPERTY control='DimFilter' name='hue' id='0' value='-0.60'\n"
    "PROPERTY control='EmbFilter' name='highLight' id='0' value='8.00'\n"
    "PROPERTY control='ShdFilter' name='distance' id='0' value='14.00'\n"
    "PROPERTY control='NoiseFilter' name='zoomX' id='0' value='20.0'\n";

// The gestures: the composite view steps on, the filters take new values, the lab's second
// strip cell (the corner radius) is dragged 30 units up.
constexpr const char* kGestures =
    "click 65 50\n"
    "load filter-edit.txt\n"
    "down 400 92\n"
    "drag 400 80\n"
    "drag 400 62\n"
    "up 400 62\n"
    "tick\n";

void writeFilterEdit(const fs::path& folder) {
  std::ofstream(folder / "filter-edit.txt") << kFilterEdit;
}

class GraphicsLabDriver : public trx_gui_test::DriverFolderTest {
 protected:
  GraphicsLabDriver() : DriverFolderTest("graphics-lab") { writeFilterEdit(mFolder); }

  // The pixels in which a rectangle (window units at scale 1) of two pictures differs.
  long differingIn(const std::string& a, const std::string& b, int x, int y, int w, int h) {
    return trx_gui_test::differingInRect(mFolder, a, b, x, y, w, h);
  }
};

std::string lineOf(const std::string& tree, const std::string& name) {
  const std::size_t at = tree.find("'" + name + "'");
  if (at == std::string::npos) return {};
  return tree.substr(at, tree.find('\n', at) - at);
}

TEST_F(GraphicsLabDriver, EachGestureChangesItsOwnToolsPartOfThePicture) {
  const std::string script = std::string(kSetUp) + "png before.png\ntree before.tree\n" +
                             kGestures + "png after.png\ntree after.tree\n";
  const auto result =
      trx_gui_test::runThemedFixture(mFolder, "graphics-lab", "memory", "480x300", script, "Dark");
  ASSERT_EQ(result.exitCode, 0) << result.output;

  // The composite view's label names the graphic: the first, then the next one.
  const std::string before = trx_test::readFileText(mFolder / "before.tree");
  const std::string after = trx_test::readFileText(mFolder / "after.tree");
  EXPECT_NE(lineOf(before, "LookName").find("text='LabStar'"), std::string::npos) << before;
  EXPECT_NE(lineOf(after, "LookName").find("text='LabRing'"), std::string::npos) << after;
  EXPECT_NE(lineOf(after, "LabName").find("text='LabBox'"), std::string::npos) << after;

  struct Part {
    const char* name;
    int x, y, w, h;
  };
  const Part changed[] = {{"composite view", 10, 10, 110, 110},   {"shape lab", 210, 10, 260, 74},
                          {"standard filter", 10, 135, 110, 155}, {"emboss", 125, 135, 110, 155},
                          {"shadow", 240, 135, 110, 155},         {"noise", 355, 135, 110, 155}};
  for (const Part& p : changed)
    EXPECT_GT(differingIn("before.png", "after.png", p.x, p.y, p.w, p.h), 20) << p.name;
  // The sliders keep their places: both graphics are unadjusted, the grey was not touched.
  EXPECT_EQ(differingIn("before.png", "after.png", 124, 0, 82, 130), 0);
}

TEST_F(GraphicsLabDriver, TheEditedToolsDrawAsTheirGoldenPicturesInBothThemes) {
  const std::string script =
      std::string(kSetUp) + kGestures + trx_gui_test::picturesAtBothScales("graphics-lab");
  trx_gui_test::expectThemedGoldens(
      mFolder, "graphics-lab", "480x300", script, [](const std::string& log) {
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        EXPECT_EQ(log.find("without OffScreenContext"), std::string::npos) << log;
        EXPECT_EQ(log.find("Woops"), std::string::npos) << log;
      });
}

// The layered graphic editor edits the stack "LabLayers" (chosen from its menu) that its node
// view lists: rows 0 LabBox, 1 Glows, 2 LabTint, 3 LabStar.
constexpr const char* kLayerSetUp =
    "message 74\n"
    "tick\n"
    "menu 'LabLayers'\n"
    "click 160 150 context\n"
    "tick\n";

// The star's row selects it alone, a drag over the picture moves it, the block's eye hides the
// block and the first cell of the bottom strip (Opacity) is dragged 20 down.
constexpr const char* kLayerGestures =
    "click 400 174\n"
    "down 200 140\n"
    "drag 185 150\n"
    "drag 170 160\n"
    "up 170 160\n"
    "click 295 54\n"
    "down 12 270\n"
    "drag 12 280\n"
    "drag 12 290\n"
    "up 12 290\n"
    "tick\n";

class LayerLabDriver : public GraphicsLabDriver {};

TEST_F(LayerLabDriver, TheEditorAndItsNodeViewShowEachEdit) {
  const std::string script =
      std::string(kLayerSetUp) + "png before.png\n" + kLayerGestures + "png after.png\n";
  const auto result =
      trx_gui_test::runThemedFixture(mFolder, "layer-lab", "memory", "480x300", script, "Dark");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string log = trx_test::readFileText(mFolder / "log");
  EXPECT_NE(log.find("GraphicControl::draw took"), std::string::npos) << log;
  EXPECT_NE(log.find("TOUCH LabStar"), std::string::npos) << log;
  EXPECT_EQ(log.find("WOOOPS"), std::string::npos) << log;
  // The editor's picture (the star moved, the block hidden, the strip), and the node view's rows
  // (the star's selected, the block's eye).
  EXPECT_GT(differingIn("before.png", "after.png", 10, 50, 260, 200), 200);
  EXPECT_GT(differingIn("before.png", "after.png", 10, 250, 260, 40), 20);
  EXPECT_GT(differingIn("before.png", "after.png", 280, 34, 190, 40), 20);
  EXPECT_GT(differingIn("before.png", "after.png", 280, 154, 190, 40), 20);
  // The folder's row is as it was.
  EXPECT_EQ(differingIn("before.png", "after.png", 280, 74, 190, 40), 0);
}

TEST_F(LayerLabDriver, TheEditedLayersDrawAsTheirGoldenPicturesInBothThemes) {
  const std::string script =
      std::string(kLayerSetUp) + kLayerGestures + trx_gui_test::picturesAtBothScales("layer-lab");
  trx_gui_test::expectThemedGoldens(mFolder, "layer-lab", "480x300", script,
                                    [](const std::string& log) {
                                      EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
                                      EXPECT_EQ(log.find("WOOOPS"), std::string::npos) << log;
                                      EXPECT_EQ(log.find("Woops"), std::string::npos) << log;
                                    });
}

}  // namespace
}  // namespace graphics_lab_driver_test_cpp
