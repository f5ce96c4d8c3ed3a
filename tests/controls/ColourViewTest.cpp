// The GUI editor's colour view: the main editor's rows of component fields per gradient element,
// the RGB/HSV switch, the menu's new colours, gradients, duplicates and renames, stepping
// through the colour list, the inspector's slot and the announcements between views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AM_Colour.h"
#include "EditMenusTestSupport.h"

namespace colour_view_test_cpp {
namespace {

using design_test::Bench;

namespace {

// The colour lab of the editor's setup: a pane with a main colour view and the template field.
struct Lab {
  explicit Lab(Bench& b) : bench(b) {
    pane = b.desk.addPane("*i*GradientLab", {100, 10, 200, 120});
    view = b.place<AM_View_ColourView>("ColourView", "*i*LabView", {110, 20, 60, 60}, pane);
    view->setProperty("MainEditor", 0, "whatever");
    first = b.field("*i*ColSlider_1_1", {180, 20, 100, 12}, pane);
  }
  AM_View_EditMenus* slider(std::int32_t row, std::int32_t n) {
    const std::string name = "*i*ColSlider_" + std::to_string(row) + "_" + std::to_string(n);
    return dynamic_cast<AM_View_EditMenus*>(bench.desk.find(name.c_str()));
  }
  // Shows the colour as the inspector would.
  void show(AM_Colour* colour) {
    view->receive(nullptr, AM_View_ColourView::kSelectColour, -1, colour);
  }
  Bench& bench;
  AM_View_Pane* pane = nullptr;
  AM_View_ColourView* view = nullptr;
  AM_View_EditMenus* first = nullptr;
};

AM_Colour* addColour(Bench& b, const char* name, std::uint32_t rgba) {
  auto* colour = new AM_Colour(b.desk.viewMan.get(), name, rgba);
  EXPECT_TRUE(b.desk.viewMan->addColour(colour));
  return colour;
}

AM_Colour* lastColour(Bench& b) {
  AM_Colour* c = b.desk.viewMan->findColour(nullptr);
  while (c && c->nextSibling()) c = static_cast<AM_Colour*>(c->nextSibling());
  return c;
}

}  // namespace

TEST(ColourView, TheMainEditorLaysOutOneRowOfFieldsPerGradientElement) {
  Bench b;
  Lab lab(b);
  AM_Colour* plain = addColour(b, "plain", 0x336699FF);
  AM_Colour* gradient = addColour(b, "grad", 0xFFFFFFFF);
  for (float location : {0.25f, 1.0f}) {
    auto* element = new AM_Colour(b.desk.viewMan.get(), nullptr);
    element->setLocation(location);
    element->setElement(true);
    b.desk.viewMan->addElement(gradient, element);
  }

  struct Case {
    AM_Colour* colour;
    std::int32_t rows;
  };
  // The gradient's rows are cloned from the template; a plain colour afterwards hides them.
  for (const Case& c : {Case{gradient, 3}, Case{plain, 1}}) {
    SCOPED_TRACE(c.colour->getName());
    lab.show(c.colour);
    EXPECT_EQ(lab.view->editedColour(), c.colour);
    EXPECT_EQ(b.caption(lab.view), c.colour->getName());
    EXPECT_EQ(lab.view->bounds().height, 60.0f * float(c.rows));
    EXPECT_EQ(lab.pane->bounds().width, 60.0f + 156.0f);
    EXPECT_EQ(lab.pane->bounds().height, 60.0f * float(c.rows) + 48.0f);
    for (std::int32_t row = 1; row <= 3; ++row)
      for (std::int32_t n = 1; n <= 5; ++n) {
        AM_View_EditMenus* f = lab.slider(row, n);
        ASSERT_NE(f, nullptr) << row << " " << n;
        const bool used = row <= c.rows;
        EXPECT_EQ(f->isVisible(false), used) << row << " " << n;
        EXPECT_EQ(f->getLayerMask(), used || row == 1 ? 1u : 4u);
        // Each field sits below the template by its row and place.
        EXPECT_EQ(f->bounds().y, 20.0f + float(row - 1) * 60.0f + float(n - 1) * 18.0f);
      }
    EXPECT_EQ(lab.slider(4, 1), nullptr);
  }
  // The second row edits the first element: its red is 0 (a new colour is black).
  lab.show(gradient);
  EXPECT_EQ(lab.slider(2, 1)->value(), 0);
  EXPECT_EQ(lab.slider(2, 5)->value(), 64);  // location 0.25
  EXPECT_EQ(lab.slider(1, 1)->value(), 255);
  // A change through a field reaches the colour and every control showing it.
  b.wheel(lab.slider(2, 1), 51);
  EXPECT_NEAR(gradient->element(1)->red(), 0.2f, 1e-6f);
  EXPECT_STREQ(b.desk.viewMan->getStateRecord(1)->tag, "grad");
}

TEST(ColourView, AClickSwitchesTheFieldsBetweenRgbAndHsv) {
  Bench b;
  Lab lab(b);
  AM_Colour* orange = addColour(b, "orange-ish", 0xFF8000FF);
  lab.show(orange);
  EXPECT_EQ(lab.slider(1, 1)->maximum(), 255);
  EXPECT_EQ(lab.slider(1, 1)->value(), 255);
  b.click(lab.view);
  EXPECT_TRUE(lab.view->isHsv());
  const std::int32_t expected[5][2] = {{360, 30}, {255, 255}, {255, 255}, {255, 255}, {255, 0}};
  for (std::int32_t n = 0; n < 5; ++n) {
    EXPECT_EQ(lab.slider(1, n + 1)->maximum(), expected[n][0]) << n;
    EXPECT_EQ(lab.slider(1, n + 1)->value(), expected[n][1]) << n;
  }
  // The hue dragged to 120 turns the colour green.
  b.wheel(lab.slider(1, 1), 90);
  EXPECT_NEAR(orange->green(), 1.0f, 0.01f);
  EXPECT_NEAR(orange->red(), 0.0f, 0.01f);
  b.click(lab.view);
  EXPECT_FALSE(lab.view->isHsv());
  EXPECT_EQ(lab.slider(1, 1)->maximum(), 255);
}

TEST(ColourView, TheMenuCreatesDuplicatesAndRenamesColours) {
  Bench b;
  auto* view = b.place<AM_View_ColourView>("ColourView", "swatch", {20, 20, 60, 60});
  AM_ViewMan& v = *b.desk.viewMan;
  // With a modifier the click opens the menu.
  b.choose("create new Gradient", [&] { b.click(view, 4); });
  AM_Colour* gradient = view->editedColour();
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient, lastColour(b));
  EXPECT_EQ(gradient->rgba32(), 0xFFFFFFFFu);
  EXPECT_EQ(std::string(gradient->getName()).rfind("Gradient", 0), 0u) << gradient->getName();
  ASSERT_EQ(gradient->elementCount(), 2);
  EXPECT_EQ(gradient->element(1)->getLocation(), 1.0f);
  EXPECT_TRUE(gradient->element(1)->isElement());

