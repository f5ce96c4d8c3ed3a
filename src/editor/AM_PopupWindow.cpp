/*
 * Shows a pop-up's pixels either in an override-redirect X window or in an offscreen pixel map.
 * For the X window, open makes the pixel map, drawing goes through context(), and present copies
 * the result to the screen; an exposure repeats that copy. Input returns through the nested Events
 * object, which passes X events to the listener or ends the popup. Both directions depend on
 * mOpen: while it is false, events and present calls do nothing. The X calls go over the editor
 * window's connection, so that window must be open.
 */
#include "AM_PopupWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "AM_AGG_Context.h"
#include "AM_EditorKeys.h"
#include "AM_WindowsWindow.h"
#include "AM_XConnection.h"
#include "AM_XImagePresenter.h"

namespace {

constexpr std::int32_t kMaxPopupSide = 32767;
// Another client's grab (a host menu closing) may hold the pointer for a moment.
constexpr int kGrabAttempts = 20;
// Slept between attempts, not before the first: 20 attempts pause 19 times, so a refused pointer
// grab holds up open for about 95 ms.
constexpr auto kGrabPause = std::chrono::milliseconds(5);

}  // namespace

class AM_PopupWindow::Events final : public AM_XEventTarget {
 public:
  explicit Events(AM_PopupWindow& popup) : mPopup(popup) {}
  void handleXEvent(const XEvent& event) override {
    // Events queued before a close can still arrive after it; they are dropped here.
    if (!mPopup.mOpen) return;
    AM_PopupListener& listener = mPopup.mListener;
    switch (event.type) {
      case Expose:
        // The count tells how many exposures still follow. present copies the whole map, so one
        // copy at the last of them is enough.
        if (event.xexpose.count == 0) mPopup.present();
        break;
      case ButtonPress: {
        const auto& b = event.xbutton;
        // The grab reports positions relative to the popup, so they can be negative or too large.
        // At a width of 200, x = 199 is inside and x = 200 is outside.
        const bool inside = b.x >= 0 && b.y >= 0 && b.x < mPopup.mWidth && b.y < mPopup.mHeight;
        if (!inside) {
          mPopup.dismiss();  // the listener may have destroyed the popup: nothing after this
          return;
        }
        // X's state describes the buttons just before the press, so the pressed button is passed
        // as well.
        listener.popupPointer(AM_PopupListener::Pointer::Press, b.x, b.y, std::int32_t(b.button),
                              editorMouseFlags(b.state, std::int32_t(b.button)));
        break;
      }
      case ButtonRelease: {
        const auto& b = event.xbutton;
        // Not tested against the popup's bounds, unlike a press: a release outside still reaches
        // the listener.
        listener.popupPointer(AM_PopupListener::Pointer::Release, b.x, b.y, std::int32_t(b.button),
                              editorMouseFlags(b.state));
        break;
      }
      case MotionNotify: {
        const auto& m = event.xmotion;
        listener.popupPointer(AM_PopupListener::Pointer::Motion, m.x, m.y, 0,
                              editorMouseFlags(m.state));
        break;
      }
      case KeyPress: {
        const XKeyEvent& key = event.xkey;
        const std::uint32_t keysym = mPopup.mOwner.connection()->keysymOf(key);
        if (keysym == XK_Escape) {
          mPopup.dismiss();
          return;
        }
        // Both Enter keys become 13 before the key table is asked. A key the table lacks is still
        // reported, with code 0 and its keysym.
        const std::int32_t code =
            keysym == XK_Return || keysym == XK_KP_Enter ? 13 : editorKeyCodeForKeysym(keysym);
        listener.popupKey(code, keysym, editorKeyModifiers(key.state));
        break;
      }
      default:
        break;
    }
  }

 private:
  AM_PopupWindow& mPopup;
};

// Makes nothing on the X server; the window is created by the first successful open.
AM_PopupWindow::AM_PopupWindow(AM_WindowsWindow& owner, AM_PopupListener& listener)
    : mOwner(owner),
      mListener(listener),
      mEvents(std::make_unique<Events>(*this)),
      mPresenter(std::make_unique<AM_XImagePresenter>()) {}

AM_PopupWindow::~AM_PopupWindow() {
  AM_XConnection* connection = mOwner.connection();
  // A closed editor window has a null connection, which leaves nothing to make X calls with.
  if (!mWindow || !connection) return;
  AM_XConnection::Call call(*connection);
  if (mOpen) releaseGrabs();
  // Comes before mEvents is freed, so the connection keeps no pointer to a dead target.
  connection->removeTarget(Window(mWindow));
  mPresenter->release(*connection);
  if (!connection->broken()) XDestroyWindow(call.display(), Window(mWindow));
}

