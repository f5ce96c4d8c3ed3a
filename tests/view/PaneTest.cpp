// Panes, collapsible panes, surfaces and the root view.
#include <gtest/gtest.h>

#include "AM_Colour.h"
#include "AM_Graphic.h"
#include "AM_ViewMessages.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace pane_test_cpp {
namespace {

using view_test::Editor;

namespace {

// Hears the broadcasts of the view host.
struct Ear : AM_Object {
  // Entries pile up in arrival order and are not cleared, so a test searches the vector for the
  // pair it wants instead of comparing the whole.
  std::vector<std::pair<std::int32_t, std::int32_t>> heard;  // code, argument
  // The mask alone does not connect the ear. A test calls setHost to start hearing and
  // setHost(nullptr) when it is done.
  Ear() { setMessageMask(AM_ViewMessage::kGroupControls); }
  // Records first and then forwards to the base class, so the ordinary handling of the message
  // still runs.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    heard.emplace_back(code, argument);
    AM_Object::receive(sender, code, argument, data);
  }
};

// Walks the sibling chain of direct children and keeps the chain's order, so expected lists must
// name the controls in the order they were parsed. Grandchildren are not looked at, and parent
// must not be null.
std::vector<std::string> visibleNames(AM_ViewControl* parent) {
  std::vector<std::string> names;
  for (AM_ViewControl* c = parent->firstChildControl(); c; c = c->nextControl())
    if (c->isVisible(true)) names.push_back(c->getName());
  return names;
}

}  // namespace

// A child's layerMask holds one bit per layer, with bit n standing for layer n. Masks 1, 2 and 4
// put a knob on layer 0, 1 or 2, and mask 6 (2 + 4) puts on12 on both layer 1 and layer 2.
TEST(Pane, LayersShowTheChildrenOfTheirBit) {
  Editor e;
  // The range runs to 7 although the pane has three layers, so the parameter can legally hold a
  // value that no layer matches.
  const std::int32_t page = e.provider.addParameter(e.module, "Page", "Page", k_int, 0, 7, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse(
      "CONTROL type='Pane' name='P' bounds='0 0 300 200' parent='root'\n"
      "PROPERTY control='P' name='layer' id='0' value='One'\n"
      "PROPERTY control='P' name='layer' id='1' value='Two'\n"
      "PROPERTY control='P' name='layer' id='2' value='Three'\n"
      "PARAMETER control='P' port='LayerMem' module='Mod' parameter='Page'\n"
      "CONTROL type='Knob' name='on0' parent='P' layerMask='1'\n"
      "CONTROL type='Knob' name='on1' parent='P' layerMask='2'\n"
      "CONTROL type='Knob' name='on2' parent='P' layerMask='4'\n"
      "CONTROL type='Knob' name='on12' parent='P' layerMask='6'\n");
  // The tree is shown before visibility is read, so that what remains hidden is hidden by its
  // layer mask and not by a hidden ancestor.
  e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  auto* pane = dynamic_cast<AM_View_Pane*>(e.find("P"));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->getLayerCount(), 3);
  EXPECT_EQ(visibleNames(pane), (std::vector<std::string>{"on0"}));

  Ear ear;
  // The ear joins after the set-up, so what it hears comes from the layer changes below.
  ear.setHost(e.viewMan->objectHost());
  // Layer 2 tests bit value 4, which is set in on2 (4) and on12 (6) but not in on0 (1) or on1 (2).
  pane->selectLayer(2);
  EXPECT_EQ(visibleNames(pane), (std::vector<std::string>{"on2", "on12"}));
  EXPECT_EQ(pane->getCurrentLayer(), 2);
  EXPECT_NE(std::find(ear.heard.begin(), ear.heard.end(),
                      std::make_pair(AM_ViewMessage::kLayerSelected, 2)),
            ear.heard.end());
  // The bound parameter took the layer.
  ASSERT_FALSE(e.viewInterface.sent.empty());
  // The parameter is an integer one, yet the value travels as a float, so the pair is compared
  // with 2.0f.
  EXPECT_EQ(e.viewInterface.sent.back(), std::make_pair(page, 2.0f));
  // A layer beyond the count shows layer 0.
  float seven = 7;
  // Enters by the path a parameter value takes into port 0, not by selectLayer. 7 lies inside the
  // parameter's range but past the last layer index, 2.
  pane->setParameterValue(0, &seven);
  EXPECT_EQ(pane->getCurrentLayer(), 0);
  EXPECT_EQ(visibleNames(pane), (std::vector<std::string>{"on0"}));
  ear.setHost(nullptr);

  // Binding shows the parameter's value at once.
  e.provider.value(page) = 1.0f;
  // The value was written straight into the provider, which tells no control about it, so the new
  // layer can only have come from the connecting. Layer 1 tests bit value 2, set in on1 (2) and
  // on12 (6).
  pane->connectParameterPort(0, e.provider.getParameterInfo(page, false));
  EXPECT_EQ(visibleNames(pane), (std::vector<std::string>{"on1", "on12"}));
}

