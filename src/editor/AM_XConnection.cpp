/*
 * Runs one X connection that its users share by count, and keeps its errors apart from the host's
 * Xlib handlers. Xlib work is done inside a Call, which holds the recursive lock and, when
 * outermost, traps this display's errors. Events travel in two steps: readEvents passes them to
 * route, which handles clipboard events at once and queues the others by window, and deliver later
 * hands one queue to its targets. A window's events are kept only after addTarget has registered
 * it.
 */
#include "AM_XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_TextUtils.h"

namespace {

// Guards creating and deleting gConnection. The count is atomic so that userCount() can read it
// without this lock.
std::mutex gUsersMutex;
AM_XConnection* gConnection = nullptr;
std::atomic<std::int32_t> gUsers{0};

// Set while a Call of ours has its handlers installed (one Call at a time holds the lock).
std::atomic<AM_XConnection*> gTrapping{nullptr};
// Xlib's handlers are process-wide, so the host's are kept here while ours are installed, both to
// pass on errors of other displays and to put them back.
XErrorHandler gPreviousErrorHandler = nullptr;
XIOErrorHandler gPreviousIOErrorHandler = nullptr;

}  // namespace

// Keeps only the first error since the last reset, as later ones often just follow from it: after
// codes 3 and 9, mFirstError is still 3. A code of 0 is stored as -1, because 0 means "no error".
int onXError(Display* display, XErrorEvent* event) {
  AM_XConnection* ours = gTrapping.load();
  if (ours && display == ours->mDisplay) {
    int expected = 0;
    ours->mFirstError.compare_exchange_strong(expected, event->error_code ? event->error_code : -1);
    return 0;
  }
  return gPreviousErrorHandler ? gPreviousErrorHandler(display, event) : 0;
}

int onXIOError(Display* display) {
  AM_XConnection* ours = gTrapping.load();
  if (ours && display == ours->mDisplay) {
    // Once this handler returns, Xlib calls the display's exit handler, which open() has replaced
    // with onXIOExit; the default one would end the process.
    ours->mBroken = true;
    return 0;
  }
  return gPreviousIOErrorHandler ? gPreviousIOErrorHandler(display) : 0;
}

// Per display (not process-wide): a lost server marks the connection instead of exiting.
void onXIOExit(Display*, void* connection) {
  static_cast<AM_XConnection*>(connection)->mBroken = true;
}

// ---------------------------------------------------------------------------------------------

AM_XConnection::Call::Call(AM_XConnection& connection, bool syncAtEnd)
    : mConnection(connection), mLock(connection.mMutex), mSyncAtEnd(syncAtEnd) {
  // Only the outermost Call resets the error and swaps the handlers. If a nested one did so, it
  // would save onXError as the "previous" handler, and an error of another display would call it
  // without end. The lock, taken in the initializers, guards the depth and the saved handlers.
  mOuter = mConnection.mCallDepth++ == 0;
  if (mOuter) {
    mConnection.mFirstError = 0;
    gTrapping = &mConnection;
    gPreviousErrorHandler = XSetErrorHandler(onXError);
    gPreviousIOErrorHandler = XSetIOErrorHandler(onXIOError);
  }
}

AM_XConnection::Call::~Call() {
  // X errors arrive late, so the round trip has to happen while our handlers are still installed.
  if (mSyncAtEnd && mConnection.mDisplay && !mConnection.broken())
    XSync(mConnection.mDisplay, False);
  if (mOuter) {
    XSetIOErrorHandler(gPreviousIOErrorHandler);
    XSetErrorHandler(gPreviousErrorHandler);
    gPreviousErrorHandler = nullptr;
    gPreviousIOErrorHandler = nullptr;
    gTrapping = nullptr;
  }
  --mConnection.mCallDepth;
}

// Waits until the server has processed all requests so far, then returns the first error and
// clears it, so the next sync() reports only what came after. 0 means no error was recorded.
int AM_XConnection::Call::sync() {
  if (mConnection.mDisplay && !mConnection.broken()) XSync(mConnection.mDisplay, False);
  return mConnection.mFirstError.exchange(0);
}

// ---------------------------------------------------------------------------------------------

AM_XConnection* AM_XConnection::acquire() {
  // Held while opening, so two threads cannot open two connections. Each non-null answer must be
  // paired with one release(); a null answer is not counted.
  std::lock_guard<std::mutex> lock(gUsersMutex);
  if (!gConnection) {
    auto* connection = new AM_XConnection;
    if (!connection->open()) {
      // open() can fail after the display was opened, so close() has to tidy up before the delete.
      connection->close();
      delete connection;
      return nullptr;
    }
    gConnection = connection;
  }
  ++gUsers;
  return gConnection;
}

