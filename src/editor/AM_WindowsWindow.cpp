#include "AM_WindowsWindow.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <cmath>

#include "AM_DebugLog.h"
#include "AM_DragOut.h"
#include "AM_EditorKeys.h"
#include "AM_EditorWindowClient.h"
#include "AM_XConnection.h"
#include "AM_XDndSource.h"
#include "AM_XDndTarget.h"
#include "AM_XImagePresenter.h"

namespace {

// Shared by every editor window of the process: a press or a move whose handler pumps events
// again must not start another one.
std::atomic<std::int32_t> gButtonPressGuard{0};
std::atomic<std::int32_t> gMouseMoveGuard{0};
// A move with a button held runs the periodic step when more than this passed since the last.
constexpr std::int64_t kDragStepThresholdNs = 0;
constexpr std::int32_t kMaxWindowSide = 32767;
constexpr std::int32_t kPasteTimeoutMs = 1000;

bool validSize(std::int32_t width, std::int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxWindowSide && height <= kMaxWindowSide;
}

}  // namespace

class AM_WindowsWindow::Events final : public AM_XEventTarget {
 public:
  explicit Events(AM_WindowsWindow& window) : mWindow(window) {}
  void handleXEvent(const XEvent& event) override {
    if (dragOutEvent(event)) return;
    switch (event.type) {
      case ButtonPress:
        mWindow.onButtonPress(float(event.xbutton.x), float(event.xbutton.y),
                              std::int32_t(event.xbutton.button), event.xbutton.state);
        break;
      case ButtonRelease:
        mWindow.onButtonRelease(float(event.xbutton.x), float(event.xbutton.y),
                                std::int32_t(event.xbutton.button));
        break;
      case MotionNotify:
        mWindow.onMotion(float(event.xmotion.x), float(event.xmotion.y), event.xmotion.state);
        break;
      case KeyPress: {
        // Typed text first (an open text input takes every key), then the editor's key table
        // on column 0 of the key's keysyms: a letter's small form, a digit key's digit.
        if (textKey(event.xkey)) break;
        mWindow.onKey(mWindow.mConnection->keysymOf(event.xkey), event.xkey.state);
        break;
      }
      case Expose:
        if (event.xexpose.count == 0) mWindow.onExpose();
        break;
      case FocusIn:
        if (event.xfocus.detail != NotifyPointer && mWindow.mClient)
          mWindow.mClient->editorFocusIn();
        break;
      case FocusOut:
        if (event.xfocus.detail != NotifyPointer) mWindow.onFocusOut();
        break;
      case LeaveNotify:
        if (event.xcrossing.detail != NotifyInferior) mWindow.onLeave(event.xcrossing.mode);
        break;
      case ClientMessage:
        if (mWindow.mDndTarget) mWindow.mDndTarget->handleClientMessage(event.xclient);
        break;
      case UnmapNotify:
      case DestroyNotify:
        // Our own window only (StructureNotifyMask also reports its children's).
        if (event.xany.window == Window(mWindow.mWindow)) mWindow.pointerLost();
        break;
      default:
        break;
    }
  }

 private:
  // While a drag out runs it owns the pointer: moves go to it alone, Escape cancels it, and
  // the release ends it before the client hears the release.
  bool dragOutEvent(const XEvent& event) {
    AM_XDndSource* source = mWindow.mDndSource.get();
    if (!source || !source->active()) return false;
    switch (event.type) {
      case MotionNotify:
        source->pointerMoved(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.state,
                             event.xmotion.time);
        return true;
      case ButtonRelease:
        source->pointerReleased(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.state,
                                event.xbutton.time);
        return false;
      case KeyPress:
        if (mWindow.mConnection->keysymOf(event.xkey) != XK_Escape) return false;
        source->cancel();
        return true;
      default:
        return false;
    }
  }

  // The key as typed text for the client; true when the client (or the input method) took it.
  bool textKey(const XKeyEvent& event) {
    if (!mWindow.mClient) return false;
    std::string typed;
    bool filtered = false;
    const std::uint32_t keysym =
        mWindow.mConnection->keyText(event, mWindow.mInputContext, typed, filtered);
    if (filtered) return true;
    return mWindow.mClient->editorTextKey(keysym, typed.c_str(), editorKeyModifiers(event.state));
  }

  AM_WindowsWindow& mWindow;
};

