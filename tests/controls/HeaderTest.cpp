// The collapsible header: where it puts its content and how high it is, which clicks toggle it,
// who hears of a change, and its title line.
#include <gtest/gtest.h>

#include "AM_Layout.h"
#include "AM_View_Header.h"
#include "DisplayControlsTestSupport.h"

namespace header_test_cpp {
namespace {

namespace {

// Stores the folded state read from the header at the moment of the call, so an entry also shows
// that the header had changed its state before telling the listener.
struct Listener : AM_EnflateListener {
  void enflateChanged(AM_View_Header* header) override { heard.push_back(header->isDeflated()); }
  std::vector<bool> heard;
};

struct MenuDelegate : AM_View_MenuDelegate {
  bool contextClick(AM_ViewControl*, const AM_Point&, std::uint32_t, bool& result) override {
    ++asked;
    // Set to true even when the delegate declines. A header that took this answer without looking
    // at the return value would return true, and the last row of the click table would fail.
    result = true;
    return handles;
  }
  bool handles = true;
  std::int32_t asked = 0;
};

TEST(Header, PlacesItsContentBelowTheRowAndFollowsItsState) {
  display_test::Editor e;
  auto* header = e.add<AM_View_Header>({0, 100, 200, 16});
  // Only the height of 80 survives the layout. Position and width come from the header: x 0, y 100
  // + 16 = 116, width 200. The header itself grows to 16 + 80 = 96.
  const AM_Rect contentBounds{37, 5, 50, 80};
  AM_ViewControl* content = e.viewMan->createControl("Knob", &contentBounds);
  header->addChild(content, AM_ViewControl::kAllLayers, false);
  header->layout(nullptr, header->bounds());
  EXPECT_EQ(content->bounds().x, 0.0f);
  EXPECT_EQ(content->bounds().y, 116.0f);
  EXPECT_EQ(content->bounds().width, 200.0f);
  EXPECT_EQ(content->bounds().height, 80.0f);
  EXPECT_EQ(header->bounds().height, 96.0f);
  // Folded: the row alone; the content keeps its place and visibility.
  header->setDeflated(true);
  // The folded height is read after a draw with no call to updateHeight, while the unfolded height
  // below is read after updateHeight without a draw. Both ways must leave the height matching the
  // state.
  display_test::RecordingContext context(300, 300);
  context.reset();
  header->draw(&context);
  EXPECT_EQ(header->bounds().height, 16.0f);
  EXPECT_EQ(content->bounds().y, 116.0f);
  EXPECT_TRUE(content->isVisible(false));
  header->setDeflated(false);
  header->updateHeight();
  EXPECT_EQ(header->bounds().height, 96.0f);
  // The header moved: its content follows.
  header->setBoundsDirect({10, 40, 200, 96});
  // The bounds were set directly, so reposition is the step under test that carries the content
  // along: x 10, and y 40 + 16 = 56.
  header->reposition();
  EXPECT_EQ(content->bounds().x, 10.0f);
  EXPECT_EQ(content->bounds().y, 56.0f);
  // An open header without content is as high as its row.
  auto* bare = e.add<AM_View_Header>({0, 0, 200, 50});
  // Starts at 50, so the row height of 16 has to be set actively, and the draw that follows must
  // not change it again.
  bare->updateHeight();
  EXPECT_EQ(bare->bounds().height, 16.0f);
  context.reset();
  bare->draw(&context);
  EXPECT_EQ(bare->bounds().height, 16.0f);
}

TEST(Header, ClicksOnTheTriangleToggle) {
  struct Case {
    std::int32_t triangle;
    AM_Point point;
    std::uint32_t modifiers;
    bool delegateHandles;
    bool toggles;
  };
  // The header covers x 0 to 200 and y 100 to 116, and the triangle's box is 16 wide: from x 184
  // on the right, up to x 16 on the left. With no triangle, a click at the same place does
  // nothing.
  const Case cases[] = {
      {AM_View_Header::kTriangleRight, {190, 105}, 0, false, true},
      {AM_View_Header::kTriangleRight, {10, 105}, 0, false, false},
      {AM_View_Header::kTriangleRight, {184, 100}, 0, false, true},   // on the box's corner
      {AM_View_Header::kTriangleRight, {190, 117}, 0, false, false},  // below the row
      {AM_View_Header::kTriangleLeft, {10, 105}, 0, false, true},
      {AM_View_Header::kTriangleLeft, {190, 105}, 0, false, false},
      {AM_View_Header::kTriangleNone, {190, 105}, 0, false, false},
      {AM_View_Header::kTriangleRight, {190, 105}, 2, true, false},  // the menu took it
      {AM_View_Header::kTriangleRight, {190, 105}, 2, false, true},
  };
  for (const Case& c : cases) {
    display_test::Editor e;
    auto* header = e.add<AM_View_Header>({0, 100, 200, 16});
    header->setTrianglePosition(c.triangle);
    Listener listener;
    header->setEnflateListener(&listener);
    MenuDelegate menu;
    menu.handles = c.delegateHandles;
    header->setMenuDelegate(&menu);
    const bool result = header->mouseDown(c.point, c.modifiers);
    // A new header starts open, so the folded state after one click equals whether that click
    // toggled it.
    EXPECT_EQ(header->isDeflated(), c.toggles) << c.triangle << " " << c.point.x;
    EXPECT_EQ(listener.heard.size(), c.toggles ? 1u : 0u);
    // The delegate is asked once for a click with modifier 2 and not at all for a plain one.
    // Declining lets the click go on to the triangle, as the last row shows.
    EXPECT_EQ(menu.asked, c.modifiers & 2 ? 1 : 0);
    EXPECT_EQ(result, c.delegateHandles);  // the delegate's answer, else false
  }
}

TEST(Header, OnlyAChangeMarksTheLayoutAndTellsTheListener) {
  display_test::Editor e;
  auto* stack = e.add<AM_Layout::Stack>({0, 0, 200, 300});
  auto* header = new AM_View_Header(e.viewMan.get(), {0, 0, 200, 16});
  stack->addChild(header, AM_ViewControl::kAllLayers, false);
  auto* inner = new AM_Layout::Stack(e.viewMan.get(), {0, 0, 10, 10});
  stack->addChild(inner, AM_ViewControl::kAllLayers, false);
  Listener listener;
  header->setEnflateListener(&listener);
  // Both stacks are laid out by hand to clear their marks. Otherwise the checks below could not
  // tell a mark set by setDeflated from one left by addChild.
  stack->layout(nullptr, stack->bounds());
  inner->layout(nullptr, inner->bounds());
  ASSERT_FALSE(stack->needsLayout());
  header->setDeflated(false);  // the same value
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_FALSE(stack->needsLayout());
  EXPECT_FALSE(inner->needsLayout());
  header->setDeflated(true);
  EXPECT_EQ(listener.heard, std::vector<bool>{true});
  EXPECT_TRUE(stack->needsLayout());
  // The inner stack is the header's sibling, not its parent, so the mark has to reach further than
  // the container the header sits in.
  EXPECT_TRUE(inner->needsLayout());
}

TEST(Header, TitleIsCutBesideTheTriangleAndUnderlined) {
  display_test::Editor e;
  auto* header = e.add<AM_View_Header>({0, 0, 100, 16});
  header->setTrianglePosition(AM_View_Header::kTriangleLeft);
  header->setColour(e.colour(0xFF0000FF), 5);  // "Line"
  // The cut removes the front and keeps the end of the title. One more letter would need 6 x 14 -
  // 8 = 76, just over the 75 available.
  header->setText("abcdefghijklmnopqrstuvwxyz");
  display_test::RecordingContext context(200, 40);
  context.reset();
  header->draw(&context);
  ASSERT_EQ(context.texts.size(), 1u);
  // 84 wide beside the triangle: 75 of room, "..." and 10 bytes (6 x 13 - 8 = 70).
  EXPECT_EQ(context.texts[0].text, "...qrstuvwxyz");
  EXPECT_EQ(context.texts[0].rect.x, 16.0f);
  EXPECT_EQ(context.texts[0].rect.width, 84.0f);
  // The line of width 1 on y + 13: half of rows 12 and 13 each.
  EXPECT_EQ(context.pixel(50, 12), 0x7F7F0000u);
  // 0x7F is half of 0xFF, the line's full strength. The empty rows 11 and 14 show that the line
  // covers no more than y 12.5 to 13.5.
  EXPECT_EQ(context.pixel(50, 13), 0x7F7F0000u);
  EXPECT_EQ(context.pixel(50, 11), 0u);
  EXPECT_EQ(context.pixel(50, 14), 0u);
  header->setText("short");
  context.reset();
  header->draw(&context);
  EXPECT_EQ(context.texts[0].text, "short");
  // The header was given no name here, so the description addresses it by the one it already
  // carries. The property must end up in the same text that setText writes.
  e.parse("PROPERTY control='" + std::string(header->getName()) +
          "' name='labeltext' id='0' value='From the description'\n");
  EXPECT_STREQ(header->getText(), "From the description");
}

}  // namespace

}  // namespace
}  // namespace header_test_cpp