// A layer named "-" is the collapsed state. C is 100 high inside an Outer of 300, so collapsing
// leaves 200 and opening restores 300.
TEST(Pane, CollapsiblePanesShrinkAndRegrowTheirParentOnce) {
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='Outer' bounds='0 0 300 300' parent='root'\n"
      "CONTROL type='CollPane' name='C' bounds='0 200 300 100' parent='Outer'\n"
      "PROPERTY control='C' name='layer' id='0' value='Open'\n"
      "PROPERTY control='C' name='layer' id='1' value='-'\n");
  auto* outer = e.find("Outer");
  auto* coll = dynamic_cast<AM_View_Pane*>(e.find("C"));
  ASSERT_NE(coll, nullptr);
  // The cast above would also succeed for a plain pane, so the type name is what proves that the
  // collapsible kind was built.
  EXPECT_STREQ(coll->getTypeName(), "CollPane");
  EXPECT_TRUE(coll->isInTimerChain());
  coll->selectLayer(1);
  EXPECT_EQ(outer->bounds().height, 200.0f);
  EXPECT_TRUE(coll->isCollapsed());
  // Selecting the layer that is already shown must not take the height off a second time, which
  // would leave Outer at 100.
  coll->selectLayer(1);
  EXPECT_EQ(outer->bounds().height, 200.0f);
  coll->selectLayer(0);
  EXPECT_EQ(outer->bounds().height, 300.0f);
  EXPECT_FALSE(coll->isCollapsed());
  // The same holds for opening: a repeated call that added the height again would give 400.
  coll->selectLayer(0);
  EXPECT_EQ(outer->bounds().height, 300.0f);
  // Renaming the shown layer to "-" collapses at once.
  coll->setLayerName(0, "-");
  EXPECT_EQ(outer->bounds().height, 200.0f);
}

// A control parsed without a layerMask does not end up on all layers of a pane. It gets the bit of
// the layer shown at that moment, here 1 << 1 = 2.
TEST(Pane, ChildrenOnAllLayersLandOnTheCurrentLayer) {
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='P' bounds='0 0 300 200' parent='root'\n"
      "PROPERTY control='P' name='layer' id='1' value='B'\n");
  auto* pane = dynamic_cast<AM_View_Pane*>(e.find("P"));
  pane->selectLayer(1);
  e.parse("CONTROL type='Knob' name='K' parent='P'");
  AM_ViewControl* knob = e.find("K");
  EXPECT_EQ(knob->getLayerMask(), 2u);
  EXPECT_TRUE(knob->isVisible(true));
  // With the pane itself hidden, a child added afterwards must start hidden too, although it joins
  // the current layer.
  pane->setVisible(false, AM_ViewControl::kAllLayers, false);
  e.parse("CONTROL type='Knob' name='K2' parent='P'");
  EXPECT_FALSE(e.find("K2")->isVisible(true));
}

// Hiding takes effect with the kViewInitialized broadcast. From then on, showing an ancestor
// passes the popup by, and showing the popup itself ends the hiding.
TEST(Pane, HideOnInitPanesStayHiddenUntilShownDirectly) {
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='Outer' bounds='0 0 300 300' parent='root'\n"
      "CONTROL type='Pane' name='Popup' bounds='10 10 100 100' parent='Outer'\n"
      "PROPERTY control='Popup' name='hideOnInit' id='0' value='YES'\n"
      "CONTROL type='Knob' name='Inside' parent='Popup'\n");
  AM_ViewControl* popup = e.find("Popup");
  AM_ViewControl* outer = e.find("Outer");
  // The test broadcasts the message itself, because the hidden state is tied to it and the checks
  // below depend on it.
  e.viewMan->objectHost()->broadcast(nullptr, 0, AM_ViewMessage::kViewInitialized, 0, nullptr);
  EXPECT_FALSE(popup->isVisible(true));
  // Showing Outer normally carries down to its children. Popup has to stay out of that, and Inside
  // with it, so the walk must not step over Popup and show its contents.
  outer->setVisible(true, AM_ViewControl::kAllLayers, false);
  EXPECT_FALSE(popup->isVisible(true));
  EXPECT_FALSE(e.find("Inside")->isVisible(true));
  // This is the same call with the same arguments as for Outer, so the one difference is that it
  // is aimed at the popup.
  popup->setVisible(true, AM_ViewControl::kAllLayers, false);
  EXPECT_TRUE(popup->isVisible(true));
  EXPECT_TRUE(e.find("Inside")->isVisible(true));
}

