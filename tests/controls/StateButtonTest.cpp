// The state button: the progress fill of the visible part, the icon mode's places, a state index
// outside the list, and which delegate hears which mouse event.
#include <gtest/gtest.h>

#include "AM_Graphic.h"
#include "AM_StateButton.h"
#include "DisplayControlsTestSupport.h"

namespace state_button_test_cpp {
namespace {

using display_test::argb;

namespace {

// Hands back value as it stands, without limiting it to 0..1, so a test can feed the button 1.5 or
// -2 and see the button's own limiting at work.
struct Progress : AM_View_ProgressDelegate {
  float progress(AM_ViewControl*) override { return value; }
  float value = 0;
};

// A graphic that records where it was painted.
class Icon : public AM_Graphic {
 public:
  Icon() : AM_Graphic(nullptr, 0) {}
  // Draws no pixels and only notes the target rectangle, so tests can check both where the button
  // placed its graphic and that it painted it once.
  void paint(AM_Context*, const AM_Rect& rect, float, float, float, AM_Colour*,
             AM_Colour*) override {
    painted.push_back(rect);
  }
  std::vector<AM_Rect> painted;
};

// Both are opaque, with alpha in the lowest byte. Pixels in the recording context use another
// layout, so expected colours go through argb() before they are compared.
constexpr std::uint32_t kBackground = 0x0000FFFF, kFill = 0x00FF00FF;

TEST(StateButton, ProgressFillsTheLeftOfTheVisiblePart) {
  struct Case {
    bool delegate, fillColour;
    float progress;
    std::int32_t filledColumns;  // of 40, the rest in the background colour
  };
  // The fill is the visible width times the progress, cut down to whole columns: 0.25 * 40 = 10,
  // and 0.999 * 40 = 39.96 gives 39. Progress outside 0..1 is held at 0 or 40 columns. The last
  // two cases lack the delegate or the fill colour, and either one missing means no fill.
  const Case cases[] = {
      {true, true, 0.25f, 10}, {true, true, 0.0f, 0},  {true, true, 0.999f, 39},
      {true, true, 1.0f, 40},  {true, true, 1.5f, 40}, {true, true, -2.0f, 0},
      {false, true, 0.5f, 0},  {true, false, 0.5f, 0},
  };
  display_test::Editor e;
  display_test::RecordingContext context(100, 40);
  auto* button = e.add<AM_StateButton::Control>({10, 5, 40, 12});
  // One button and one context serve all the cases, so each turn must set the delegate and both
  // colours again and reset the context before drawing.
  for (const Case& c : cases) {
    Progress progress;
    progress.value = c.progress;
    button->progressDelegate = c.delegate ? &progress : nullptr;
    button->states[0].colours[AM_StateButton::kBackgroundColour] = e.colour(kBackground);
    button->states[0].colours[AM_StateButton::kProgressColour] =
        c.fillColour ? e.colour(kFill) : nullptr;
    context.reset();
    button->draw(&context);
    for (std::int32_t k = 0; k < 40; ++k)
      ASSERT_EQ(context.pixel(10 + k, 10), argb(k < c.filledColumns ? kFill : kBackground))
          << c.progress << " column " << k;
    // The button covers columns 10 to 49, so 9 and 50 are its nearest outside neighbours and must
    // keep the zero left by reset().
    EXPECT_EQ(context.pixel(9, 10), 0u);
    EXPECT_EQ(context.pixel(50, 10), 0u);
  }
}

TEST(StateButton, FillsOnlyTheVisiblePartAndDrawsTheFirstStateForABadIndex) {
  display_test::Editor e;
  display_test::RecordingContext context(100, 40);
  auto* button = e.add<AM_StateButton::Control>({0, 0, 40, 12});
  button->setStateCount(2);
  button->states[0].colours[AM_StateButton::kBackgroundColour] = e.colour(kBackground);
  button->states[1].colours[AM_StateButton::kBackgroundColour] = e.colour(kFill);
  Progress progress;
  progress.value = 0.5f;
  button->progressDelegate = &progress;
  // A third colour tells the progress fill apart from the backgrounds of both states, so the
  // pixels also show which state was drawn.
  button->states[1].colours[AM_StateButton::kProgressColour] = e.colour(0xFF0000FF);
  button->currentState = 1;
  context.reset();
  // Columns 20 to 39 stay visible, and half of those 20 is 10, so the fill runs from 20 to 29.
  // Measured over the whole button it would end at 19, entirely hidden, and column 20 would show
  // the background.
  context.setClip({20, 0, 80, 40});  // the left half hidden
  button->draw(&context);
  EXPECT_EQ(context.pixel(19, 6), 0u);
  EXPECT_EQ(context.pixel(20, 6), argb(0xFF0000FF));  // half of the 20 visible columns
  EXPECT_EQ(context.pixel(29, 6), argb(0xFF0000FF));
  EXPECT_EQ(context.pixel(30, 6), argb(kFill));
  // Wholly clipped: nothing.
  context.reset();
  context.setClip({60, 0, 40, 40});
  button->draw(&context);
  for (std::int32_t x = 0; x < 60; ++x) EXPECT_EQ(context.pixel(x, 6), 0u);
  // Indices outside the list draw the first state.
  button->progressDelegate = nullptr;
  // With two states the valid indices are 0 and 1, so 2 is the first one past the end.
  for (std::int32_t index : {2, -1, 1000}) {
    button->currentState = index;
    context.reset();
    button->draw(&context);
    EXPECT_EQ(context.pixel(5, 6), argb(kBackground)) << index;
  }
  // Drawing falls back to states[0] for a bad index, so the list must keep that entry even when a
  // count of 0 is asked for.
  button->setStateCount(0);  // one state stays
  EXPECT_EQ(button->states.size(), 1u);
}

TEST(StateButton, IconModePlacesTheIconAndTheCaptionBesideIt) {
  display_test::Editor e;
  display_test::RecordingContext context(200, 60);
  auto* button = e.add<AM_StateButton::Control>({5, 7, 100, 20});
  Icon icon;
  button->states[0].graphics[0] = &icon;
  button->caption = "Tag";
  button->captionInsetH = 3;
  button->captionInsetV = 1;
  // With no vertical offset the caption's top is just the button's top plus the inset: 7 + 1 = 8.
  button->setVOffset(0);
  button->graphicMode = AM_StateButton::Control::kGraphicIcon;
  context.reset();
  button->draw(&context);
  ASSERT_EQ(icon.painted.size(), 1u);
  // The icon is a square inset by 2 on all sides: x = 5 + 2, y = 7 + 2, and its side is the
  // button's height less both margins, 20 - 4 = 16.
  EXPECT_EQ(icon.painted[0].x, 7.0f);
  EXPECT_EQ(icon.painted[0].y, 9.0f);
  EXPECT_EQ(icon.painted[0].width, 16.0f);
  EXPECT_EQ(icon.painted[0].height, 16.0f);
  ASSERT_EQ(context.texts.size(), 1u);
  EXPECT_EQ(context.texts[0].text, "Tag");
  // The icon takes a square as wide as the button is high, 20, and the caption starts one inset
  // after it, at 28. Its width loses that square and an inset at both ends: 100 - 20 - 6 = 74.
  EXPECT_EQ(context.texts[0].rect.x, 5.0f + 20 + 3);
  EXPECT_EQ(context.texts[0].rect.width, 100.0f - 20 - 6);
  EXPECT_EQ(context.texts[0].rect.y, 8.0f);
  EXPECT_EQ(context.texts[0].paint, 0x000000FFu);  // no caption colour: black
  // Fill mode: the graphic covers the visible button, the caption the whole width.
  icon.painted.clear();
  button->graphicMode = AM_StateButton::Control::kGraphicFills;
  context.reset();
  button->draw(&context);
  ASSERT_EQ(icon.painted.size(), 1u);
  EXPECT_EQ(icon.painted[0].x, 5.0f);
  EXPECT_EQ(icon.painted[0].width, 100.0f);
  // The icon no longer reserves any room, so the caption starts at 5 + 3. reset() dropped the
  // earlier text, which makes texts[0] the one from this draw.
  EXPECT_EQ(context.texts[0].rect.x, 8.0f);
}

// Writes the calls down in order as words. Only a press records its flags, so the log can tell a
// context click (2) from a plain one (0).
struct Mouse : AM_View_MouseDelegate {
  void doubleClick(AM_ViewControl*, const AM_Point&, std::uint32_t) override {
    events.push_back("double");
  }
  bool mouseDown(AM_ViewControl*, const AM_Point&, std::uint32_t flags) override {
    events.push_back("down " + std::to_string(flags));
    return true;
  }
  void mouseDrag(AM_ViewControl*, const AM_Point&, std::uint32_t) override {
    events.push_back("drag");
  }
  void mouseUp(AM_ViewControl*, const AM_Point&, std::uint32_t) override { events.push_back("up"); }
  std::vector<std::string> events;
};

// Gives two answers: the return value says whether the menu took the click, and result is what the
// button's mouseDown then returns. result is false while Mouse answers true, so a test can see
// which delegate decided.
struct Menu : AM_View_MenuDelegate {
  bool contextClick(AM_ViewControl*, const AM_Point&, std::uint32_t, bool& result) override {
    result = false;
    ++asked;
    return handles;
  }
  bool handles = true;
  std::int32_t asked = 0;
};

TEST(StateButton, DelegatesHearTheMouse) {
  display_test::Editor e;
  auto* button = e.add<AM_StateButton::Control>({0, 0, 40, 12});
  EXPECT_FALSE(button->mouseDown({5, 5}, 0));  // no delegates: ignored
  Mouse mouse;
  Menu menu;
  button->mouseDelegate = &mouse;
  button->menuDelegate = &menu;
  EXPECT_FALSE(button->mouseDown({5, 5}, 2));  // the menu's answer; the mouse hears nothing
  EXPECT_EQ(menu.asked, 1);
  EXPECT_TRUE(mouse.events.empty());
  // A menu that declines lets the same click go on to the mouse delegate, whose true comes back
  // and whose log gets "down 2".
  menu.handles = false;
  EXPECT_TRUE(button->mouseDown({5, 5}, 2));
  EXPECT_TRUE(button->mouseDown({5, 5}, 0));
  EXPECT_EQ(menu.asked, 2);  // a plain click does not ask the menu
  button->mouseDrag({6, 5}, 0);
  button->mouseUp({6, 5}, 0);
  button->mouseDoubleClick({6, 5}, 0);
  EXPECT_EQ(mouse.events, (std::vector<std::string>{"down 2", "down 0", "drag", "up", "double"}));
}

TEST(StateButton, AGuiDescriptionCreatesOneByItsTypeName) {
  display_test::Editor e;
  e.parse("CONTROL type='StateButton' name='Save' bounds='4 6 40 12' parent='root'\n");
  // The cast gives null both when no control has that name and when the type name created some
  // other class, so the assertion covers both.
  auto* button = dynamic_cast<AM_StateButton::Control*>(e.find("Save"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getBounds()->x, 4.0f);
  EXPECT_EQ(button->states.size(), 1u);
  EXPECT_FALSE(button->mouseDown({10, 10}, 0));  // no delegates yet: the mouse is ignored
  // Compares addresses, not contents: shownState() must refer to the entry in the list itself and
  // not to a copy.
  EXPECT_EQ(&button->shownState(), &button->states[0]);
}

}  // namespace

}  // namespace
}  // namespace state_button_test_cpp
