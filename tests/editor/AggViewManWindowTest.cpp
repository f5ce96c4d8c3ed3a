// The editor's view manager in a real window on a server of the test's own: its pop-up menus
// answered by the keyboard and the pointer (xdotool).
#include <X11/keysym.h>

#include "AM_AGG_ViewMan.h"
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

}  // namespace

}  // namespace
}  // namespace agg_view_man_window_test_cpp