// The last user closes and deletes the connection, after which pointers from acquire() are dead. A
// release without a user is ignored.
void AM_XConnection::release() {
  std::lock_guard<std::mutex> lock(gUsersMutex);
  if (!gConnection || gUsers.load() <= 0) return;
  if (--gUsers == 0) {
    gConnection->close();
    delete gConnection;
    gConnection = nullptr;
  }
}

std::int32_t AM_XConnection::userCount() { return gUsers.load(); }

bool AM_XConnection::open() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    AM_STD::debugPrintf("Editor: no X display (DISPLAY is not set)");
    return false;
  }
  {
    // XOpenDisplay reports failures by its answer; the handlers still keep errors of the
    // set-up requests away from the host's handler.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    gTrapping = this;
    gPreviousErrorHandler = XSetErrorHandler(onXError);
    gPreviousIOErrorHandler = XSetIOErrorHandler(onXIOError);
    mDisplay = XOpenDisplay(name);
    XSetIOErrorHandler(gPreviousIOErrorHandler);
    XSetErrorHandler(gPreviousErrorHandler);
    gTrapping = nullptr;
  }
  if (!mDisplay) {
    AM_STD::debugPrintf("Editor: cannot open the X display %s", name);
    return false;
  }
  // This handler belongs to a display, so it can only be set once there is one.
  XSetIOErrorExitHandler(mDisplay, onXIOExit, this);
  Call call(*this);
  mFd = ConnectionNumber(mDisplay);
  // The host may start programs: they get no copy of our connection.
  const int flags = fcntl(mFd, F_GETFD);
  if (flags >= 0) fcntl(mFd, F_SETFD, flags | FD_CLOEXEC);
  const int screen = DefaultScreen(mDisplay);
  mRoot = RootWindow(mDisplay, screen);
  mVisual = DefaultVisual(mDisplay, screen);
  mDepth = DefaultDepth(mDisplay, screen);
  mColormap = DefaultColormap(mDisplay, screen);
  mShm = XShmQueryExtension(mDisplay) == True;

  XSetWindowAttributes attributes{};
  // serverTime() and piecewise pastes wait for PropertyNotify on this window; without this mask
  // they would run into their time-outs.
  attributes.event_mask = PropertyChangeMask;
  mClipboardWindow = XCreateWindow(mDisplay, mRoot, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                   CWEventMask, &attributes);
  // XCreateWindow returns an id before the server has seen the request, so a refusal shows only
  // after this round trip.
  if (call.sync() != 0 || mBroken) {
    AM_STD::debugPrintf("Editor: the X display %s refused the editor's set-up", name);
    return false;
  }
  return true;
}

// Does nothing without a display, so it may follow a failed open(). The input method goes before
// the display it lives on, and mDisplay is cleared while the Call still lives, so its destructor
// finds no display to sync.
void AM_XConnection::close() {
  if (!mDisplay) return;
  {
    Call call(*this, false);
    if (mClipboardWindow && !broken()) XDestroyWindow(mDisplay, mClipboardWindow);
    if (mInputMethod) XCloseIM(mInputMethod);
    mInputMethod = nullptr;
    mInputMethodTried = false;
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
  }
  mFd = -1;
  mRoutes.clear();
  mQueues.clear();
}

// Asking the server costs a round trip, so each name is asked for once; an atom keeps its value as
// long as the server runs. The map has no lock of its own: call this with the connection's lock
// held and the display open.
Atom AM_XConnection::atom(const char* name) {
  auto found = mAtoms.find(name);
  if (found != mAtoms.end()) return found->second;
  const Atom value = XInternAtom(mDisplay, name, False);
  mAtoms.emplace(name, value);
  return value;
}

// ---------------------------------------------------------------------------------------------

void AM_XConnection::addTarget(Window window, AM_XEventTarget* target, const void* queue) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // A window has one route: adding it again replaces its target and queue.
  mRoutes[window] = Route{target, queue};
}

// The event goes to one window but can speak about another, as messages to the root window about a
// client window do. No Call is taken here, so the caller should hold one.
void AM_XConnection::sendClientMessage(Window to, Window about, const char* type,
                                       const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = mDisplay;
  event.xclient.window = about;
  event.xclient.message_type = atom(type);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(mDisplay, to, False, NoEventMask, &event);
  XFlush(mDisplay);
}

XEvent AM_XConnection::selectionReply(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = request.display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  // None stands for a refusal; whoever serves the request fills in the property after storing the
  // data.
  reply.xselection.property = None;
  reply.xselection.time = request.time;
  return reply;
}

