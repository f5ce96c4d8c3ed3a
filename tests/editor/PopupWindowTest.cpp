// The popup primitive on a server of the test's own, driven by the real pointer and keyboard
// (xdotool), and the work area of the screen.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "AM_PopupWindow.h"
#include "XTestHost.h"

namespace popup_window_test_cpp {
namespace {

using namespace trx_test;

namespace {

// Turns every callback into one line of text, kept in order of arrival, so a test can wait for and
// compare whole events such as "press 40 30 b1 f0". The tests match these lines exactly, so a
// change to the wording or the field order here must be made in their literals too.
class RecordingListener : public AM_PopupListener {
 public:
  std::vector<std::string> calls;
  std::function<void()> onDismissed;
  void popupPointer(Pointer kind, std::int32_t x, std::int32_t y, std::int32_t button,
                    std::int32_t flags) override {
    const char* name = kind == Pointer::Motion  ? "motion"
                       : kind == Pointer::Press ? "press"
                                                : "release";
    calls.push_back(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) + " b" +
                    std::to_string(button) + " f" + std::to_string(flags));
  }
  void popupKey(std::int32_t code, std::uint32_t keysym, std::int32_t modifiers) override {
    calls.push_back("key " + std::to_string(code) + " " + XKeysymToString(keysym) + " m" +
                    std::to_string(modifiers));
  }
  void popupDismissed() override {
    // Recorded before the callback runs, since the callback may destroy the popup; a waiting test
    // still finds the line afterwards.
    calls.push_back("dismissed");
    if (onDismissed) onDismissed();
  }
  // Matches the whole line and does not consume it, so an event recorded earlier also satisfies a
  // later wait for the same text.
  bool has(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

// The popup holds on to the listener and the base's window, so it is declared last and destroyed
// first.
struct PopupEditor : PrivateEditor {
  RecordingListener listener;
  std::unique_ptr<AM_PopupWindow> popup;
  PopupEditor() : PrivateEditor(800, 600) {
    // Without a window the popup stays null, which is why each test asserts ready() before it
    // touches the popup.
    if (window) popup = std::make_unique<AM_PopupWindow>(*window, listener);
  }
  void xdotool(const std::vector<std::string>& arguments) { runXdotool(arguments); }
  bool waitFor(const std::string& call) {
    return pumpUntil(*window, [&] { return listener.has(call); });
  }
};

}  // namespace

TEST(EditorPopup, OpensAtItsScreenPositionAndShowsItsPixels) {
  TRX_REQUIRE_DISPLAY();
  PopupEditor editor;
  ASSERT_TRUE(editor.ready());
  ASSERT_TRUE(editor.popup->open(300, 200, 160, 90));
  AM_AGG_Context& context = editor.popup->context();
  context.beginDraw();
  context.setPaintRGBA(0, 0.5f, 1, 1);
  context.fillRect({0, 0, 160, 90});
  context.setPaintRGBA(1, 1, 0, 1);
  // The yellow stripe covers rows 30 to 59 over the blue ground, so one pixel above it and one
  // inside it tell both fills apart.
  context.fillRect({0, 30, 160, 30});
  editor.popup->present();
  const Window popup = Window(editor.popup->windowId());
  const auto geometry = editor.host->geometry(popup);
  EXPECT_EQ(geometry.x, 300);
  EXPECT_EQ(geometry.y, 200);
  EXPECT_EQ(geometry.width, 160);
  EXPECT_EQ(geometry.height, 90);
  EXPECT_TRUE(geometry.overrideRedirect);
  EXPECT_TRUE(geometry.viewable);
  EXPECT_EQ(geometry.parent, DefaultRootWindow(editor.host->display()));
  EXPECT_TRUE(editor.popup->hasGrab());
  const std::uint32_t blue = editor.host->pixel(popup, 5, 5);
  EXPECT_EQ(blue & 0xFF, 0xFFu);
  // Half intensity is 127.5 of 255, so the rounding may go either way.
  EXPECT_NEAR(int((blue >> 8) & 0xFF), 128, 2);
  // Row 45 lies in the stripe. The screen point read next, 350 245, is 50 45 in the popup once its
  // origin 300 200 is taken off, so it must show the same yellow.
  EXPECT_EQ(editor.host->pixel(popup, 100, 45), 0xFFFF00u);
  // Seen on the screen at its place, above the editor.
  EXPECT_EQ(editor.host->pixel(DefaultRootWindow(editor.host->display()), 350, 245), 0xFFFF00u);
  // Opened again elsewhere with another size: the same window, moved.
  ASSERT_TRUE(editor.popup->open(20, 30, 40, 50));
  EXPECT_EQ(Window(editor.popup->windowId()), popup);
  EXPECT_EQ(editor.host->geometry(popup).x, 20);
  EXPECT_EQ(editor.popup->context().pixelMap()->width(), 40);
  // An empty size is refused, even though the popup has been open before.
  EXPECT_FALSE(editor.popup->open(0, 0, 0, 10));
}

TEST(EditorPopup, PointerAndKeysReachTheListenerUntilEscape) {
  TRX_REQUIRE_DISPLAY();
  PopupEditor editor;
  ASSERT_TRUE(editor.ready());
  ASSERT_TRUE(editor.popup->open(300, 200, 160, 90));
  editor.xdotool({"mousemove", "340", "230"});
  // Positions are relative to the popup: 340 - 300 = 40 and 230 - 200 = 30.
  ASSERT_TRUE(editor.waitFor("motion 40 30 b0 f0"));
  editor.xdotool({"click", "1"});
  // The release comes after its press, so once it is here the press can be checked without another
  // wait.
  ASSERT_TRUE(editor.waitFor("release 40 30 b1 f0"));
  EXPECT_TRUE(editor.listener.has("press 40 30 b1 f0"));
  // With the grab, moves outside the popup come too.
  editor.xdotool({"mousemove", "250", "150"});
  // Left of and above the popup the coordinates turn negative: 250 - 300 = -50 and 150 - 200 =
  // -50.
  ASSERT_TRUE(editor.waitFor("motion -50 -50 b0 f0"));
  editor.xdotool({"key", "a", "Return", "shift+Down"});
  // The last key of the three is awaited, so the two before it have been recorded by then. Shift
  // shows as modifier 1.
  ASSERT_TRUE(editor.waitFor("key 31 Down m1"));
  // The code is that of the capital letter, 65, while the keysym keeps the case typed.
  EXPECT_TRUE(editor.listener.has("key 65 a m0"));
  EXPECT_TRUE(editor.listener.has("key 13 Return m0"));
  editor.xdotool({"key", "Escape"});
  ASSERT_TRUE(editor.waitFor("dismissed"));
  EXPECT_FALSE(editor.popup->isOpen());
  // Closing only unmaps the window; its id stays valid and can still be asked for its geometry.
  EXPECT_FALSE(editor.host->geometry(Window(editor.popup->windowId())).viewable);
  // The pointer and the keyboard are free again.
  Display* host = editor.host->display();
  // The server refuses a grab while another client holds the device, so success on the host's own
  // connection shows that the popup has let go.
  EXPECT_EQ(XGrabPointer(host, editor.host->parent(), False, ButtonPressMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime),
            GrabSuccess);
  XUngrabPointer(host, CurrentTime);
  EXPECT_EQ(
      XGrabKeyboard(host, editor.host->parent(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
      GrabSuccess);
  XUngrabKeyboard(host, CurrentTime);
  // The ungrab requests may still sit in Xlib's buffer; the sync sends them and waits until the
  // server has handled them.
  XSync(host, False);
}

TEST(EditorPopup, APressOutsideDismissesEvenOverTheEditor) {
  TRX_REQUIRE_DISPLAY();
  PopupEditor editor;
  ASSERT_TRUE(editor.ready());
  ASSERT_TRUE(editor.popup->open(300, 200, 160, 90));
  // The listener closes its menu for good when told.
  editor.listener.onDismissed = [&] { editor.popup.reset(); };
  editor.xdotool({"mousemove", "100", "100", "click", "1"});  // over the editor window
  ASSERT_TRUE(editor.waitFor("dismissed"));
  // The listener destroyed the popup from within the popup's own call, so the popup must not touch
  // its members once popupDismissed() has returned.
  EXPECT_EQ(editor.popup, nullptr);
  for (const auto& call : editor.listener.calls)
    EXPECT_EQ(call.rfind("press", 0), std::string::npos);
  // The press went to the popup, not to the editor.
  editor.window->processEvents();
  // Events still queued for the editor were taken just before, so a press that had leaked through
  // would be counted here.
  EXPECT_EQ(editor.client.count("down"), 0);
  // Afterwards the editor gets the pointer again.
  editor.xdotool({"click", "1"});
  EXPECT_TRUE(pumpUntil(*editor.window, [&] { return editor.client.has("down 100 100 f0"); }));
}

TEST(EditorPopup, WorkAreaOfTheScreen) {
  TRX_REQUIRE_DISPLAY();
  PopupEditor editor;
  ASSERT_TRUE(editor.ready());
  Display* host = editor.host->display();
  const Window root = DefaultRootWindow(host);
  auto area = editor.window->getWorkArea();
  EXPECT_TRUE(area.valid);
  EXPECT_EQ(area.x, 0);
  EXPECT_EQ(area.width, 1280);
  // With no desktop properties set yet, the work area is the whole screen.
  EXPECT_EQ(area.height, 800);
  // A desktop's work areas per desktop, the current one second.
  const long areas[] = {0, 0, 1280, 800, 64, 30, 1216, 740};
  // Xlib takes format 32 property data as an array of long, also where long has 64 bits; a 32-bit
  // integer type would be misread there.
  const long current = 1;
  const Atom workArea = XInternAtom(host, "_NET_WORKAREA", False);
  const Atom desktop = XInternAtom(host, "_NET_CURRENT_DESKTOP", False);
  XChangeProperty(host, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(areas), 8);
  XChangeProperty(host, root, desktop, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&current), 1);
  // The properties are set on the host's connection, so they must have reached the server before
  // the editor asks for them.
  XSync(host, False);
  area = editor.window->getWorkArea();
  EXPECT_TRUE(area.valid);
  // Each desktop takes four values, so desktop 1 starts at index 4: 64, 30, 1216, 740.
  EXPECT_EQ(area.x, 64);
  EXPECT_EQ(area.y, 30);
  EXPECT_EQ(area.width, 1216);
  EXPECT_EQ(area.height, 740);
  // A current desktop beyond the list: the first desktop's.
  const long beyond = 7;
  XChangeProperty(host, root, desktop, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&beyond), 1);
  XSync(host, False);
  // Desktop 7 would start at index 28 of a list of eight values, so the first four are used.
  EXPECT_EQ(editor.window->getWorkArea().x, 0);
  EXPECT_EQ(editor.window->getWorkArea().width, 1280);
}

}  // namespace
}  // namespace popup_window_test_cpp
