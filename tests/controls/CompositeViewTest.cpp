// The composite graphic view: where a graphic is fitted and what it paints, stepping through the
// graphics by listener ports, clicks and keys, the linked sliders' ranges and values, and the
// adjustment clipboard with nested graphics (copy takes effective values, paste stores what makes
// the effective values equal them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CompositeView.h"
#include "AM_Context.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_PngGraphic.h"
#include "AM_View_Slider.h"
#include "EditMenusTestSupport.h"

namespace composite_view_test_cpp {
namespace {

constexpr std::uint32_t kContext = 2;
constexpr AM_Rect kViewBounds{10, 20, 128, 128};

// A solid image of premultiplied bytes blue, green, red, alpha.
std::vector<std::uint8_t> solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = b;
    pixels[i + 1] = g;
    pixels[i + 2] = r;
    pixels[i + 3] = 255;
  }
  return pixels;
}

struct Lab {
  design_test::Bench b;
  input_test::RecordingViewMan& v = *b.desk.viewMan;
  AM_CompositeView* view = nullptr;

  Lab() {
    AM_CompositeView::clearCopiedAdjustments();
    view = b.place<AM_CompositeView>("CompositeView", "Look", kViewBounds);
  }
  ~Lab() { AM_CompositeView::clearCopiedAdjustments(); }
  AM_MemoryPngGraphic* graphic(const char* file, int w, int h, AM_Graphic* parent = nullptr) {
    const std::vector<std::uint8_t> pixels = solid(w, h, 0, 0, 200);
    auto* g = new AM_MemoryPngGraphic(&v, 0, file, w, h, pixels.data());
    if (parent)
      parent->add(g);
    else
      v.addGraphic(g);
    return g;
  }
  void menu(const std::string& item) {
    b.choose(item, [&] { b.click(view, kContext); });
  }
  const AM_ViewMenuItem* shownItem(const std::string& text) {
    const std::int32_t i = v.itemIndex(text);
    return i > 0 ? &b.lastMenu()[std::size_t(i)] : nullptr;
  }
  void listen(std::int32_t port, float value) { view->listenerValueChanged(port, &value); }
};

std::uint32_t pixelAt(AM_Context& context, int x, int y) {
  std::uint32_t p;
  std::memcpy(&p, context.buffer() + (std::size_t(y) * context.stride() + std::size_t(x)) * 4, 4);
  return p;
}

TEST(CompositeView, FitsTheGraphicIntoTheBoundsKeepingItsRatio) {
  Lab lab;
  struct Case {
    float gw, gh;
    AM_Rect expected;
  };
  const Case cases[] = {
      // Wider than the view: the width fits, the height follows (42.67 rounds to 43).
      {300, 100, {10, 20 + 43, 128, 43}},
      // Taller: the height fits.
      {100, 300, {10 + 43, 20, 43, 128}},
      // Both larger, the height still too tall after the width fits.
      {256, 512, {10 + 32, 20, 64, 128}},
      // Smaller: centred at its own size.
      {20, 10, {10 + 54, 20 + 59, 20, 10}},
  };
  for (const Case& c : cases) {
    const AM_Rect r = lab.view->fittedRect(c.gw, c.gh);
    EXPECT_EQ(r.x, c.expected.x) << c.gw << "x" << c.gh;
    EXPECT_EQ(r.y, c.expected.y) << c.gw << "x" << c.gh;
    EXPECT_EQ(r.width, c.expected.width) << c.gw << "x" << c.gh;
    EXPECT_EQ(r.height, c.expected.height) << c.gw << "x" << c.gh;
  }
}

TEST(CompositeView, PaintsTheGreyAndTheFittedGraphic) {
  Lab lab;
  AM_Graphic* wide = lab.graphic("wide.png", 300, 100);
  lab.view->setCurrentGraphic(wide);
  lab.listen(AM_CompositeView::kBackground, 0.5f);
  AM_Context& screen = lab.b.desk.screen;
  lab.v.redrawAll();
  // Grey above and below the 128 x 43 band at y + 43, the red image inside it.
  const std::uint32_t grey = pixelAt(screen, 70, 30);
  EXPECT_NEAR(int(grey & 0xFF), 128, 1);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(pixelAt(screen, 70, 20 + 42), grey);
  EXPECT_EQ(pixelAt(screen, 70, 20 + 43 + 43), grey);
  const std::uint32_t inside = pixelAt(screen, 70, 20 + 64);
  // Resampled 300 -> 128 (and through the editor's graphics gamma): red within a few steps.
  EXPECT_NEAR(int((inside >> 16) & 0xFF), 200, 4);
  EXPECT_LE(inside & 0xFF, 4u);
}

