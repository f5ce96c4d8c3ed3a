#pragma once
// The editor bench in a real window: an X server of the test's own, a stand-in host's window of
// 400 x 300 on it, the editor's own view manager (AM_AGG_ViewMan) in that window. The fixture
// places its controls, then calls openWindow(); without a server there is no window and ready()
// stays false.
//
// Thread: [editor], the test's thread.
#include <memory>

#include "AM_AGG_ViewMan.h"
#include "AM_WindowsWindow.h"
#include "EditorBench.h"
#include "XTestHost.h"

namespace trx_test {

// A server of the test's own with the host's window (none when the server did not start).
struct HostOnOwnServer {
  HostOnOwnServer() {
    if (server.running()) host = std::make_unique<XTestHost>(400, 300);
  }
  PrivateXServer server;
  std::unique_ptr<XTestHost> host;
};

class WindowBench : public HostOnOwnServer,
                    public EditorBench<AM_AGG_ViewMan, view_test::TestInterface, NoScreen> {
 public:
  WindowBench() : EditorBench({.hostWindow = host ? AM_XWindowId(host->parent()) : 0}) {}
  ~WindowBench() {
    if (viewMan) viewMan->attachWindow(nullptr);
    window.reset();
  }
  // The editor's window in the host's, drawing the controls placed so far.
  void openWindow() {
    if (!host) return;
    window = std::make_unique<AM_WindowsWindow>(400, 300, host->parent(), viewMan.get());
    viewMan->attachWindow(window.get());
  }
  bool ready() const { return window && window->isOpen(); }

  std::unique_ptr<AM_WindowsWindow> window;
};

}  // namespace trx_test
