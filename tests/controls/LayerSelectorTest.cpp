// The layer selector: segments named after a pane's layers (or a parameter's value texts), the
// page a click, a wheel step or a value selects on every attached pane, the default page kept in
// the preferences, its menus and description lines.
#include <gtest/gtest.h>

#include "AM_ViewMessages.h"
#include "AM_View_LayerSelector.h"
#include "LogCapture.h"
#include "SliderFamilyTestSupport.h"

namespace layer_selector_test_cpp {
namespace {

using slider_test::Bench;
using slider_test::TextContext;

namespace {

// A pane "Pages" with the layers Osc, Filter, Env, FX and a 200 x 16 selector at (0, 200) that
// follows it; "Page" is an integer parameter 0..3 (-1..3 in default-view mode).
struct Tabs {
  Bench bench;
  std::int32_t page = 0;
  AM_View_Pane* pages = nullptr;
  AM_View_LayerSelector* selector = nullptr;

  explicit Tabs(bool bound = true, float minimum = 0.0f, float value = 0.0f) {
    page = bench.add("Page", k_int, minimum, 3, value);
    bench.provider.addParameter(bench.module, "Wide", "Wide", k_int, 0, 1e6f, 0);
    bench.start();
    pages = bench.pane("Pages", {0, 0, 200, 150}, {"Osc", "Filter", "Env", "FX"});
    selector = bench.place<AM_View_LayerSelector>("LayerSelector", "Tabs", {0, 200, 200, 16});
    selector->setColour(bench.colour("white"), 2);
    selector->attachPane(pages, -1);
    if (bound) bench.bind(selector, 0, page);
  }
  // The click at a fraction of the inner width (x from 1 to 199).
  void clickAt(float fraction, std::uint32_t modifiers = 0) {
    bench.click(1.0f + 198.0f * fraction, 208.0f, modifiers);
  }
  std::string drawnTexts() {
    TextContext context;
    selector->draw(&context);
    return context.joined();
  }
  float sentLast() {
    const auto& sent = bench.viewInterface.sent;
    return sent.empty() ? -99.0f : sent.back().second;
  }
};

}  // namespace

TEST(LayerSelector, AClickShowsTheSegmentsPageOnThePaneAndSendsIt) {
  Tabs t;
  EXPECT_EQ(t.drawnTexts(), "Osc,Filter,Env,FX");
  t.clickAt(0.6f);  // the third quarter
  EXPECT_EQ(t.pages->getCurrentLayer(), 2);
  EXPECT_STREQ(t.pages->getLayerName(t.pages->getCurrentLayer()), "Env");
  EXPECT_EQ(t.sentLast(), 2.0f);
  // The engine's value turns the pane too; values beyond its pages leave it alone.
  t.bench.engineSets(t.page, 1);
  EXPECT_EQ(t.pages->getCurrentLayer(), 1);
  t.bench.engineSets(t.page, 7);
  EXPECT_EQ(t.pages->getCurrentLayer(), 1);
}

TEST(LayerSelector, SkipSelectedLeavesTheCurrentPageOut) {
  Tabs t;
  t.selector->setProperty("skipselected", 1, "yes");
  t.bench.engineSets(t.page, 1);  // "Filter"
  EXPECT_EQ(t.drawnTexts(), "Osc,Env,FX");
  t.clickAt(0.5f);  // the middle of three segments
  EXPECT_STREQ(t.pages->getLayerName(t.pages->getCurrentLayer()), "Env");
  t.clickAt(0.1f);
  EXPECT_STREQ(t.pages->getLayerName(t.pages->getCurrentLayer()), "Osc");
}

TEST(LayerSelector, TheDefaultPageIsStoredAndRestoredInDefaultViewMode) {
  Tabs t(true, -1.0f, -1.0f);
  ASSERT_TRUE(t.selector->isDefaultViewMode());
  EXPECT_EQ(t.drawnTexts(), "Osc,Filter,Env,FX");
  t.clickAt(0.9f);  // "FX", sent as 3 (the segments start at 0)
  EXPECT_EQ(t.sentLast(), 3.0f);
  // "Set as Default View" from the context menu stores the current page.
  t.bench.viewMan->menuChoices.push_back(1);
  t.clickAt(0.1f, 2);
  ASSERT_FALSE(t.bench.viewMan->shownMenus.empty());
  EXPECT_EQ(t.bench.viewMan->shownMenus.back().at(1).text, "Set as Default View");
  ASSERT_NE(t.selector->storedDefaultPage(), nullptr);
  EXPECT_STREQ(t.selector->storedDefaultPage(), "FX");
  EXPECT_EQ(t.pages->getCurrentLayer(), 3);  // the context click selected nothing
  // Another page, then -1 from the engine: the stored page comes back.
  t.clickAt(0.3f);
  EXPECT_EQ(t.pages->getCurrentLayer(), 1);
  t.bench.engineSets(t.page, -1);
  EXPECT_EQ(t.pages->getCurrentLayer(), 3);
  // The editor's first opening applies it as well.
  t.clickAt(0.1f);
  std::int32_t openCount = 0;
  t.selector->receive(nullptr, AM_ViewMessage::kViewInitialized, 0, &openCount);
  EXPECT_EQ(t.pages->getCurrentLayer(), 3);
}

TEST(LayerSelector, TheWheelWrapsThroughThePagesWhenScrolling) {
  Tabs t;
  EXPECT_FALSE(t.selector->mouseWheel(1.0f, 0));  // not scrolling: the parent's (none)
  t.selector->setProperty("scrolling", 1, "yes");
  t.bench.engineSets(t.page, 3);
  EXPECT_TRUE(t.selector->mouseWheel(1.0f, 0));
  EXPECT_EQ(t.pages->getCurrentLayer(), 0);
  EXPECT_EQ(t.sentLast(), 0.0f);
  t.selector->mouseWheel(-1.0f, 0);
  EXPECT_EQ(t.pages->getCurrentLayer(), 3);
}

TEST(LayerSelector, WithoutAPaneTheValueTextsAreTheSegments) {
  Bench bench;
  const std::int32_t choice = bench.add("Choice", k_int, 1, 4, 2);
  const std::int32_t wide = bench.add("Wide", k_int, 0, 1e6f, 0);
  bench.start();
  auto* selector = bench.place<AM_View_LayerSelector>("LayerSelector", "Sel", {0, 0, 202, 16});
  selector->setColour(bench.colour("white"), 2);
  selector->setColour(bench.colour("black"), 0);
  selector->setColour(bench.colour("blue"), 1);
  selector->setColour(bench.colour("red"), 3);
  bench.bind(selector, 0, choice);
  TextContext context;
  selector->draw(&context);
  EXPECT_EQ(context.joined(), "1,2,3,4");
  // The value 2 highlights the second of four segments (x 51.5 .. 101.25).
  bench.draw();
  EXPECT_EQ(bench.pixel(75, 8), bench.colourPixel("red"));
  EXPECT_NE(bench.pixel(25, 8), bench.colourPixel("red"));
  // A click in the last quarter sends 4; the right edge stays at the maximum.
  bench.click(180, 8);
  EXPECT_EQ(bench.provider.value(choice), 4.0f);
  bench.click(201.5f, 8);
  EXPECT_EQ(bench.provider.value(choice), 4.0f);
  // A range wider than the value-text table draws only named values, and a value beyond them
  // indexes nothing.
  bench.bind(selector, 0, wide);
  bench.engineSets(wide, 999999);
  TextContext wideContext;
  selector->draw(&wideContext);
  EXPECT_FALSE(wideContext.texts.empty());
  EXPECT_EQ(wideContext.joined().find("999999"), std::string::npos);
}

TEST(LayerSelector, ClientPanesAndFlagsAreWrittenAndReadBack) {
  Tabs t;
  auto* second = t.bench.pane("Second", {0, 150, 200, 40}, {"a", "b", "c"});
  t.selector->attachPane(second, -1);
  t.selector->setProperty("vertical", 1, "yes");
  t.selector->setProperty("throughMidiLearn", 0, "yes");
  std::string lines;
  t.selector->outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='Tabs' name='clientpane' id='0' value='Pages'"
                       "\nPROPERTY control='Tabs' name='clientpane' id='1' value='Second'"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("\nPROPERTY control='Tabs' name='vertical' id='1' value='yes'"),
            std::string::npos);
  EXPECT_NE(lines.find("\nPROPERTY control='Tabs' name='throughMidiLearn' id='0' value='yes'"),
            std::string::npos);
  EXPECT_EQ(lines.find("skipselected"), std::string::npos);
  EXPECT_TRUE(t.selector->isThroughMidiLearn());
  // Attaching an attached pane detaches it; a missing pane is logged.
  t.selector->attachPane(second, -1);
  EXPECT_EQ(t.selector->pane(1), nullptr);
  trx_test::LogCapture log;
  t.selector->setProperty("clientpane", 1, "Nowhere");
  EXPECT_NE(log.text().find("WOOOPS... Tabs wants clientpane Nowhere, but it doesn't exist..."),
            std::string::npos);
  t.selector->setProperty("clientpane", 1, "Second");
  EXPECT_EQ(t.selector->pane(1), second);
  // A second pane follows the pages the first one shows.
  t.clickAt(0.6f);
  EXPECT_EQ(second->getCurrentLayer(), 2);
}

}  // namespace
}  // namespace layer_selector_test_cpp
