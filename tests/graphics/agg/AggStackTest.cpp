// A stack graphic whose folders are AGG contexts, as in the editor: painted by a control at
// the editor's scale, its picture lands on the control's rectangle at the control's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_Object.h"
#include "AM_View_StackGraphic.h"
#include "GraphicsTestSupport.h"

namespace agg_stack_test_cpp {
namespace {

namespace {

using trx_test::Pixel;
using trx_test::pixelAt;

// The editor's registry: offscreen contexts of the AGG back end.
class AggRegistry : public AM_GraphicsRegistry {
 public:
  using AM_GraphicsRegistry::AM_GraphicsRegistry;
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override {
    return new AM_AGG_Context(width, height);
  }
};

}  // namespace

TEST(AggStack, APaintedStackCoversItsRectangleAtEveryScale) {
  // One opaque red image filling a 40 x 30 stack, in a folder of the root, painted at (10, 20).
  AM_ObjectHost host{64};
  AggRegistry registry{&host};
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 40 * 30; ++i) red.insert(red.end(), {0, 0, 255, 255});
  registry.addGraphic(new AM_MemoryPngGraphic(&registry, 0, "red.png", 40, 30, red.data()));
  const std::string text =
      "GRAPHIC name='S' type='stack'\n"
      "GR_PROPERTY graphic='S' name='Folder' id='1' value='R'\n"
      "GR_PROPERTY graphic='S' name='Folder' id='2' value='F'\n"
      "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n"
      "GR_PROPERTY graphic='S' name='Image' id='3' value='red'\n"
      "GR_PROPERTY graphic='S' name='Parent' id='3' value='F'\n"
      "GR_PROPERTY graphic='S' name='Bounds' id='3' value='0 0 40 30'\n";
  readGraphicSetupText(registry, text.data(), std::int32_t(text.size()), false, 0);
  auto* stack = dynamic_cast<AM_View_StackGraphic*>(registry.findGraphic("S"));
  ASSERT_NE(stack, nullptr);
  const Pixel empty{0, 0, 0, 0};
  for (float scale : {1.0f, 2.0f, 1.5f, 0.75f}) {
    SCOPED_TRACE(scale);
    AM_AGG_Context target(200, 200);
    target.setScale(scale);
    target.setClip({0, 0, 200 / scale, 200 / scale});
    stack->paint(&target, {10, 20, 40, 30}, 0.0f);
    // Units of the editor in the target's pixels.
    auto at = [&](float x, float y) { return pixelAt(target, int(x * scale), int(y * scale)); };
    // The image is resampled at scales other than 1: a few bytes lower.
    auto nearRed = [&](Pixel p) { return p.b == 0 && p.g == 0 && p.r >= 245 && p.a >= 245; };
    EXPECT_TRUE(nearRed(at(12, 22)));
    EXPECT_TRUE(nearRed(at(48, 48)));
    EXPECT_EQ(at(8, 22), empty);
    EXPECT_EQ(at(52, 40), empty);  // a picture drawn too large reaches here
    EXPECT_EQ(at(30, 53), empty);
  }
}

}  // namespace
}  // namespace agg_stack_test_cpp