// Panes find an announced page by comparing its name with their layer names. P has a highlight
// colour at colours id 2 and Q has none, which separates highlighting from mere switching. The
// value 32 means that no page is highlighted.
TEST(Pane, AnnouncedPagesHighlightOrSwitch) {
  Editor e;
  e.parse(
      "COLOUR name='hl' rgba='ffff00ff'\n"
      "CONTROL type='Pane' name='P' bounds='0 0 300 200' parent='root'\n"
      "PROPERTY control='P' name='colours' id='2' value='hl'\n"
      "PROPERTY control='P' name='layer' id='0' value='#page1'\n"
      "PROPERTY control='P' name='layer' id='1' value='#page2'\n"
      "PROPERTY control='P' name='layer' id='2' value='#page3'\n"
      "CONTROL type='Pane' name='Q' bounds='0 0 300 200' parent='root'\n"
      "PROPERTY control='Q' name='layer' id='0' value='x'\n"
      "PROPERTY control='Q' name='layer' id='1' value='#page3'\n");
  auto* pane = dynamic_cast<AM_View_Pane*>(e.find("P"));
  auto* plain = dynamic_cast<AM_View_Pane*>(e.find("Q"));
  // The names are arrays because receive takes a non-const void*, to which a string literal does
  // not convert.
  char page1[] = "#page1";
  char page3[] = "#page3";
  // "#page1" is layer 0, which is already shown, so the highlight is the visible effect here. The
  // argument 1 turns the announcement on.
  pane->receive(nullptr, AM_ViewMessage::kPageSelection, 1, page1);
  EXPECT_EQ(pane->highlightPage(), 1u);
  EXPECT_EQ(pane->getCurrentLayer(), 0);
  pane->receive(nullptr, AM_ViewMessage::kPageSelection, 1, page3);
  EXPECT_EQ(pane->highlightPage(), 2u);
  EXPECT_EQ(pane->getCurrentLayer(), 2);
  // Argument 0 withdraws the announcement, and the highlight falls back to 32.
  pane->receive(nullptr, AM_ViewMessage::kPageSelection, 0, page3);
  EXPECT_EQ(pane->highlightPage(), 32u);
  // Without a highlight colour a pane only switches.
  plain->receive(nullptr, AM_ViewMessage::kPageSelection, 1, page3);
  // In Q the name "#page3" belongs to layer 1, so the layer follows from the position of the
  // matching name and not from the digit in it.
  EXPECT_EQ(plain->getCurrentLayer(), 1);
  EXPECT_EQ(plain->highlightPage(), 32u);
}

// Deep has mask 4, which is layer 2 of Inner, and Inner has mask 2, which is layer 1 of Outer.
// Both panes start on layer 0, so Deep is hidden at two levels.
TEST(Pane, RevealSwitchesNestedPanesToTheControlsLayer) {
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='Outer' bounds='0 0 300 300' parent='root'\n"
      "PROPERTY control='Outer' name='layer' id='1' value='second'\n"
      "CONTROL type='Pane' name='Inner' bounds='0 0 200 200' parent='Outer' layerMask='2'\n"
      "PROPERTY control='Inner' name='layer' id='1' value='b'\n"
      "PROPERTY control='Inner' name='layer' id='2' value='c'\n"
      "CONTROL type='Knob' name='Deep' parent='Inner' layerMask='4'\n");
  e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  AM_ViewControl* deep = e.find("Deep");
  EXPECT_FALSE(deep->isVisible(true));
  // Revealing has to work up through the ancestors. Switching Inner alone would leave Deep hidden,
  // because Inner itself is not on Outer's first layer.
  deep->revealSelf();
  EXPECT_EQ(e.find("Outer")->getCurrentLayer(), 1);
  EXPECT_EQ(e.find("Inner")->getCurrentLayer(), 2);
  EXPECT_TRUE(deep->isVisible(true));
}