AM_WindowsWindow::AM_WindowsWindow(std::int32_t width, std::int32_t height, AM_XWindowId parent,
                                   AM_EditorWindowClient* client)
    : mWidth(width), mHeight(height), mClient(client), mLastStepTime(AM_EditorDrive::nowNs()) {
  if (!validSize(width, height)) {
    AM_STD::debugPrintf("Editor: a window of %d x %d pixels cannot be made", width, height);
    return;
  }
  mConnection = AM_XConnection::acquire();
  if (!mConnection) return;
  mEvents = std::make_unique<Events>(*this);
  mPresenter = std::make_unique<AM_XImagePresenter>();
  Window window = 0;
  {
    AM_XConnection::Call call(*mConnection);
    Display* display = call.display();
    XSetWindowAttributes attributes{};
    // No background: the pixel map covers the window, so the server paints nothing first.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = mConnection->colormap();
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | FocusChangeMask | LeaveWindowMask | StructureNotifyMask;
    window = XCreateWindow(display, Window(parent), 0, 0, unsigned(width), unsigned(height), 0,
                           mConnection->depth(), InputOutput, mConnection->visual(),
                           CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XMapWindow(display, window);
    const int error = call.sync();
    if (error != 0 || mConnection->broken()) {
      AM_STD::debugPrintf("Editor: cannot open a window in the host's window 0x%x (X error %d)",
                          std::uint64_t(parent), error);
      if (error != BadWindow && window) XDestroyWindow(display, window);
      window = 0;
    } else {
      mConnection->addTarget(window, mEvents.get(), this);
    }
  }
  if (window) {
    mInputContext = mConnection->createInputContext(window);
  }
  if (!window) {
    mPresenter.reset();
    AM_XConnection::release();
    mConnection = nullptr;
    return;
  }
  mWindow = window;
  focus();
}

AM_WindowsWindow::~AM_WindowsWindow() { close(); }

void AM_WindowsWindow::close() {
  if (!mWindow) return;
  mDndTarget.reset();
  // A drag out still running ends as cancelled, its files' folder with it.
  mDndSource.reset();
  mDragOut.reset();
  {
    AM_XConnection::Call call(*mConnection);
    // Popups left open by mistake go quiet with the window.
    mConnection->removeQueue(this);
    mConnection->destroyInputContext(mInputContext);
    mInputContext = nullptr;
    mPresenter->release(*mConnection);
    // Hosts often destroy their window (and so ours) first: the error stays in the Call.
    if (!mConnection->broken()) XDestroyWindow(call.display(), Window(mWindow));
  }
  mWindow = 0;
  // A window closed while its press was held (a click that closed the editor) gets no release:
  // the other editors must take presses again.
  if (mHoldsPress) gButtonPressGuard = 0;
  mHoldsPress = false;
  AM_XConnection::release();
  mConnection = nullptr;
}

void AM_WindowsWindow::setDropClient(AM_EditorDropClient* client) {
  mDndTarget.reset();
  if (client && mWindow)
    mDndTarget = std::make_unique<AM_XDndTarget>(*mConnection, Window(mWindow), this, *client);
}

bool AM_WindowsWindow::dropDragActive() const { return mDndTarget && mDndTarget->dragActive(); }

bool AM_WindowsWindow::startDragOut(AM_Clipboard::Initiator& initiator) {
  if (!mWindow || dragOutActive()) return false;
  auto drag = std::make_unique<AM_DragOut>(initiator);
  if (drag->paths().empty()) {
    AM_STD::debugPrintf("Editor: a drag out of the editor without files");
    return false;
  }
  if (!mDndSource)
    mDndSource = std::make_unique<AM_XDndSource>(*mConnection, Window(mWindow), this);
  const bool started = mDndSource->start(
      drag->paths(), drag->allowedEffects(), [this](std::int32_t effect, bool droppedHere) {
        const std::unique_ptr<AM_DragOut> ended = std::move(mDragOut);
        if (ended) ended->finish(effect, droppedHere);
      });
  if (started) mDragOut = std::move(drag);
  return started;
}

bool AM_WindowsWindow::dragOutActive() const { return mDndSource && mDndSource->active(); }

int AM_WindowsWindow::connectionFd() const { return mConnection ? mConnection->fd() : -1; }

std::int32_t AM_WindowsWindow::openWindowCount() { return AM_XConnection::userCount(); }

void AM_WindowsWindow::focus() {
  // The window may not be viewable yet (its host window still unmapped): the error is dropped.
  AM_XConnection::Call call(*mConnection);
  XSetInputFocus(call.display(), Window(mWindow), RevertToParent, CurrentTime);
}

void AM_WindowsWindow::processEvents() {
  if (!mWindow) return;
  mConnection->readEvents();
  mConnection->deliver(this);
}

void AM_WindowsWindow::processQueuedEvents() {
  if (!mWindow) return;
  mConnection->readEvents(false);
  mConnection->deliver(this);
}

void AM_WindowsWindow::timerStep() {
  if (!mWindow || !mClient) return;
  if (mDndTarget) mDndTarget->step(AM_EditorDrive::nowNs());
  if (mDndSource) mDndSource->step(AM_EditorDrive::nowNs());
  if (++mStepsSinceViewableCheck >= kViewableCheckSteps) {
    mStepsSinceViewableCheck = 0;
    refreshViewable();
  }
  if (mViewable)
    mClient->editorTimerStep();
  else
    mClient->editorHiddenStep();
}

void AM_WindowsWindow::refreshViewable() {
  const bool viewable = askViewable(mViewable);
  if (viewable == mViewable) return;
  // A window that became viewable without an exposure (a server that kept its pixels) is
  // brought up to date as an exposed one.
  if (viewable)
    onExpose();
  else
    mViewable = false;
}

void AM_WindowsWindow::onButtonPress(float x, float y, std::int32_t button, std::uint32_t state) {
  if (!mClient) return;
  if (button == 4 || button == 5) {
    focus();
    mClient->editorMouseWheel(x, y, editorMouseFlags(state), button == 4 ? 1.0f : -1.0f);
    return;
  }
  if (button < 1 || button > 3) return;  // horizontal wheel and extra buttons
  std::int32_t expected = 0;
  if (!gButtonPressGuard.compare_exchange_strong(expected, 1)) return;
  focus();
  // X holds the pointer for this window while the button is down, so a tracking control keeps
  // getting moves outside the window without a capture call.
  mHoldsPress = true;
  if (!mClient->editorMouseDown(x, y, editorMouseFlags(state, button))) {
    gButtonPressGuard = 0;
    mHoldsPress = false;
  }
}

void AM_WindowsWindow::onButtonRelease(float x, float y, std::int32_t button) {
  if (!mClient || button < 1 || button > 3) return;
  mLastStepTime = AM_EditorDrive::nowNs();
  mClient->editorMouseUp(x, y);
  mClient->editorTimerStep();
  // A release of a press this window lost (X sends it to the window under the pointer) does not
  // free another window's press.
  if (mHoldsPress) gButtonPressGuard = 0;
  mHoldsPress = false;
}

void AM_WindowsWindow::onLeave(int mode) {
  if (!mClient) return;
  // While a button is held X keeps the pointer for this window and a leave is a drag out of it,
  // unless X took the pointer away: a grab's leave, or a window that is no longer viewable.
  if (mHoldsPress && mode == NotifyNormal && askViewable(false)) return;
  pointerLost();
}

void AM_WindowsWindow::onFocusOut() {
  if (mHoldsPress && !askViewable(false)) pointerLost();
}

void AM_WindowsWindow::pointerLost() {
  if (mHoldsPress) gButtonPressGuard = 0;
  mHoldsPress = false;
  if (mClient) mClient->editorPointerLost();
}

bool AM_WindowsWindow::askViewable(bool unknown) {
  if (!mWindow) return false;
  AM_XConnection::Call call(*mConnection, false);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(call.display(), Window(mWindow), &attributes)) return unknown;
  return attributes.map_state == IsViewable;
}