TEST(CompositeView, StepsThroughTheGraphicsByPortsClicksAndKeys) {
  Lab lab;
  AM_Graphic* a = lab.graphic("stepA.png", 8, 8);
  AM_Graphic* c = lab.graphic("stepC.png", 8, 8);
  AM_Graphic* last = nullptr;
  for (AM_Graphic* g = lab.v.getGraphics(); g; g = g->nextGraphic()) last = g;
  ASSERT_EQ(last, c);

  // A 0 on "Next Graphic" does nothing; the first step picks the list's first graphic.
  lab.listen(AM_CompositeView::kNextGraphic, 0.0f);
  EXPECT_EQ(lab.view->currentGraphic(), nullptr);
  lab.listen(AM_CompositeView::kNextGraphic, 1.0f);
  EXPECT_EQ(lab.view->currentGraphic(), lab.v.getGraphics());

  lab.view->setCurrentGraphic(a);
  lab.b.click(lab.view);  // a plain click steps forward
  EXPECT_EQ(lab.view->currentGraphic(), c);
  lab.listen(AM_CompositeView::kNextGraphic, 1.0f);  // past the end: the first again
  EXPECT_EQ(lab.view->currentGraphic(), lab.v.getGraphics());
  lab.listen(AM_CompositeView::kPrevGraphic, 1.0f);  // before the first: the last
  EXPECT_EQ(lab.view->currentGraphic(), c);
  EXPECT_TRUE(lab.view->handleKey(28, 0));
  EXPECT_EQ(lab.view->currentGraphic(), a);
  EXPECT_TRUE(lab.view->handleKey(29, 0));
  EXPECT_EQ(lab.view->currentGraphic(), c);
  EXPECT_FALSE(lab.view->handleKey('x', 0));

  // The name goes into a first child that is a label.
  auto* label = dynamic_cast<AM_View_ITextControl*>(lab.view->firstChildControl());
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->getControlText(), "stepC");

  // The menu lists the graphics; choosing one shows it.
  lab.menu("stepA");
  EXPECT_EQ(lab.view->currentGraphic(), a);
}

TEST(CompositeView, LinkedSlidersTakeTheRangesAndDriveTheAdjustments) {
  Lab lab;
  AM_Graphic* parent = lab.graphic("parent.png", 8, 8);
  AM_Graphic* child = lab.graphic("child.png", 8, 8, parent);
  parent->setAdjustment(AM_Graphic::kExposure, 2.0f);
  auto* exposure = lab.b.place<AM_View_Slider>("Slider", "ExpSlider", {200, 20, 20, 100});
  auto* hue = lab.b.place<AM_View_Slider>("Slider", "HueSlider", {230, 20, 20, 100});
  lab.view->listenToPort(AM_CompositeView::kFirstAdjustment + AM_Graphic::kExposure,
                         exposure->getPort(0));
  lab.view->listenToPort(AM_CompositeView::kFirstAdjustment + AM_Graphic::kHue, hue->getPort(0));

  // Without a graphic the sliders show the defaults.
  lab.view->setCurrentGraphic(nullptr);
  EXPECT_EQ(exposure->value(), 0.0f);
  // Showing the nested graphic gives the exposure slider the effective 2 and leaves the
  // graphic's own value alone.
  lab.view->setCurrentGraphic(child);
  EXPECT_EQ(exposure->value(), 2.0f);
  EXPECT_EQ(child->adjustment(AM_Graphic::kExposure), 0.0f);

  // A user's move of the hue slider sets the graphic's own hue; the range was set (0..360).
  float h = 500.0f;
  hue->setValue(0, &h);
  EXPECT_EQ(child->adjustment(AM_Graphic::kHue), 360.0f);
  EXPECT_EQ(parent->adjustment(AM_Graphic::kHue), 0.0f);

  // The exposure slider was given -12..12.
  float low = -100.0f;
  exposure->setValue(0, &low);
  EXPECT_EQ(child->adjustment(AM_Graphic::kExposure), -12.0f);

  // Without a graphic an adjustment port changes nothing (and nothing crashes).
  lab.view->setCurrentGraphic(nullptr);
  lab.listen(AM_CompositeView::kFirstAdjustment, 5.0f);
  EXPECT_EQ(child->adjustment(AM_Graphic::kExposure), -12.0f);
}

