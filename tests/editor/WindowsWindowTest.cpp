// The editor window under a real X server: events sent to it by a stand-in host on its own
// connection, pixels read back from the server.
#include <X11/keysym.h>

#include "AM_WindowsWindow.h"
#include "LogCapture.h"
#include "XTestHost.h"

namespace windows_window_test_cpp {
namespace {

using namespace trx_test;

namespace {

struct Editor {
  XTestHost host;
  RecordingClient client;
  AM_WindowsWindow window;
  // Open, with the server's first exposure handled and the calls so far forgotten.
  Editor(int width = 1200, int height = 600) : window(width, height, host.parent(), &client) {
    if (!window.isOpen()) return;
    pumpUntil(window, [&] { return client.has("countdown 10"); });
    client.calls.clear();
  }
  Window id() const { return Window(window.windowId()); }
  // Sends the sentinel key z after what was sent and pumps until it arrived.
  void pumpThroughSentinel() {
    host.sendKey(id(), XK_z);
    ASSERT_TRUE(pumpUntil(window, [&] { return client.has("key 90 m0"); }));
  }
};

}  // namespace

TEST(EditorWindow, KeysThroughTheKeyTable) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;
  ASSERT_TRUE(editor.window.isOpen());
  struct Case {
    KeySym keysym;
    unsigned state;
    const char* passed;  // nullptr: nothing passed
  };
  const Case cases[] = {
      {XK_a, 0, "key 65 m0"},        {XK_7, 0, "key 55 m0"},
      {XK_F1, 0, "key 103 m0"},      {XK_F2, 0, "key 99 m0"},
      {XK_F3, 0, "key 115 m0"},      {XK_F4, 0, "key 105 m0"},
      {XK_F5, 0, "key 104 m0"},      {XK_Left, 0, "key 28 m0"},
      {XK_Right, 0, "key 29 m0"},    {XK_Up, 0, "key 30 m0"},
      {XK_Down, 0, "key 31 m0"},     {XK_Escape, 0, "key 27 m0"},
      {XK_space, 0, nullptr},        {XK_Return, 0, nullptr},
      {XK_F6, 0, nullptr},           {XK_a, ShiftMask, "key 65 m1"},
      {XK_u, Mod1Mask, "key 85 m8"}, {XK_7, ShiftMask | ControlMask, "key 55 m5"},
  };
  for (const Case& c : cases) {
    editor.client.calls.clear();
    editor.host.sendKey(editor.id(), c.keysym, c.state);
    editor.pumpThroughSentinel();
    std::vector<std::string> expected;
    if (c.passed) expected.push_back(c.passed);
    expected.push_back("key 90 m0");
    EXPECT_EQ(editor.client.inputCalls(), expected) << XKeysymToString(c.keysym);
  }
}

TEST(EditorWindow, ButtonsWheelAndModifierFlags) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;
  ASSERT_TRUE(editor.window.isOpen());
  const Window w = editor.id();
  auto& host = editor.host;
  host.sendButton(w, ButtonPress, 1, 10, 20);
  host.sendButton(w, ButtonRelease, 1, 11, 21, Button1Mask);
  host.sendButton(w, ButtonPress, 3, 30, 40);
  host.sendButton(w, ButtonRelease, 3, 30, 40, Button3Mask);
  host.sendButton(w, ButtonPress, 2, 5, 6, ShiftMask | ControlMask | Mod1Mask);
  host.sendButton(w, ButtonRelease, 2, 5, 6, Button2Mask);
  host.sendButton(w, ButtonPress, 1, 7, 8, Mod4Mask);
  host.sendButton(w, ButtonRelease, 1, 7, 8, Button1Mask);
  host.sendButton(w, ButtonPress, 4, 50, 60);
  host.sendButton(w, ButtonRelease, 4, 50, 60);
  host.sendButton(w, ButtonPress, 5, 50, 60, ControlMask);
  host.sendButton(w, ButtonPress, 6, 50, 60);  // horizontal wheel: not passed
  editor.pumpThroughSentinel();
  const std::vector<std::string> expected{"down 10 20 f0",     "up 11 21",     "down 30 40 f2",
                                          "up 30 40",          "down 5 6 f13", "up 5 6",
                                          "down 7 8 f2",       "up 7 8",       "wheel 50 60 f0 +1",
                                          "wheel 50 60 f4 -1", "key 90 m0"};
  EXPECT_EQ(editor.client.inputCalls(), expected);
  // Each release runs the periodic step right after the mouse-up.
  const auto& calls = editor.client.calls;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind("up ", 0) == 0) {
      ASSERT_LT(i + 1, calls.size());
      EXPECT_EQ(calls[i + 1], "step");
    }
}