void AM_WindowsWindow::onMotion(float x, float y, std::uint32_t state) {
  if (!mClient) return;
  std::int32_t expected = 0;
  if (!gMouseMoveGuard.compare_exchange_strong(expected, 1)) return;
  bool draggedOut = false;
  if (state & (Button1Mask | Button2Mask | Button3Mask)) {
    draggedOut = mClient->editorMouseDrag(x, y);
    // Hosts may starve the timer during a drag; the moves keep the editor updating.
    const std::int64_t now = AM_EditorDrive::nowNs();
    if (now - mLastStepTime > kDragStepThresholdNs) {
      mClient->editorTimerStep();
      mLastStepTime = now;
    }
  } else {
    mClient->editorMouseMove(x, y);
  }
  gMouseMoveGuard = 0;
  if (draggedOut) {
    gButtonPressGuard = 0;
    mHoldsPress = false;
  }
}

void AM_WindowsWindow::onKey(std::uint32_t keysym, std::uint32_t state) {
  const std::int32_t code = editorKeyCodeForKeysym(keysym);
  if (code != 0 && mClient) mClient->editorKeyEvent(code, editorKeyModifiers(state));
}

void AM_WindowsWindow::onExpose() {
  if (!mClient) return;
  if (!mViewable) {
    // Shown again: what changed while it was hidden is taken in and drawn before the paint.
    mViewable = true;
    mStepsSinceViewableCheck = 0;
    if (mBeforeShown) mBeforeShown();
    mClient->editorTimerStep();
  }
  const AM_Rect bounds = mClient->editorRootBounds();
  // Whole pixels, rounded outwards.
  const float left = std::floor(bounds.x), top = std::floor(bounds.y);
  const float right = std::ceil(bounds.x + bounds.width);
  const float bottom = std::ceil(bounds.y + bounds.height);
  mClient->editorSetRedrawCountdown(10);
  mClient->editorPaint(AM_Rect{left, top, right - left, bottom - top});
}