bool AM_PopupWindow::open(std::int32_t screenX, std::int32_t screenY, std::int32_t width,
                          std::int32_t height) {
  AM_XConnection* connection = mOwner.connection();
  if (!connection || width < 1 || height < 1 || width > kMaxPopupSide || height > kMaxPopupSide)
    return false;
  AM_XConnection::Call call(*connection);
  Display* display = call.display();
  if (connection->broken()) return false;
  // The X window is created once; later opens move, resize and map the same one.
  if (!mWindow) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // no window manager frame, placed where we say
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = connection->colormap();
    attributes.save_under = True;
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    const Window window = XCreateWindow(
        display, connection->root(), screenX, screenY, unsigned(width), unsigned(height), 0,
        connection->depth(), InputOutput, connection->visual(),
        CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWSaveUnder | CWEventMask,
        &attributes);
    const Atom type = connection->atom("_NET_WM_WINDOW_TYPE");
    const Atom menu = connection->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    // Format 32 makes Xlib read an array of longs, which is what an Atom is in memory, also where
    // a long has 64 bits.
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&menu), 1);
    // The round trip brings back a creation error. mWindow is still 0 then, so the next open tries
    // to create the window again.
    if (call.sync() != 0) return false;
    mWindow = window;
    // Delivered by the editor window's processEvents.
    connection->addTarget(window, mEvents.get(), &mOwner);
  } else {
    XMoveResizeWindow(display, Window(mWindow), screenX, screenY, unsigned(width),
                      unsigned(height));
  }
  mWidth = width;
  mHeight = height;
  // Replaces the earlier context, so a reference obtained from context() before this open is no
  // longer valid.
  mContext = std::make_unique<AM_AGG_Context>(width, height);
  XMapRaised(display, Window(mWindow));
  // The window must be mapped before the grabs, since X refuses to grab for a window that is not
  // viewable.
  call.sync();
  mOpen = true;

  mGrabbed = false;
  for (int attempt = 0; attempt < kGrabAttempts && !mGrabbed; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kGrabPause);
    // Not owner events: every pointer event comes to the popup, so a press on the editor
    // window is a press outside too.
    mGrabbed = XGrabPointer(display, Window(mWindow), False,
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                            GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  }
  // Neither grab decides the result: open returns true even when they are refused, and hasGrab
  // reports the pointer only.
  XGrabKeyboard(display, Window(mWindow), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  return true;
}

// Does not test the connection for null; the destructor and close do so before calling it.
void AM_PopupWindow::releaseGrabs() {
  AM_XConnection* connection = mOwner.connection();
  Display* display = connection->display();
  if (connection->broken()) return;
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  mGrabbed = false;
}

// Keeps the X window and the pixel map for later. A second call returns early because mOpen is
// already false.
void AM_PopupWindow::close() {
  AM_XConnection* connection = mOwner.connection();
  if (!mOpen || !connection) return;
  AM_XConnection::Call call(*connection);
  releaseGrabs();
  if (!connection->broken()) XUnmapWindow(call.display(), Window(mWindow));
  mOpen = false;
}

// Closes first, so the listener finds isOpen() false and the grabs gone. The callback must stay
// the last statement, as it may destroy this object.
void AM_PopupWindow::dismiss() {
  close();
  mListener.popupDismissed();
}

AM_AGG_Context& AM_PopupWindow::context() {
  // Before the first open a 1 x 1 map stands in, so the returned reference is never null.
  if (!mContext) mContext = std::make_unique<AM_AGG_Context>(1, 1);
  return *mContext;
}

void AM_PopupWindow::present() {
  AM_XConnection* connection = mOwner.connection();
  if (!mOpen || !connection || !mContext || !mContext->pixelMap()) return;
  const AM_PixelMap& map = *mContext->pixelMap();
  AM_XConnection::Call call(*connection, false);
  const AM_PixelRect all{0, 0, map.width(), map.height()};
  // The same rectangle serves as source and destination, so the map is shown unscaled from the
  // popup's top left corner.
  mPresenter->present(*connection, Window(mWindow), map.buf(), map.stride(), map.width(),
                      map.height(), all, all, mWidth, mHeight);
}

AM_OffscreenPopup::AM_OffscreenPopup() : mContext(std::make_unique<AM_AGG_Context>(1, 1)) {}

// Defined here because unique_ptr needs the complete AM_AGG_Context to delete it, and the header
// only declares that class.
AM_OffscreenPopup::~AM_OffscreenPopup() = default;

bool AM_OffscreenPopup::open(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) {
  // A refused size leaves the previous pixels, position and open state as they were.
  if (width < 1 || height < 1 || width > kMaxPopupSide || height > kMaxPopupSide) return false;
  mContext = std::make_unique<AM_AGG_Context>(width, height);
  mX = x;
  mY = y;
  mOpen = true;
  return true;
}
