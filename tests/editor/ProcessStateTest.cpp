// The editor is a guest in the host's process: after opening, using and closing it, the X error
// handlers, the locale, the signal handlers and the environment are as before, and a server
// that goes away does not end the process.
#include <clocale>
#include <csignal>
#include <cstring>

#include "AM_EditorDrive.h"
#include "AM_PopupWindow.h"
#include "LogCapture.h"
#include "XTestHost.h"

// POSIX leaves the declaration of this variable to the program; processState() walks it up to its
// null end.
extern char** environ;

namespace process_state_test_cpp {
namespace {

using namespace trx_test;

namespace {

int gHostErrors = 0;
int gHostIOErrors = 0;
// Stands for a handler the host installed: it only counts, so a test can tell whose errors reached
// it.
int hostErrorHandler(Display*, XErrorEvent*) {
  ++gHostErrors;
  return 0;
}
// Xlib ends the process by default once an I/O error handler returns, so an editor that let a lost
// connection get this far would take the host down.
int hostIOErrorHandler(Display*) {
  ++gHostIOErrors;
  return 0;
}

// Compared member by member, the lists in order, so a variable that was added, removed or moved
// counts as a change.
struct ProcessState {
  std::string locale;
  std::vector<std::string> environment;
  std::vector<std::pair<void*, int>> signals;
  bool operator==(const ProcessState&) const = default;
};

// Reads without changing anything: a null locale and a null new action are pure queries. The
// strings are copied, so later changes to the environment cannot alter an earlier snapshot.
ProcessState processState() {
  ProcessState state;
  state.locale = std::setlocale(LC_ALL, nullptr);
  for (char** e = environ; *e; ++e) state.environment.push_back(*e);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction action {};
    // Signal numbers the system does not let a program query are left out, the same ones in both
    // snapshots.
    if (sigaction(s, nullptr, &action) == 0)
      state.signals.push_back({reinterpret_cast<void*>(action.sa_handler), action.sa_flags});
  }
  return state;
}

class NoListener : public AM_PopupListener {
 public:
  void popupPointer(Pointer, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void popupKey(std::int32_t, std::uint32_t, std::int32_t) override {}
  void popupDismissed() override {}
};

}  // namespace

TEST(EditorProcessState, NothingProcessWideIsLeftChanged) {
  TRX_REQUIRE_DISPLAY();
  PrivateXServer server;
  ASSERT_TRUE(server.running());
  trx_test::LogCapture log;
  auto host = std::make_unique<XTestHost>();
  const XErrorHandler oldError = XSetErrorHandler(hostErrorHandler);
  const XIOErrorHandler oldIOError = XSetIOErrorHandler(hostIOErrorHandler);
  gHostErrors = 0;
  // Taken after the host has connected and set its handlers, so only what the editor does
  // afterwards can make a difference.
  const ProcessState before = processState();
  {
    // Declared before the window, which keeps a pointer to it, and so destroyed after it.
    RecordingClient client;
    AM_WindowsWindow window(640, 480, host->parent(), &client);
    ASSERT_TRUE(window.isOpen());
    AM_EditorDrive drive(window);
    AM_AGG_Context context;
    context.setWindow(&window);
    context.setBounds({0, 0, 640, 480});
    context.beginDraw();
    context.presentRect({0, 0, 640, 480}, false);
    host->sendButton(Window(window.windowId()), ButtonPress, 1, 3, 3);
    host->sendButton(Window(window.windowId()), ButtonRelease, 1, 3, 3, Button1Mask);
    ASSERT_TRUE(pumpUntil(window, [&] { return client.has("up 3 3"); }));
    drive.idle();
    ASSERT_TRUE(window.copyTextToClipboard("text"));
    EXPECT_EQ(window.pasteTextFromClipboard(), "text");
    window.setSize(320, 240);
    window.getWorkArea();
    {
      NoListener listener;
      AM_PopupWindow popup(window, listener);
      ASSERT_TRUE(popup.open(10, 10, 50, 50));
      popup.present();
    }
    // The host's window goes first: our calls that follow fail, quietly and only for us.
    host->destroyParent();
    // Destroying the parent destroyed the editor's window on the server as well, so requests
    // naming it now draw errors, which must not reach the host's counter.
    window.processEvents();
    context.presentRect({0, 0, 640, 480}, false);
  }
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  EXPECT_EQ(gHostErrors, 0);
  // Setting a handler returns the one in place, so this line both checks that the host's is still
  // installed and restores the older one.
  EXPECT_EQ(XSetErrorHandler(oldError), hostErrorHandler);
  EXPECT_EQ(XSetIOErrorHandler(oldIOError), hostIOErrorHandler);
  EXPECT_TRUE(processState() == before);
  // The host's own errors still reach the host's handler while an editor is open.
  XSetErrorHandler(hostErrorHandler);
  {
    RecordingClient client;
    // The first host's parent is gone by now, so this editor needs a parent of its own.
    XTestHost second;
    AM_WindowsWindow window(100, 100, second.parent(), &client);
    ASSERT_TRUE(window.isOpen());
    XDestroyWindow(host->display(), 0x3fffff0);  // no such window
    // Errors arrive asynchronously; the sync waits until this one has been delivered. The counter
    // was still zero, so exactly one is expected.
    XSync(host->display(), False);
    EXPECT_EQ(gHostErrors, 1);
  }
  XSetErrorHandler(oldError);
}

TEST(EditorProcessState, AServerThatGoesAwayDoesNotEndTheProcess) {
  TRX_REQUIRE_DISPLAY();
  auto server = std::make_unique<PrivateXServer>();
  ASSERT_TRUE(server->running());
  trx_test::LogCapture log;
  Window root = 0;
  {
    // Used only to learn the root window, and disconnected before the server ends: a host
    // connection still open could raise an I/O error of its own and blur the count.
    XTestHost host;
    root = DefaultRootWindow(host.display());
  }
  const XIOErrorHandler oldIOError = XSetIOErrorHandler(hostIOErrorHandler);
  gHostIOErrors = 0;
  RecordingClient client;
  {
    AM_WindowsWindow window(200, 100, root, &client);
    ASSERT_TRUE(window.isOpen());
    server.reset();  // the server ends
    AM_EditorDrive drive(window);
    // Repeated, so that the later passes run on a connection already lost.
    for (int i = 0; i < 3; ++i) drive.idle();
    std::vector<std::uint8_t> pixels(200 * 100 * 4, 0x80);
    // The row stride is 800 bytes, 200 pixels of four bytes each.
    window.present(pixels.data(), 800, 200, 100, {0, 0, 200, 100}, {0, 0, 200, 100});
    EXPECT_FALSE(window.copyTextToClipboard("gone"));
    EXPECT_EQ(window.pasteTextFromClipboard(), "");
    window.setSize(300, 300);
  }
  // The window must also be destroyed properly with no server left to answer.
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  EXPECT_EQ(gHostIOErrors, 0);
  XSetIOErrorHandler(oldIOError);
}

}  // namespace
}  // namespace process_state_test_cpp