bool AM_WindowsWindow::setSize(std::int32_t width, std::int32_t height) {
  if (!validSize(width, height)) {
    AM_STD::debugPrintf("Editor: the size %d x %d is refused", width, height);
    return false;
  }
  mWidth = width;
  mHeight = height;
  if (mWindow) {
    AM_XConnection::Call call(*mConnection);
    XResizeWindow(call.display(), Window(mWindow), unsigned(width), unsigned(height));
  }
  // The host's windows are the host's: it is asked, never resized from here.
  if (mHostResize) mHostResize(width, height);
  return true;
}

void AM_WindowsWindow::present(const std::uint8_t* pixels, std::int32_t stride, std::int32_t width,
                               std::int32_t height, const AM_PixelRect& source,
                               const AM_PixelRect& destination) {
  if (!mWindow) return;
  ++mPresentCount;
  AM_XConnection::Call call(*mConnection, false);
  mPresenter->present(*mConnection, Window(mWindow), pixels, stride, width, height, source,
                      destination, mWidth, mHeight);
}

bool AM_WindowsWindow::presentedThroughSharedMemory() const {
  return mPresenter && mPresenter->usedSharedMemory();
}

bool AM_WindowsWindow::copyTextToClipboard(const std::string& utf8) {
  return mWindow && mConnection->setClipboardText(utf8);
}

std::string AM_WindowsWindow::pasteTextFromClipboard() {
  return mWindow ? mConnection->clipboardText(kPasteTimeoutMs) : std::string();
}

bool AM_WindowsWindow::copyFilesToClipboard(const std::vector<std::filesystem::path>& paths) {
  return mWindow && mConnection->setClipboardFiles(paths);
}

std::vector<std::filesystem::path> AM_WindowsWindow::pasteFilesFromClipboard() {
  if (!mWindow) return {};
  return mConnection->clipboardFiles(kPasteTimeoutMs);
}

AM_WorkArea AM_WindowsWindow::getWorkArea() {
  return mWindow ? mConnection->workArea() : AM_WorkArea{};
}

AM_PointerState AM_WindowsWindow::queryPointer() {
  AM_PointerState pointer;
  if (!mWindow) return pointer;
  AM_XConnection::Call call(*mConnection, false);
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (XQueryPointer(call.display(), Window(mWindow), &root, &child, &rootX, &rootY, &x, &y,
                    &mask)) {
    pointer = {rootX, rootY, x, y, editorMouseFlags(mask), true};
  }
  return pointer;
}

bool AM_WindowsWindow::toScreen(std::int32_t x, std::int32_t y, std::int32_t& screenX,
                                std::int32_t& screenY) {
  if (!mWindow) return false;
  AM_XConnection::Call call(*mConnection, false);
  Window child = 0;
  int outX = 0, outY = 0;
  if (!XTranslateCoordinates(call.display(), Window(mWindow), mConnection->root(), x, y, &outX,
                             &outY, &child))
    return false;
  screenX = outX;
  screenY = outY;
  return true;
}
