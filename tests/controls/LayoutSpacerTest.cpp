// The layout spacer: where its separator line lies, what it draws without colours, and that
// clicks pass through it outside design mode.
#include <gtest/gtest.h>

#include "AM_LayoutSpacer.h"
#include "DisplayControlsTestSupport.h"
#include "GuiSetupCorpus.h"

namespace layout_spacer_test_cpp {
namespace {

using display_test::argb;

namespace {

// Each spacer is drawn alone into a blank image and probed on the line's first to last pixel and
// on one pixel either side, so a wrong position and a wrong thickness both fail.
TEST(LayoutSpacer, LineLiesByAlignAndOrientation) {
  struct Case {
    AM_Rect bounds;
    float size;
    std::int32_t align;
    bool horizontal;
    // Both ends are inclusive and follow from the line's centre less half its size: for kMax with
    // size 2 the centre is row 20 + 9 = 29, so rows 28 and 29 are covered.
    std::int32_t firstCovered, lastCovered;  // rows (horizontal) or columns (vertical)
  };
  // At kMin and kMax the centre lies half a line size in from the edge, which keeps the whole line
  // inside the bounds: in the last case 10 + 10 - 2 = 18, so columns 16 to 19.
  const Case cases[] = {
      {{10, 20, 100, 10}, 2, AM_Layout::kMax, true, 28, 29},     // y + 9
      {{10, 20, 100, 10}, 2, AM_Layout::kMin, true, 20, 21},     // y + 1
      {{10, 20, 100, 10}, 2, AM_Layout::kCenter, true, 24, 25},  // y + 5
      {{10, 20, 20, 20}, 2, AM_Layout::kCenter, false, 19, 20},  // square: vertical
      {{10, 20, 10, 100}, 4, AM_Layout::kMax, false, 16, 19},    // x + 8
  };
  display_test::Editor e;
  display_test::RecordingContext context(200, 200);
  const std::uint32_t line = argb(0x3366CCFF);
  for (const Case& c : cases) {
    auto* spacer = e.add<AM_Layout::Spacer>(c.bounds);
    spacer->setColour(e.colour(0x3366CCFF), 1);
    spacer->setLineSize(c.size);
    spacer->setLineAlign(c.align);
    // The spacers of earlier cases stay in the editor, but only the new one is drawn, and the
    // reset keeps their pixels out of its image.
    context.reset();
    spacer->draw(&context);
    const auto probe = [&](std::int32_t across) {
      // The probe runs across the line at the middle of its length: column 10 + 50 = 60 in the
      // first case, row 20 + 50 = 70 in the last.
      const std::int32_t along = c.horizontal ? std::int32_t(c.bounds.x + c.bounds.width / 2)
                                              : std::int32_t(c.bounds.y + c.bounds.height / 2);
      return c.horizontal ? context.pixel(along, across) : context.pixel(across, along);
    };
    for (std::int32_t k = c.firstCovered; k <= c.lastCovered; ++k)
      EXPECT_EQ(probe(k), line) << c.size << " " << c.align << " at " << k;
    EXPECT_EQ(probe(c.firstCovered - 1), 0u) << c.size << " " << c.align;
    EXPECT_EQ(probe(c.lastCovered + 1), 0u) << c.size << " " << c.align;
  }
}

TEST(LayoutSpacer, DrawsNoLineWithoutItsColourAndNoBackgroundByDefault) {
  display_test::Editor e;
  display_test::RecordingContext context(64, 64);
  auto* spacer = e.add<AM_Layout::Spacer>({0, 0, 40, 10});
  // Slot 1 holds the line's colour and slot 0 the background's, so with both null nothing may be
  // drawn.
  spacer->setColour(nullptr, 1);
  EXPECT_EQ(spacer->getColour(0), nullptr);
  context.reset();
  spacer->draw(&context);
  // Column 20 is crossed on all ten rows, so a horizontal line would be met wherever its alignment
  // put it.
  for (std::int32_t y = 0; y < 10; ++y) EXPECT_EQ(context.pixel(20, y), 0u);
  // A background alone fills the bounds.
  spacer->setColour(e.colour(0x00FF00FF), 0);
  spacer->draw(&context);
  EXPECT_EQ(context.pixel(0, 0), argb(0x00FF00FF));
  // The far edges are exclusive: with a width of 40 column 39 is the last one filled and column 40
  // stays blank.
  EXPECT_EQ(context.pixel(39, 9), argb(0x00FF00FF));
  EXPECT_EQ(context.pixel(40, 9), 0u);
}

TEST(LayoutSpacer, ClicksReachTheControlBehindOutsideDesignMode) {
  display_test::Editor e;
  AM_ViewControl* behind = e.viewMan->createControl("Knob", nullptr);
  // The knob goes in before the spacer, so the spacer lies in front and is the first to be hit.
  e.rootView()->addChild(behind, AM_ViewControl::kAllLayers, false);
  auto* spacer = e.add<AM_Layout::Spacer>({0, 0, 40, 40});
  const AM_Point centre{20, 20};
  ASSERT_EQ(e.rootView()->getControlInPoint(centre, false, nullptr), spacer);  // design mode
  // Clearing the flags takes both controls out of design mode; the same query must then skip the
  // spacer.
  spacer->setFlags(0);
  behind->setFlags(0);
  EXPECT_EQ(e.rootView()->getControlInPoint(centre, false, nullptr), behind);
  // The registered type makes the same control from a GUI description.
  e.parse(
      "CONTROL type='Layout-Spacer' name='Gap' bounds='0 0 100 10' parent='root'\n"
      "PROPERTY control='Gap' name='Line Align' id='0' value='max'\n"
      "PROPERTY control='Gap' name='Line Size' id='0' value='3.00'\n");
  auto* gap = dynamic_cast<AM_Layout::Spacer*>(e.find("Gap"));
  ASSERT_NE(gap, nullptr);
  // The property's value pointer is untyped, so each cast has to match how the spacer stores it:
  // the alignment as a 32-bit integer, the size as a float.
  EXPECT_EQ(*static_cast<std::int32_t*>(gap->propertyAt(1)->value), AM_Layout::kMax);
  EXPECT_EQ(*static_cast<float*>(gap->propertyAt(0)->value), 3.0f);
}

}  // namespace

// The hostile description lines of the fuzz corpus (texts of 2,000 bytes, unknown option names,
// huge and negative numbers) read, drawn, written and read again.
TEST(DisplayControls, HostileDescriptionLinesAreReadDrawnAndWrittenBack) {
  for (const char* file :
       {"text_field_header.txt", "value_display_state_button_spacer.txt", "info_display.txt"}) {
    // The optional owns the text that is only referenced below, so it has to live for the whole
    // round.
    const auto corpus = trx_test::guiSetupCorpusLines(file);
    ASSERT_TRUE(corpus) << file;
    const std::string& text = *corpus;
    std::string written;
    {
      // The first editor is gone before the second one reads, so only the written text passes
      // between them.
      display_test::Editor e;
      e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 50);
      e.provider.addParameter(e.module, "Sel", "Select", k_int, 0, 3, 1);
      e.provider.addParameter(e.module, "Lvl", "Level", k_meter, 0, 1, 0);
      e.viewInterface.attachViewMan(e.viewMan.get());
      e.parse(text, true);  // editable: written back
      e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
      e.viewMan->getRoot()->drawInRect(&e.screen, {0, 0, 1200, 600}, true, true, true);
      for (std::int32_t k = 0; k < 3; ++k) e.viewMan->onTimer();
      // With no control made from the text nothing is written, and the check for a CONTROL line
      // below fails.
      if (AM_ViewControl* first = e.rootView()->firstChildControl()) {
        first->writeSetupTree(&written);
        first->writeSetupLinksTree(&written);
      }
      EXPECT_NE(written.find("CONTROL type="), std::string::npos) << file;
    }
    // Nothing is checked after the second reading: it passes by getting through the written lines
    // without a crash.
    display_test::Editor again;
    again.parse(written, true);
  }
}

}  // namespace
}  // namespace layout_spacer_test_cpp
