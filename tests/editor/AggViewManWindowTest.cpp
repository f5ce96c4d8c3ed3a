// The editor's view manager in a real window on a server of the test's own: its pop-up menus
// answered by the keyboard and the pointer (xdotool).
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "AM_AGG_ViewMan.h"
#include "AM_EditorMenu.h"
#include "InputTestSupport.h"
#include "WindowBench.h"
#include "XTestHost.h"

namespace agg_view_man_window_test_cpp {
namespace {

using namespace trx_test;

namespace {

// The window bench with a recorder "Owner" over the whole editor.
struct WindowDesk : WindowBench {
  input_test::Recorder* owner = nullptr;

  WindowDesk() {
    owner = new input_test::Recorder(viewMan.get(), AM_Rect{0, 0, 400, 300});
    owner->setName("Owner");
    viewMan->getRootView()->addChild(owner, AM_ViewControl::kAllLayers, false);
    openWindow();
  }
  void xdotool(const std::vector<std::string>& arguments) { runXdotool(arguments); }
  // Pumps the window and runs the timer step (as the format's drive does) until the owner got
  // a call with that text.
  bool waitFor(const std::string& call) {
    return pumpUntil(*window, [&] {
      viewMan->editorTimerStep();
      return owner->joined().find(call) != std::string::npos;
    });
  }
  void openMenu() {
    viewMan->beginMenu(owner, AM_Point{20, 20}, 0);
    viewMan->addMenuItem(0, 5, "First", 0, 0, 0);
    viewMan->addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    viewMan->addMenuItem(0, 6, "Greyed", 0, AM_ViewMenuItem::kDisabled, 0);
    const std::int32_t more = viewMan->addSubMenu(0, "More", 0, false);
    viewMan->addMenuItem(more, 7, "Inner", 0, 0, 0);
    EXPECT_FALSE(viewMan->showMenu());
    EXPECT_TRUE(viewMan->isMenuShown());
    EXPECT_TRUE(viewMan->isMenuOpen());
  }
  // The shown pop-up: a viewable override-redirect window at the top of the screen's stack.
  XTestHost::Geometry shownPopup() {
    Display* display = host->display();
    const Window root = DefaultRootWindow(display);
    XTestHost::Geometry found;
    pumpUntil(*window, [&] {
      host->sync();
      Window r = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      found = {};
      if (XQueryTree(display, root, &r, &parent, &children, &count) && children) {
        for (unsigned i = 0; i < count; ++i)
          if (children[i] != host->parent()) {
            const XTestHost::Geometry g = host->geometry(children[i]);
            if (g.overrideRedirect && g.viewable) found = g;
          }
        XFree(children);
      }
      return found.viewable;
    });
    return found;
  }
};

TEST(EditorViewManWindow, PopupMenuAnsweredByKeysAndPointer) {
  TRX_REQUIRE_DISPLAY();
  WindowDesk desk;
  ASSERT_TRUE(desk.ready());
  desk.xdotool({"mousemove", "100", "100"});
  // Keys: down skips the separator and the greyed item; right opens "More".
  desk.openMenu();
  desk.xdotool({"key", "Down", "Down", "Right", "Down", "Down", "Return"});
  ASSERT_TRUE(desk.waitFor("perform 5 Inner")) << desk.owner->joined();
  EXPECT_FALSE(desk.viewMan->isMenuShown());
  EXPECT_FALSE(desk.viewMan->isMenuOpen());
  // Escape: the owner hears of the menu's end with no choice.
  desk.owner->calls.clear();
  desk.openMenu();
  desk.xdotool({"key", "Escape"});
  ASSERT_TRUE(desk.waitFor("perform 0")) << desk.owner->joined();
  // The pointer: the menu opens at it; a click on the first row chooses it.
  desk.owner->calls.clear();
  desk.openMenu();
  desk.xdotool({"mousemove", "130", "110", "click", "1"});
  ASSERT_TRUE(desk.waitFor("perform 1 First")) << desk.owner->joined();
  // A click outside ends it with no choice.
  desk.owner->calls.clear();
  desk.openMenu();
  desk.xdotool({"mousemove", "390", "290", "click", "1"});
  ASSERT_TRUE(desk.waitFor("perform 0")) << desk.owner->joined();
  EXPECT_FALSE(desk.viewMan->isMenuOpen());
}

// At an interface scale of 2 the pop-up window is twice its size at 1, and a click where its
// first row is drawn (twice as far into it) chooses that row.
TEST(EditorViewManWindow, PopupMenusTakeTheEditorsScale) {
  TRX_REQUIRE_DISPLAY();
  WindowDesk desk;
  ASSERT_TRUE(desk.ready());
  XTestHost::Geometry shown[2];
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    desk.viewMan->setScale(float(scale));
    desk.xdotool({"mousemove", "100", "100"});
    desk.owner->calls.clear();
    desk.openMenu();
    const XTestHost::Geometry g = desk.shownPopup();
    ASSERT_TRUE(g.viewable);
    shown[scale - 1] = g;
    // "First" is the row from 0 to 20 units; at scale 1 the 20th pixel is the separator's.
    desk.xdotool({"mousemove", std::to_string(g.x + 30 * scale), std::to_string(g.y + 10 * scale),
                  "click", "1"});
    ASSERT_TRUE(desk.waitFor("perform 1 First")) << desk.owner->joined();
  }
  EXPECT_EQ(shown[1].width, 2 * shown[0].width);
  EXPECT_EQ(shown[1].height, 2 * shown[0].height);
}

// A menu shown with an initial item opens with that item's row under the pointer: a click where
// the pointer is chooses it. A column taller than the screen (1280 x 800) is as tall as the
// screen and scrolled so that the row is there, at scale 1 and at 2 (a 1,200-pixel column).
TEST(EditorViewManWindow, PopupMenusOpenWithTheInitialItemUnderThePointer) {
  TRX_REQUIRE_DISPLAY();
  WindowDesk desk;
  ASSERT_TRUE(desk.ready());
  struct Case {
    const char* what;
    int items;
    std::int32_t initial;
    float scale;
  } const cases[] = {
      {"ten rows", 10, 8, 1.0f},
      {"a hundred rows, taller than the screen", 100, 52, 1.0f},
      {"sixty rows at scale 2", 60, 31, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.viewMan->setScale(c.scale);
    desk.xdotool({"mousemove", "300", "400"});
    desk.owner->calls.clear();
    desk.viewMan->beginMenu(desk.owner, AM_Point{20, 20}, 0);
    for (int i = 0; i < c.items; ++i)
      desk.viewMan->addMenuItem(0, 5, ("v" + std::to_string(i)).c_str(), 0, 0, 0);
    EXPECT_FALSE(desk.viewMan->showMenu(c.initial));
    const XTestHost::Geometry g = desk.shownPopup();
    ASSERT_TRUE(g.viewable);
    const float row = AM_EditorMenu::kItemHeight * c.scale;
    if (float(c.items) * row > 800.0f) {
      EXPECT_EQ(g.y, 0);
      EXPECT_EQ(g.height, 800);
    } else {
      EXPECT_EQ(g.y, 400 - std::int32_t((float(c.initial - 1) + 0.5f) * row));
    }
    desk.xdotool({"click", "1"});
    const std::string chosen =
        "perform " + std::to_string(c.initial) + " v" + std::to_string(c.initial - 1);
    ASSERT_TRUE(desk.waitFor(chosen)) << desk.owner->joined();
  }
}

// The screen is 1280 x 800 (the private server's): a menu opened at its corner, and a level of
// it opened in place, stay on it; with a work area (a desktop's panel) inside that.
TEST(EditorViewManWindow, PopupMenusStayInsideTheWorkArea) {
  TRX_REQUIRE_DISPLAY();
  WindowDesk desk;
  ASSERT_TRUE(desk.ready());
  Display* display = desk.host->display();
  const Window root = DefaultRootWindow(display);
  auto popup = [&] { return desk.shownPopup(); };
  struct Case {
    const char* what;
    long workArea[4];  // none when its width is 0
    std::int32_t right, bottom;
  } cases[] = {
      {"the whole screen", {0, 0, 0, 0}, 1280, 800},
      {"a panel below", {0, 0, 1280, 760}, 1280, 760},
  };
  const Atom property = XInternAtom(display, "_NET_WORKAREA", False);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.workArea[2] > 0)
      XChangeProperty(display, root, property, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.workArea), 4);
    desk.host->sync();
    desk.xdotool({"mousemove", "1275", "795"});
    desk.openMenu();
    XTestHost::Geometry g = popup();
    ASSERT_TRUE(g.viewable);
    EXPECT_LE(g.x + g.width, c.right);
    EXPECT_LE(g.y + g.height, c.bottom);
    // The level "More" opens in place, at its own size: still inside.
    desk.xdotool({"key", "Down", "Down", "Right"});
    pumpUntil(
        *desk.window, [] { return false; }, 300);
    g = popup();
    EXPECT_LE(g.x + g.width, c.right);
    EXPECT_LE(g.y + g.height, c.bottom);
    desk.owner->calls.clear();
    desk.xdotool({"key", "Escape"});
    ASSERT_TRUE(desk.waitFor("perform 0")) << desk.owner->joined();
  }
  XDeleteProperty(display, root, property);
}

}  // namespace

}  // namespace
}  // namespace agg_view_man_window_test_cpp