bool AM_XConnection::hasTarget(Window window) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mRoutes.count(window) != 0;
}

// Drops the window's waiting events along with its route, and the queue itself once no other
// window uses it.
void AM_XConnection::removeTarget(Window window) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  auto found = mRoutes.find(window);
  if (found == mRoutes.end()) return;
  auto queue = mQueues.find(found->second.queue);
  if (queue != mQueues.end()) {
    auto& events = queue->second;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [window](const XEvent& e) { return e.xany.window == window; }),
                 events.end());
  }
  // Other windows may still use the queue; an empty one is dropped.
  const void* key = found->second.queue;
  mRoutes.erase(found);
  bool used = false;
  for (const auto& route : mRoutes) used = used || route.second.queue == key;
  if (!used) mQueues.erase(key);
}

void AM_XConnection::removeQueue(const void* queue) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // Erasing invalidates the iterator, so the loop goes on from the one erase() returns.
  for (auto route = mRoutes.begin(); route != mRoutes.end();)
    route = route->second.queue == queue ? mRoutes.erase(route) : std::next(route);
  mQueues.erase(queue);
}

// Round trips such as XSync can move events from the socket into Xlib's queue, where a poll of the
// socket no longer notices them. Passing false picks up just those, without touching the
// connection.
void AM_XConnection::readEvents(bool fromServer) {
  Call call(*this, false);
  if (!mDisplay || broken()) return;
  // XPending flushes the requests and reads the connection; the queued count does neither (an
  // XFlush would read it too).
  while (!broken() &&
         (fromServer ? XPending(mDisplay) : XEventsQueued(mDisplay, QueuedAlready)) > 0) {
    XEvent event;
    XNextEvent(mDisplay, &event);
    route(event);
  }
}

// Called with the lock held, by readEvents and by the clipboard waits. It runs no target's
// handler, so waiting for a paste cannot re-enter window code.
void AM_XConnection::route(XEvent& event) {
  if (event.type == MappingNotify) {
    // The keyboard map changed (a layout switch, a tool that maps a character for a moment):
    // key lookups must read it again.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.xany.window == mClipboardWindow) {
    if (event.type == SelectionRequest) {
      serveSelectionRequest(event.xselectionrequest);
    } else if (event.type == SelectionClear &&
               event.xselectionclear.selection == atom("CLIPBOARD")) {
      // Another client has taken the clipboard, so our data is dropped and later requests are
      // refused.
      mOwnsClipboard = false;
      mClipboardText.clear();
      mClipboardUris.clear();
    }
    return;  // stray answers of an earlier paste end here too
  }
  auto found = mRoutes.find(event.xany.window);
  // Events of unregistered windows, such as late ones after removeTarget, end here.
  if (found == mRoutes.end()) return;
  mQueues[found->second.queue].push_back(event);
}

// Runs until the queue is empty, including events added by the handlers themselves. The lock is
// taken only to pick an event, not during handleXEvent, and queue and route are looked up anew
// each time because a handler may remove either. A target must stay alive until its handler
// returns.
void AM_XConnection::deliver(const void* queue) {
  for (;;) {
    XEvent event;
    AM_XEventTarget* target = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mMutex);
      auto found = mQueues.find(queue);
      if (found == mQueues.end() || found->second.empty()) return;
      auto& events = found->second;
      event = events.front();
      events.pop_front();
      // Joins only neighbouring motions of one window, keeping the last. Motion 1, motion 2,
      // press, motion 3 arrives as motion 2, press, motion 3, so the press keeps its place.
      while (event.type == MotionNotify && !events.empty() && events.front().type == MotionNotify &&
             events.front().xany.window == event.xany.window) {
        event = events.front();
        events.pop_front();
      }
      auto route = mRoutes.find(event.xany.window);
      if (route == mRoutes.end()) continue;
      target = route->second.target;
    }
    target->handleXEvent(event);
  }
}

// ---------------------------------------------------------------------------------------------

std::uint32_t AM_XConnection::keysymOf(const XKeyEvent& event) {
  Call call(*this, false);
  // XLookupKeysym takes a non-const event. Index 0 is the key without modifiers, so Shift does not
  // change the answer.
  XKeyEvent key = event;
  return std::uint32_t(XLookupKeysym(&key, 0));
}

void* AM_XConnection::createInputContext(Window window) {
  Call call(*this, false);
  if (!mDisplay || broken()) return nullptr;
  if (!mInputMethodTried) {
    // Set before the attempt, so a failure is remembered and not repeated for each window. Callers
    // then get null, which keyText() accepts.
    mInputMethodTried = true;
    mInputMethod = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
    if (!mInputMethod) AM_STD::debugPrintf("Editor: no X input method; keys type their keysyms");
  }
  if (!mInputMethod) return nullptr;
  XIC context = XCreateIC(mInputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, window, XNFocusWindow, window, nullptr);
  if (context) XSetICFocus(context);
  return context;
}