// Glass is parsed after Below and covers it completely, so a hit on Below shows that the pane let
// the point through.
TEST(Pane, ClickThroughPanesLetPointsFallToWhatLiesBelow) {
  Editor e;
  e.parse(
      "CONTROL type='Knob' name='Below' bounds='10 10 48 48' parent='root'\n"
      "CONTROL type='Pane' name='Glass' bounds='0 0 300 300' parent='root'\n"
      "PROPERTY control='Glass' name='clickThrough' id='0' value='YES'\n"
      "CONTROL type='Knob' name='OnGlass' bounds='200 200 48 48' parent='Glass'\n");
  // Click-through applies outside design mode, so editing is switched off for the tree before the
  // first hits.
  e.editRoot->setEditable(false);
  AM_ViewControl* root = e.viewMan->getRoot();
  EXPECT_EQ(root->getControlInPoint({20, 20}, false, nullptr), e.find("Below"));
  // Letting points through concerns the pane's own empty area. Its children can still be hit:
  // (210, 210) lies in OnGlass, which spans 200 to 248.
  EXPECT_EQ(root->getControlInPoint({210, 210}, false, nullptr), e.find("OnGlass"));
  // In design mode the pane is hit like any other.
  e.find("Glass")->setEditable(true);
  // At (150, 150) there is neither a knob on the pane nor one below it, so the answer must be the
  // pane itself.
  EXPECT_EQ(root->getControlInPoint({150, 150}, false, nullptr), e.find("Glass"));
}

// The offset is the nearest grid line minus the point, worked out for each axis on its own. With a
// step of 20, 47 is 7 from 40 and snaps by -7, while 52 is 8 from 60 and does not snap, so the
// distance has to be less than 8.
TEST(RootView, SnapsToTheGridWithinEightUnits) {
  Editor e;
  AM_RootView* root = e.rootView();
  AM_Point offset{0, 0};
  EXPECT_FALSE(root->snapToGrid({47, 52}, offset));  // no grid shown
  // Toggling by message also fills state record 0, whose tag tells that the grid is on and whose
  // text gives its step.
  root->receive(nullptr, AM_ViewMessage::kToggleGrid, 0, nullptr);
  ASSERT_TRUE(root->isGridShown());
  EXPECT_STREQ(e.viewMan->getStateRecord(0)->tag, "Grid ON");
  EXPECT_STREQ(e.viewMan->getStateRecord(0)->text, "pix: 20");
  struct Case {
    AM_Point point;
    bool snaps;
    AM_Point offset;
  };
  const Case cases[] = {{{47, 52}, true, {-7, 99}},
                        {{52, 47}, true, {99, -7}},
                        {{52, 52}, false, {99, 99}},
                        {{40, 60}, true, {0, 0}},
                        {{-3, 5}, true, {3, -5}}};
  for (const Case& c : cases) {
    AM_Point out{99, 99};
    EXPECT_EQ(root->snapToGrid(c.point, out), c.snaps) << c.point.x << "," << c.point.y;
    EXPECT_FLOAT_EQ(out.x, c.offset.x);
    EXPECT_FLOAT_EQ(out.y, c.offset.y);
  }
  // Asks through the view manager, which must reach the same root view and its shown grid.
  AM_Point through{0, 0};
  EXPECT_TRUE(e.viewMan->snapToGrid({47, 40}, through));
}

// Lines stand 20 apart and the outer edges do not count, so a width of 1200 gives 1200 / 20 - 1 =
// 59 lines and a height of 600 gives 600 / 20 - 1 = 29.
TEST(RootView, DesignGridOf1200By600Shows59And29Lines) {
  Editor e;
  AM_RootView* root = e.rootView();
  root->setEditable(true);
  root->setGridShown(true);
  AM_Context& screen = e.screen;
  screen.clear();
  root->drawInRect(&screen, root->bounds(), true, true, false);
  // Counts the runs of pixels that differ from the backdrop along one row and one column, away
  // from the outline.
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = screen.buffer() + (std::size_t(y) * screen.stride() + x) * 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  };
  // (10, 10) lies midway between the lines at 0 and 20 on both axes, so it shows the plain
  // backdrop.
  const std::uint32_t backdrop = pixel(10, 10);
  std::int32_t vertical = 0, horizontal = 0;
  // A line is counted where the colour leaves the backdrop, so one that covers two pixels still
  // counts once.
  for (std::int32_t x = 2; x < 1198; ++x)
    if (pixel(x, 10) != backdrop && pixel(x - 1, 10) == backdrop) ++vertical;
  for (std::int32_t y = 2; y < 598; ++y)
    if (pixel(10, y) != backdrop && pixel(10, y - 1) == backdrop) ++horizontal;
  EXPECT_EQ(vertical, 59);
  EXPECT_EQ(horizontal, 29);
  // Every fourth line is darker than the others.
  EXPECT_NE(pixel(80, 10), pixel(20, 10));
  EXPECT_EQ(pixel(160, 10), pixel(80, 10));
  // Outside design mode nothing is painted.
  root->setEditable(false);
  screen.clear();
  root->drawInRect(&screen, root->bounds(), true, true, false);
  EXPECT_EQ(pixel(20, 10), 0u);
  EXPECT_EQ(pixel(10, 10), 0u);
}

