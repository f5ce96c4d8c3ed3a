// The checking host's read-back of an editor's picture against the shared X display.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "EditorHost.h"
// Last: Xlib's macros (None, Bool) break the headers above.
#include <X11/Xlib.h>

namespace editor_host_test_cpp {
namespace {

// Another client's window: the plug-in's editor inside the host's window, or some program's
// top-level window, filled with one colour. Like the editor's, its background is none: what it
// shows is what it drew.
struct ClientWindow {
  Display* display = XOpenDisplay(nullptr);
  Window window = 0;
  ClientWindow(unsigned long parent, int width, int height, unsigned long colour) {
    if (!display) return;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    window = XCreateWindow(display, parent ? parent : DefaultRootWindow(display), 0, 0,
                           unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixmap, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, colour);
    XFillRectangle(display, window, gc, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(display, gc);
    XSync(display, False);
  }
  // Closing the connection takes its windows (the editor's may be gone with the host's already).
  ~ClientWindow() {
    if (display) XCloseDisplay(display);
  }
};

int pixelsOf(const trx_check::Picture& picture, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t p : picture.pixels) n += p == colour;
  return n;
}

// Several hosts share a display, and desktops put other programs' windows over a plug-in's:
// the editor's picture is what the editor drew, not what lies over it on the screen (undefined
// for a covered window; Xvfb answers black).
TEST(EditorHost, ReadsTheEditorsOwnPixelsUnderAnotherClientsWindow) {
  std::unique_ptr<trx_check::EditorHost> host = trx_check::EditorHost::open();
  if (!host) GTEST_SKIP() << "no X display for the editor tests";
  const unsigned long parent = host->makeParent(120, 30);
  ClientWindow editor(parent, 120, 30, 0x00ff00);
  ASSERT_NE(editor.window, 0u);
  ASSERT_EQ(pixelsOf(host->capture(parent), 0x00ff00), 120 * 30) << "uncovered";

  for (const unsigned long colour : {0x0000ffUL, 0x000000UL}) {
    ClientWindow cover(0, 300, 200, colour);  // over the host's window, at the same corner
    ASSERT_NE(cover.window, 0u);
    const trx_check::Picture covered = host->capture(parent);
    EXPECT_EQ(covered.width, 120);
    EXPECT_EQ(pixelsOf(covered, 0x00ff00), 120 * 30) << "under a window of colour " << colour;
  }
  // Uncovered again, without a repaint of the editor's.
  EXPECT_EQ(pixelsOf(host->capture(parent), 0x00ff00), 120 * 30) << "uncovered again";
  host->destroyParent(parent);
}

}  // namespace
}  // namespace editor_host_test_cpp
