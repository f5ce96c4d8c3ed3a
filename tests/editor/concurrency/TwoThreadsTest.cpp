// Editors driven from two threads at once (as a VST2 editor on a host's plug-in thread beside a
// VST3 editor on its UI thread): they share the process's one X connection, each gets its own
// events on its own thread, and presenting, clipboard and timer steps do not race.
#include <X11/keysym.h>

#include <atomic>
#include <thread>

#include "XTestHost.h"

using namespace trx_test;

TEST(EditorThreads, TwoEditorsOnTwoThreadsShareTheConnection) {
  TRX_REQUIRE_DISPLAY();
  XTestHost host;
  constexpr int kKeys = 40;
  std::atomic<int> ready{0};
  std::atomic<bool> sendingDone{false};
  Window windows[2] = {0, 0};
  std::atomic<Window> published[2];
  published[0] = 0;
  published[1] = 0;
  int received[2] = {0, 0};
  int foreign[2] = {0, 0};

  auto editorThread = [&](int index) {
    RecordingClient client;
    AM_WindowsWindow window(300, 200, host.parent(), &client);
    if (!window.isOpen()) {
      ++ready;
      return;
    }
    AM_AGG_Context context;
    context.setWindow(&window);
    context.setBounds({0, 0, 300, 200});
    published[index] = Window(window.windowId());
    ++ready;
    const std::string mine = index == 0 ? "key 65 m0" : "key 66 m0";
    const std::string theirs = index == 0 ? "key 66 m0" : "key 65 m0";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.count(mine) < kKeys && std::chrono::steady_clock::now() < deadline) {
      window.processEvents();
      context.beginDraw();
      context.setPaintRGBA(float(index), 0.5f, 0.2f, 1);
      context.fillRect({0, 0, 300, 200});
      context.presentRect({0, 0, 300, 200}, false);
      window.timerStep();
      window.copyTextToClipboard(index == 0 ? "left" : "right");
      window.pasteTextFromClipboard();
      window.queryPointer();
    }
    received[index] = client.count(mine);
    foreign[index] = client.count(theirs);
    // Stay open until the other thread is done sending to us.
    while (!sendingDone) window.processEvents();
  };
  std::thread first(editorThread, 0), second(editorThread, 1);
  while (ready < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  windows[0] = published[0];
  windows[1] = published[1];
  ASSERT_NE(windows[0], 0u);
  ASSERT_NE(windows[1], 0u);
  for (int i = 0; i < kKeys; ++i) {
    host.sendKey(windows[0], XK_a);
    host.sendKey(windows[1], XK_b);
  }
  // The threads count; the sends are done.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sendingDone = true;
  first.join();
  second.join();
  EXPECT_EQ(received[0], kKeys);
  EXPECT_EQ(received[1], kKeys);
  EXPECT_EQ(foreign[0], 0);
  EXPECT_EQ(foreign[1], 0);
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
}