// The view returns false for the click and still broadcasts it, so both results are checked.
TEST(RootView, MouseDownsAreAnnouncedAndNotTaken) {
  Editor e;
  struct Any : AM_Object {
    std::int32_t clicks = 0;
    void receive(AM_Object* s, std::int32_t code, std::int32_t a, void* d) override {
      // Other messages may arrive as well, so the count is limited to this code.
      if (code == AM_ViewMessage::kBackgroundClick) ++clicks;
      AM_Object::receive(s, code, a, d);
    }
  } any;
  any.setHost(e.viewMan->objectHost());
  EXPECT_FALSE(e.rootView()->mouseDown({5, 5}, 0));
  EXPECT_EQ(any.clicks, 1);
  any.setHost(nullptr);
}

// P covers x 10 to 110 and y 10 to 70 on a screen of 200 by 100. Its colours ids 0, 1 and 2 are
// background, border and highlight.
TEST(Pane, PaintsBackgroundBorderGraphicAndHighlight) {
  Editor e(200, 100);
  e.parse(
      "COLOUR name='bg' rgba='102030ff'\n"
      "COLOUR name='edge' rgba='ffffffff'\n"
      "COLOUR name='hl' rgba='ff0000ff'\n"
      "CONTROL type='Pane' name='P' bounds='10 10 100 60' parent='root'\n"
      "PROPERTY control='P' name='colours' id='0' value='bg'\n"
      "PROPERTY control='P' name='colours' id='1' value='edge'\n"
      "PROPERTY control='P' name='colours' id='2' value='hl'\n"
      "PROPERTY control='P' name='layer' id='0' value='#page1'\n"
      "CONTROL type='RoundedPane' name='R' bounds='120 10 60 60' parent='root'\n");
  e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  // Outside design mode the root view paints nothing of its own, so the pixels read below come
  // from the panes.
  e.editRoot->setEditable(false);
  // Clears before painting, so the second picture holds nothing left over from the first.
  auto draw = [&] {
    e.screen.clear();
    e.viewMan->getRoot()->drawInRect(&e.screen, {0, 0, 200, 100}, true, true, true);
  };
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    // Puts the bytes in the order red, green, blue and drops alpha, so a pixel can be compared
    // with the first six digits of an rgba text.
    const std::uint8_t* p = e.screen.buffer() + (std::size_t(y) * e.screen.stride() + x) * 4;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]);
  };
  draw();
  EXPECT_EQ(pixel(50, 40), 0x102030u);    // background
  // The shift leaves the red part. A border that covers the pixel partly mixes white with the
  // background's red of 0x10, hence a lower bound instead of an exact value.
  EXPECT_GT(pixel(10, 40) >> 16, 0xc0u);  // the border, 0.8 wide over the pixel's edge
  // The rounded pane got the shared shape "defaultRoundRect".
  ASSERT_NE(e.viewMan->findGraphic("defaultRoundRect"), nullptr);
  // Compares pointers, so the pane must use the registered graphic itself and not a copy of it.
  EXPECT_EQ(dynamic_cast<AM_View_Pane*>(e.find("R"))->layerGraphic(0),
            e.viewMan->findGraphic("defaultRoundRect"));
  // The highlight of an announced page: a rounded outline in "BackHighlight" with radius 12.
  char page[] = "#page1";
  e.find("P")->receive(nullptr, AM_ViewMessage::kPageSelection, 1, page);
  draw();
  // Row 11 is just inside the top edge at 10, where the outline runs. The centre keeps the
  // background colour, so the highlight is not filled.
  EXPECT_EQ(pixel(50, 11), 0xff0000u);
  EXPECT_EQ(pixel(50, 40), 0x102030u);
}

}  // namespace
}  // namespace pane_test_cpp