TEST(EditorWindow, PressWhileAPressIsHandledIsIgnored) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;
  ASSERT_TRUE(editor.window.isOpen());
  const Window w = editor.id();
  bool nested = false;
  editor.client.onMouseDown = [&](float, float, std::int32_t) {
    if (!nested) {
      nested = true;
      // The handler pumps events again (as a modal loop would): the second press arrives now.
      editor.host.sendButton(w, ButtonPress, 1, 2, 2);
      editor.host.sendKey(w, XK_y);
      EXPECT_TRUE(pumpUntil(editor.window, [&] { return editor.client.has("key 89 m0"); }));
    }
    return true;  // tracking
  };
  editor.host.sendButton(w, ButtonPress, 1, 1, 1);
  ASSERT_TRUE(pumpUntil(editor.window, [&] { return editor.client.has("key 89 m0"); }));
  EXPECT_EQ(editor.client.count("down"), 1);
  // Still held: another press is ignored too, until the release.
  editor.host.sendButton(w, ButtonPress, 3, 3, 3);
  editor.host.sendButton(w, ButtonRelease, 1, 1, 1, Button1Mask);
  editor.host.sendButton(w, ButtonPress, 1, 4, 4);
  editor.pumpThroughSentinel();
  const std::vector<std::string> expected{"down 1 1 f0", "key 89 m0", "up 1 1", "down 4 4 f0",
                                          "key 90 m0"};
  EXPECT_EQ(editor.client.inputCalls(), expected);
  editor.host.sendButton(w, ButtonRelease, 1, 4, 4, Button1Mask);
  editor.client.calls.clear();
  editor.pumpThroughSentinel();

  // A click that closes another editor while its button is held leaves no press behind.
  {
    RecordingClient otherClient;
    otherClient.onMouseDown = [](float, float, std::int32_t) { return true; };
    AM_WindowsWindow other(100, 100, editor.host.parent(), &otherClient);
    ASSERT_TRUE(other.isOpen());
    editor.host.sendButton(Window(other.windowId()), ButtonPress, 1, 5, 5);
    ASSERT_TRUE(pumpUntil(other, [&] { return otherClient.has("down 5 5 f0"); }));
  }
  editor.client.calls.clear();
  editor.host.sendButton(w, ButtonPress, 1, 6, 6);
  editor.pumpThroughSentinel();
  EXPECT_TRUE(editor.client.has("down 6 6 f0"));
  editor.host.sendButton(w, ButtonRelease, 1, 6, 6, Button1Mask);
  editor.pumpThroughSentinel();
}

TEST(EditorWindow, MovesDragWithTimerStepsAndADragOutEndsThePress) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;
  ASSERT_TRUE(editor.window.isOpen());
  const Window w = editor.id();
  auto& host = editor.host;
  editor.client.onMouseDown = [](float, float, std::int32_t) { return true; };
  host.sendMotion(w, 100, 100);
  editor.pumpThroughSentinel();
  host.sendButton(w, ButtonPress, 1, 100, 100);
  editor.pumpThroughSentinel();
  editor.client.calls.clear();
  // Outside the window while the button is held: negative positions reach the client.
  host.sendMotion(w, -15, 700, Button1Mask);
  editor.pumpThroughSentinel();
  EXPECT_EQ(editor.client.calls, (std::vector<std::string>{"drag -15 700", "step", "key 90 m0"}));

  // A drag out of the editor ends the press: the next press is taken without a release.
  editor.client.onMouseDrag = [](float, float) { return true; };
  host.sendMotion(w, 300, 10, Button1Mask);
  host.sendButton(w, ButtonPress, 1, 20, 20);
  editor.client.calls.clear();
  editor.pumpThroughSentinel();
  EXPECT_EQ(editor.client.inputCalls(),
            (std::vector<std::string>{"drag 300 10", "down 20 20 f0", "key 90 m0"}));
  host.sendButton(w, ButtonRelease, 1, 20, 20, Button1Mask);
  editor.client.calls.clear();
  editor.pumpThroughSentinel();
  EXPECT_EQ(editor.client.inputCalls(), (std::vector<std::string>{"up 20 20", "key 90 m0"}));
}