TEST(CompositeView, CopyTakesEffectiveValuesAndPasteReproducesThem) {
  Lab lab;
  AM_Graphic* outer = lab.graphic("outer.png", 8, 8);
  AM_Graphic* inner = lab.graphic("inner.png", 8, 8, outer);
  AM_Graphic* other = lab.graphic("other.png", 8, 8);
  AM_Graphic* nested = lab.graphic("nested.png", 8, 8, other);
  outer->setAdjustment(AM_Graphic::kExposure, 2.0f);
  inner->setAdjustment(AM_Graphic::kExposure, 1.0f);
  other->setAdjustment(AM_Graphic::kExposure, 2.0f);
  other->setAdjustment(AM_Graphic::kOffset, 5.0f);

  // Before any copy "Paste" is offered disabled and does nothing.
  lab.view->setCurrentGraphic(nested);
  lab.menu("Paste Adjustments");
  EXPECT_TRUE(lab.shownItem("Paste Adjustments")->flags & AM_ViewMenuItem::kDisabled);
  EXPECT_EQ(nested->adjustment(AM_Graphic::kExposure), 0.0f);
  EXPECT_FALSE(AM_CompositeView::hasCopiedAdjustments());

  lab.view->setCurrentGraphic(inner);
  lab.menu("Copy Adjustments");
  EXPECT_EQ(AM_CompositeView::copiedAdjustment(AM_Graphic::kExposure), 3.0f);
  EXPECT_EQ(AM_CompositeView::copiedAdjustment(AM_Graphic::kOffset), 0.0f);

  lab.view->setCurrentGraphic(nested);
  lab.menu("Paste Adjustments");
  for (std::int32_t k = 0; k < AM_Graphic::kAdjustmentCount; ++k)
    EXPECT_EQ(AM_PngGraphic::sumAdjustment(nested, k), AM_CompositeView::copiedAdjustment(k))
        << "adjustment " << k;
  EXPECT_EQ(nested->adjustment(AM_Graphic::kExposure), 1.0f);
  EXPECT_EQ(nested->adjustment(AM_Graphic::kOffset), -5.0f);

  // "Reset" clears the graphic's own values, also without a copy.
  AM_CompositeView::clearCopiedAdjustments();
  lab.menu("Reset Adjustments");
  for (std::int32_t k = 0; k < AM_Graphic::kAdjustmentCount; ++k)
    EXPECT_EQ(nested->adjustment(k), 0.0f) << "adjustment " << k;
}

TEST(CompositeView, TheCopiedGraphicComesBackAndAGoneGraphicIsForgotten) {
  Lab lab;
  AM_Graphic* a = lab.graphic("keepA.png", 8, 8);
  AM_Graphic* bGraphic = lab.graphic("keepB.png", 8, 8);
  lab.view->setCurrentGraphic(a);
  lab.menu("Copy Graphic");
  lab.view->setCurrentGraphic(bGraphic);
  lab.menu("Edit Copied");
  EXPECT_EQ(lab.view->currentGraphic(), a);

  // A graphic the view manager does not list (a skin switch frees the old list) is never used.
  const std::vector<std::uint8_t> pixels = solid(8, 8, 0, 0, 0);
  AM_MemoryPngGraphic unlisted(&lab.v, 0, "unlisted.png", 8, 8, pixels.data());
  lab.view->setCurrentGraphic(&unlisted);
  EXPECT_EQ(lab.view->currentGraphic(), nullptr);
  lab.v.redrawAll();
  lab.b.click(lab.view);
  EXPECT_EQ(lab.view->currentGraphic(), lab.v.getGraphics());
}

}  // namespace
}  // namespace composite_view_test_cpp