// Call this while the connection is still open: close() closes the input method the context
// belongs to. Null is ignored.
void AM_XConnection::destroyInputContext(void* context) {
  if (!context) return;
  Call call(*this, false);
  XDestroyIC(XIC(context));
}

namespace {

// The text a keysym names: Latin-1 keysyms are their code points, 0x1000000 + U is U+U.
void appendKeysymText(KeySym keysym, std::string& out) {
  std::uint32_t code = 0;
  // 0xE9 gives U+00E9 and 0x10020AC gives U+20AC. Keysyms outside these ranges, such as Return
  // (0xFF0D), name no text and leave code at 0.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    code = std::uint32_t(keysym);
  else if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
    code = std::uint32_t(keysym - 0x1000000);
  // Surrogates are not characters and have no valid UTF-8 form.
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return;
  AM_STD::appendUtf8Char(out, code);
}

}  // namespace

// With an input context, the input method decides on the text; without one, the text follows from
// the keysym. The keysym is returned either way, except that a filtered event returns 0: the input
// method has consumed it, and the caller should not act on it.
std::uint32_t AM_XConnection::keyText(const XKeyEvent& event, void* context, std::string& typed,
                                      bool& filtered) {
  Call call(*this, false);
  typed.clear();
  filtered = false;
  XEvent copy{};
  copy.xkey = event;
  KeySym keysym = NoSymbol;
  if (context) {
    if (XFilterEvent(&copy, None)) {
      filtered = true;
      return 0;
    }
    char buffer[256];
    Status status = 0;
    const int length =
        Xutf8LookupString(XIC(context), &copy.xkey, buffer, sizeof buffer, &keysym, &status);
    // Only these two statuses mean the buffer holds text. If the text does not fit, the status
    // differs and typed stays empty.
    if ((status == XLookupChars || status == XLookupBoth) && length > 0)
      typed.assign(buffer, std::size_t(length));
    // Xutf8LookupString sets the keysym only for these statuses; otherwise the key's unmodified
    // keysym stands in.
    if (status != XLookupKeySym && status != XLookupBoth) keysym = NoSymbol;
    if (keysym == NoSymbol) keysym = XLookupKeysym(&copy.xkey, 0);
    return std::uint32_t(keysym);
  }
  char ignored[32];
  // Called for the keysym with modifiers applied. Its bytes are not UTF-8, so the text is built
  // from the keysym instead.
  XLookupString(&copy.xkey, ignored, sizeof ignored, &keysym, nullptr);
  appendKeysymText(keysym, typed);
  return std::uint32_t(keysym);
}

// Starts from the whole screen and narrows it to the window manager's work area if that is
// published and plausible. Without a usable display, the default area is returned.
AM_WorkArea AM_XConnection::workArea() {
  Call call(*this, false);
  AM_WorkArea area;
  if (!mDisplay || broken()) return area;
  const int screen = DefaultScreen(mDisplay);
  area.width = DisplayWidth(mDisplay, screen);
  area.height = DisplayHeight(mDisplay, screen);
  area.valid = area.width > 0 && area.height > 0;

  long desktop = 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(mDisplay, mRoot, atom("_NET_CURRENT_DESKTOP"), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1)
      desktop = reinterpret_cast<const long*>(data)[0];
    XFree(data);
  }
  data = nullptr;
  if (XGetWindowProperty(mDisplay, mRoot, atom("_NET_WORKAREA"), 0, 4096, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    // Format 32 properties come as longs.
    const long* values = reinterpret_cast<const long*>(data);
    if (type == XA_CARDINAL && format == 32 && count >= 4) {
      // Each desktop has four values: x, y, width, height. Desktop 2 needs 2 * 4 + 4 = 12 of them;
      // if only 8 came, desktop 0 is used.
      if (desktop < 0 || std::uint64_t(desktop) * 4 + 4 > count) desktop = 0;
      const long* r = values + desktop * 4;
      // Checked while still long, so an absurd size cannot be cut down to a plausible 32-bit one.
      if (r[2] > 0 && r[3] > 0 && r[2] <= 65535 && r[3] <= 65535) {
        area = {std::int32_t(r[0]), std::int32_t(r[1]), std::int32_t(r[2]), std::int32_t(r[3]),
                true};
      }
    }
    XFree(data);
  }
  return area;
}