TEST(EditorWindow, ExposeCopiesTheRootBoundsAndSetsTheCountdown) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;
  ASSERT_TRUE(editor.window.isOpen());
  // The server's own exposure after mapping (handled by the fixture), and one sent now.
  EXPECT_EQ(editor.client.countdown, 10);
  // Fractional bounds are rounded outwards.
  editor.client.rootBounds = {0.5f, 0.25f, 99.2f, 50.5f};
  editor.client.calls.clear();
  editor.client.countdown = 0;
  editor.host.sendExpose(editor.id(), 20, 20);
  editor.pumpThroughSentinel();
  EXPECT_EQ(editor.client.inputCalls(),
            (std::vector<std::string>{"countdown 10", "paint 0 0 100 51", "key 90 m0"}));
  editor.host.sendFocusIn(editor.id());
  ASSERT_TRUE(pumpUntil(editor.window, [&] { return editor.client.has("focus"); }));
}

TEST(EditorWindow, PresentedPixelsReachTheServer) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;
  ASSERT_TRUE(editor.window.isOpen());
  AM_AGG_Context context;
  context.setWindow(&editor.window);
  context.setBounds({0, 0, 1200, 600});
  context.beginDraw();
  context.setPaintRGBA(1, 0, 0, 1);
  context.fillRect({0, 0, 600, 600});
  context.setPaintRGBA(0, 0, 1, 1);
  context.fillRect({600, 0, 600, 600});
  context.setPaintRGBA(0, 1, 0, 1);
  context.fillRect({100, 100, 50, 50});
  editor.client.context = &context;
  editor.host.sendExpose(editor.id(), 1200, 600);
  ASSERT_TRUE(pumpUntil(editor.window, [&] { return editor.client.has("paint 0 0 1200 600"); }));
  auto& host = editor.host;
  const Window w = editor.id();
  EXPECT_EQ(host.pixel(w, 0, 0), 0xFF0000u);
  EXPECT_EQ(host.pixel(w, 599, 599), 0xFF0000u);
  EXPECT_EQ(host.pixel(w, 600, 0), 0x0000FFu);
  EXPECT_EQ(host.pixel(w, 1199, 599), 0x0000FFu);
  EXPECT_EQ(host.pixel(w, 100, 100), 0x00FF00u);
  EXPECT_EQ(host.pixel(w, 149, 149), 0x00FF00u);
  EXPECT_EQ(host.pixel(w, 150, 150), 0xFF0000u);
  // A local server takes the pixels through shared memory.
  EXPECT_TRUE(editor.window.presentedThroughSharedMemory());

  // A rectangle of the map goes only where it belongs; beyond the window nothing breaks.
  context.setPaintRGBA(1, 1, 1, 1);
  context.fillRect({1100, 500, 100, 100});
  context.presentRect({1100, 500, 50, 50}, false);
  EXPECT_EQ(host.pixel(w, 1120, 520), 0xFFFFFFu);
  EXPECT_EQ(host.pixel(w, 1170, 570), 0x0000FFu);
  const std::uint8_t* pixels = context.pixelMap()->buf();
  editor.window.present(pixels, 1200 * 4, 1200, 600, {0, 0, 1200, 600}, {-600, 300, 1200, 600});
  EXPECT_EQ(host.pixel(w, 0, 300), 0x0000FFu);
  // A stretched source: the 50 x 50 green square doubled into the top left corner.
  editor.window.present(pixels, 1200 * 4, 1200, 600, {100, 100, 50, 50}, {0, 0, 100, 100});
  EXPECT_EQ(host.pixel(w, 0, 0), 0x00FF00u);
  EXPECT_EQ(host.pixel(w, 99, 99), 0x00FF00u);
  EXPECT_EQ(host.pixel(w, 100, 0), 0xFF0000u);
  EXPECT_EQ(host.pixel(w, 0, 100), 0xFF0000u);
}