  b.choose("add Gradient Element", [&] { b.click(view, 4); });
  EXPECT_EQ(gradient->elementCount(), 3);

  b.choose(std::string("Duplicate ") + gradient->getName(), [&] { b.click(view, 4); });
  AM_Colour* copy = view->editedColour();
  ASSERT_NE(copy, gradient);
  EXPECT_EQ(copy, lastColour(b));
  EXPECT_EQ(copy->elementCount(), 3);

  // Renames: bounded to 31 characters, a quote refused.
  const std::string longName(40, 'n');
  for (const std::string& typed : {std::string("warm"), std::string("it's"), longName}) {
    b.choose(std::string("Rename ") + copy->getName(), [&] { b.click(view, 4); });
    ASSERT_EQ(v.textEntryOwner(), view);
    v.setTextEntryText(typed.c_str());
    v.abortTextInput(true);
  }
  EXPECT_EQ(std::string(copy->getName()), std::string(31, 'n'));
  EXPECT_EQ(b.caption(view), copy->getName());

  // Mutable colours that are not gradient elements are offered.
  b.click(view, 4);
  EXPECT_TRUE(b.lastMenuHas(gradient->getName()));
  EXPECT_FALSE(b.lastMenuHas(gradient->element(1)->getName()));
}

TEST(ColourView, TheWheelStepsThroughTheListAndWrapsToItsHead) {
  Bench b;
  auto* view = b.place<AM_View_ColourView>("ColourView", "swatch", {20, 20, 60, 60});
  AM_Colour* head = b.desk.viewMan->findColour(nullptr);
  ASSERT_NE(head, nullptr);
  view->setProperty("editColour", 0, "no such colour");
  b.wheel(view, 0);
  EXPECT_EQ(view->editedColour(), nullptr);
  EXPECT_EQ(b.caption(view), "no colour");
  b.wheel(view, 1);
  EXPECT_EQ(view->editedColour(), head);
  view->setProperty("editColour", 0, lastColour(b)->getName());
  b.wheel(view, 1);
  EXPECT_EQ(view->editedColour(), head);
  b.wheel(view, -1);
  EXPECT_EQ(view->editedColour(), head);  // off the front: the head again
  b.wheel(view, 1);
  EXPECT_EQ(view->editedColour(), head->nextSibling());
  b.wheel(view, -1);
  EXPECT_EQ(view->editedColour(), head);

  // A main editor skips the built-in colours: the first one it takes is one a GUI may change.
  Bench m;
  Lab lab(m);
  AM_Colour* firstMutable = m.desk.viewMan->findColour(nullptr);
  while (firstMutable && !firstMutable->includeInSetup())
    firstMutable = static_cast<AM_Colour*>(firstMutable->nextSibling());
  ASSERT_NE(firstMutable, m.desk.viewMan->findColour(nullptr));
  lab.view->setProperty("editColour", 0, "nothing");
  m.wheel(lab.view, 1);
  EXPECT_EQ(lab.view->editedColour(), firstMutable);
  // Backwards from it the built-in ones are skipped to the list's front, then the head is taken.
  m.wheel(lab.view, -1);
  EXPECT_EQ(lab.view->editedColour(), m.desk.viewMan->findColour(nullptr));
}

TEST(ColourView, AColourChosenInAnInspectedViewGoesIntoTheInspectedSlot) {
  Bench b;
  auto* knob = b.standIn("knob", {300, 200, 40, 40});
  auto* view = b.place<AM_View_ColourView>("ColourView", "*i*Ctrl_Co1", {20, 20, 60, 60});
  auto* follower = b.place<AM_View_ColourView>("ColourView", "follower", {100, 20, 60, 60});
  AM_Colour* mine = addColour(b, "mine", 0x123456FF);
  // The inspector points the view at the knob's slot 0.
  view->receive(knob, AM_View_ColourView::kSelectColour, 0, knob->getColour(0));
  EXPECT_EQ(view->client(), knob);
  b.choose("mine", [&] { b.click(view, 4); });
  EXPECT_EQ(knob->getColour(0), mine);
  EXPECT_EQ(view->editedColour(), mine);
  // A plain view ignores the announcement; one that follows a port takes it.
  EXPECT_EQ(follower->editedColour(), nullptr);
  follower->listenToPort(0, knob->getPort(0));
  b.wheel(view, 1);
  EXPECT_NE(view->editedColour(), nullptr);
  EXPECT_EQ(follower->editedColour(), view->editedColour());
  // The knob goes: the view forgets it.
  knob->unlinkFromTree();
  delete knob;
  EXPECT_EQ(view->client(), nullptr);
  b.choose("mine", [&] { b.click(view, 4); });
  b.desk.viewMan->onTimer();
}

TEST(ColourView, ListenerPortsSetTheComponentsAndTheDescriptionKeepsTheColour) {
  Bench b;
  auto* view = b.place<AM_View_ColourView>("ColourView", "swatch", {20, 20, 60, 60});
  AM_Colour* mine = addColour(b, "mine", 0x000000FF);
  view->setProperty("editColour", 0, "mine");
  for (std::int32_t port = 0; port < 4; ++port) {
    float value = 0.25f * float(port + 1);
    view->listenerValueChanged(port, &value);
  }
  EXPECT_EQ(mine->rgba32(), 0x3F7FBFFFu);
  std::string out;
  view->setProperty("MainEditor", 0, "no");
  view->writeSetupLines(&out);
  EXPECT_NE(out.find("PROPERTY control='swatch' name='editColour' id='0' value='mine'"),
            std::string::npos);
  EXPECT_NE(out.find("PROPERTY control='swatch' name='MainEditor' id='0' value='YES'"),
            std::string::npos);
  // Drawn: the colour fills the swatch inside its one-unit edge.
  b.desk.viewMan->redrawAll();
  std::uint32_t pixel;
  std::memcpy(&pixel, b.desk.screen.buffer() + (std::size_t(50) * b.desk.screen.stride() + 50) * 4,
              4);
  EXPECT_NE(pixel, 0u);
}

}  // namespace
}  // namespace colour_view_test_cpp