TEST(EditorWindow, WindowsShareOneConnectionClosedWithTheLast) {
  TRX_REQUIRE_DISPLAY();
  XTestHost host;
  const int baseline = openDescriptorCount();
  ASSERT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  RecordingClient first, second;
  auto one = std::make_unique<AM_WindowsWindow>(600, 300, host.parent(), &first);
  ASSERT_TRUE(one->isOpen());
  const int withOne = openDescriptorCount();
  EXPECT_EQ(withOne, baseline + 1);  // the connection's socket
  auto two = std::make_unique<AM_WindowsWindow>(600, 300, host.parent(), &second);
  ASSERT_TRUE(two->isOpen());
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 2);
  EXPECT_EQ(one->connectionFd(), two->connectionFd());
  EXPECT_EQ(openDescriptorCount(), withOne);

  // Each window's events reach its own client, whichever window read them.
  host.sendKey(Window(one->windowId()), XK_q);
  host.sendKey(Window(two->windowId()), XK_w);
  ASSERT_TRUE(pumpUntil(*one, [&] { return first.has("key 81 m0"); }));
  ASSERT_TRUE(pumpUntil(*two, [&] { return second.has("key 87 m0"); }));
  EXPECT_FALSE(first.has("key 87 m0"));
  EXPECT_FALSE(second.has("key 81 m0"));

  one.reset();
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 1);
  EXPECT_EQ(openDescriptorCount(), withOne);
  host.sendKey(Window(two->windowId()), XK_e);
  EXPECT_TRUE(pumpUntil(*two, [&] { return second.has("key 69 m0"); }));
  two.reset();
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  EXPECT_EQ(openDescriptorCount(), baseline);
}

TEST(EditorWindow, ResizeAsksTheHostAndResizesOnlyTheEditorWindow) {
  TRX_REQUIRE_DISPLAY();
  Editor editor;  // the host's frame is 120 pixels wider than the editor
  ASSERT_TRUE(editor.window.isOpen());
  std::vector<std::pair<int, int>> asked;
  editor.window.setHostResizeRequest([&](std::int32_t w, std::int32_t h) {
    asked.push_back({w, h});
  });
  ASSERT_TRUE(editor.window.setSize(800, 400));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{800, 400}}));
  const auto mine = editor.host.geometry(editor.id());
  EXPECT_EQ(mine.width, 800);
  EXPECT_EQ(mine.height, 400);
  EXPECT_EQ(mine.parent, editor.host.parent());
  const auto frame = editor.host.geometry(editor.host.parent());
  EXPECT_EQ(frame.width, 1320);
  EXPECT_EQ(frame.height, 700);
  // Sizes X cannot make are refused; nothing changes and the host is not asked.
  trx_test::LogCapture log;
  EXPECT_FALSE(editor.window.setSize(0, 400));
  EXPECT_FALSE(editor.window.setSize(800, 40000));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(editor.window.width(), 800);
  EXPECT_EQ(editor.host.geometry(editor.id()).width, 800);
}

TEST(EditorWindow, HostWindowGoneOrMissing) {
  TRX_REQUIRE_DISPLAY();
  trx_test::LogCapture log;
  {
    // The host destroys its window before closing the editor.
    auto editor = std::make_unique<Editor>();
    ASSERT_TRUE(editor->window.isOpen());
    editor->host.destroyParent();
    editor->window.processEvents();
    EXPECT_FALSE(editor->window.setSize(0, 0));
    editor->window.setSize(300, 300);
    editor.reset();
  }
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  // A parent that is no window: the editor does not open, and says why.
  XTestHost host;
  RecordingClient client;
  AM_WindowsWindow window(600, 300, 0x3fffff1, &client);
  EXPECT_FALSE(window.isOpen());
  EXPECT_EQ(window.connectionFd(), -1);
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  EXPECT_TRUE(log.contains("cannot open a window in the host's window"));
  window.processEvents();
  window.timerStep();
  EXPECT_TRUE(client.calls.empty());
}

}  // namespace
}  // namespace windows_window_test_cpp
