/*
 * Plays the host for a plug-in's X11 editor: it makes parent windows, serves timers, descriptors
 * and idle calls from pump, and reads the editor's pixels back. Registration only fills vectors;
 * the handlers run inside pump, on the thread that calls it. The second half watches the process:
 * XHandlers takes a snapshot of the installed error handlers, and the exported Xlib functions at
 * the end pass through drawingCall, which counts calls from threads other than the one given to
 * XThreadWatch::arm, before going on to the real library.
 */
#include "EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace trx_check {

namespace {

// The host's own X calls run with this handler, which records the error instead of ending the
// process as Xlib's default does; the handler before is put back afterwards.
thread_local int tLastError = 0;
int recordError(Display*, XErrorEvent* e) {
  tLastError = e->error_code;
  return 0;
}
// Scopes nest: destroyParent holds one while drainEvents opens another, and each puts back what it
// found. Xlib delivers errors only when it reads from the connection, so a request without a reply
// needs an XSync before the scope ends, or its error would reach the handler restored here.
class ScopedErrors {
 public:
  ScopedErrors() : mBefore(XSetErrorHandler(&recordError)) { tLastError = 0; }
  ~ScopedErrors() { XSetErrorHandler(mBefore); }
  ScopedErrors(const ScopedErrors&) = delete;
  ScopedErrors& operator=(const ScopedErrors&) = delete;

 private:
  int (*mBefore)(Display*, XErrorEvent*);
};

}  // namespace

struct EditorHost::Connection {
  Display* display = nullptr;
  Atom deleteWindow = 0;
  bool composite = false;  // the server's Composite extension (0.2 or later) is there
};

std::unique_ptr<EditorHost> EditorHost::open() {
  ScopedErrors scoped;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<EditorHost> host(new EditorHost);
  host->mX = std::make_unique<Connection>();
  host->mX->display = display;
  host->mX->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  int event = 0, error = 0, major = 0, minor = 0;
  // Version 0.2 and up passes, as does any major version from 1; 0.1 does not. The version is
  // asked for only when the extension is there.
  host->mX->composite = XCompositeQueryExtension(display, &event, &error) &&
                        XCompositeQueryVersion(display, &major, &minor) &&
                        (major > 0 || minor >= 2);
  return host;
}

EditorHost::~EditorHost() {
  if (mX && mX->display) {
    // Closing the display still sends and reads what is pending, so late errors have to arrive
    // inside this scope.
    ScopedErrors scoped;
    XCloseDisplay(mX->display);
  }
}

unsigned long EditorHost::makeParent(int width, int height) {
  ScopedErrors scoped;
  Display* d = mX->display;
  // X refuses a window of zero size, and a negative int would turn into a huge unsigned: both
  // become 1.
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(std::max(width, 1)),
                                       unsigned(std::max(height, 1)), 0, 0, 0x202020);
  XSelectInput(d, w, StructureNotifyMask | SubstructureNotifyMask);
  XStoreName(d, w, "trommelux-check");
  // The window keeps its own pixels (as on a compositing desktop): the editor's picture is read
  // from them, not from the screen, where another client's window may lie over ours and what is
  // read of a covered window is undefined (black on Xvfb).
  if (mX->composite) XCompositeRedirectWindow(d, w, CompositeRedirectAutomatic);
  XMapWindow(d, w);
  // The round trip makes sure the server has the window before its id is handed out, as another
  // connection, such as a plug-in's own, may use it at once.
  XSync(d, False);
  return w;
}

void EditorHost::resizeParent(unsigned long parent, int width, int height) {
  ScopedErrors scoped;
  XResizeWindow(mX->display, parent, unsigned(std::max(width, 1)), unsigned(std::max(height, 1)));
  XSync(mX->display, False);
}

void EditorHost::destroyParent(unsigned long parent) {
  ScopedErrors scoped;
  XDestroyWindow(mX->display, parent);
  XSync(mX->display, False);
  // The destruction itself queues events for the parent; they are thrown away here rather than
  // left for the next pump.
  drainEvents();
}

int EditorHost::childWindows(unsigned long parent) {
  ScopedErrors scoped;
  XSync(mX->display, False);
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  // -1 means that the parent could not be queried, 0 that it has no windows inside. Only direct
  // children count, not windows nested deeper.
  if (!XQueryTree(mX->display, parent, &root, &up, &children, &count)) return -1;
  if (children) XFree(children);
  return int(count);
}

// Looks for the largest mapped and viewable direct child: of 300x200 (60000) and 800x600 (480000)
// the second is read. Each failure on the way returns the empty picture, so a caller has to check
// the size before it uses at().
Picture EditorHost::capture(unsigned long parent) {
  ScopedErrors scoped;
  Display* d = mX->display;
  XSync(d, False);
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  Picture picture;
  if (!XQueryTree(d, parent, &root, &up, &children, &count)) return picture;
  Window best = 0;
  long bestArea = 0;
  for (unsigned k = 0; k < count; ++k) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, children[k], &a) && a.map_state == IsViewable &&
        long(a.width) * a.height > bestArea) {
      bestArea = long(a.width) * a.height;
      best = children[k];
    }
  }
  if (children) XFree(children);
  // Asked again for the chosen window, which the plug-in may have destroyed or resized since the
  // loop.
  XWindowAttributes a{};
  if (!best || !XGetWindowAttributes(d, best, &a)) return picture;
  XImage* image =
      XGetImage(d, best, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = a.width;
  picture.height = a.height;
  picture.pixels.resize(std::size_t(a.width) * std::size_t(a.height));
  // The mask drops bits above the 24 of the colour, as a 32-bit visual may carry: 0xff202020 is
  // stored as 0x202020. At width 800, the pixel x=5, y=2 lands at index 1605.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      picture.pixels[std::size_t(y) * std::size_t(a.width) + std::size_t(x)] =
          std::uint32_t(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return picture;
}

namespace {
// The run loop's records are found by the plug-in's object that registered them.
template <class Record>
bool registered(const std::vector<Record>& records, const void* key) {
  return std::any_of(records.begin(), records.end(), [&](const Record& r) { return r.key == key; });
}
template <class Record>
bool unregister(std::vector<Record>& records, const void* key) {
  const auto at =
      std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.key == key; });
  if (at == records.end()) return false;
  records.erase(at);
  return true;
}
// Calls the record's handler if the key is still registered: handlers may unregister themselves or
// others while they run, so each is looked up again and runs from a copy.
template <class Record, class Call>
void callIfRegistered(std::vector<Record>& records, const void* key, Call call) {
  for (Record& r : records)
    if (r.key == key) {
      call(r);
      // The loop has to end here: the handler may have added or erased records, which leaves r and
      // the loop's iterators invalid.
      return;
    }
}
}  // namespace

// The first call comes one full interval after registration. An interval under 1 ms becomes 1 ms,
// since at zero the timer would be due on every turn and pump would never wait.
bool EditorHost::addTimer(const void* key, int milliseconds, std::function<void()> fire) {
  if (registered(mTimers, key)) return false;
  const auto every = std::chrono::milliseconds(std::max(milliseconds, 1));
  mTimers.push_back({key, every, std::chrono::steady_clock::now() + every, std::move(fire)});
  return true;
}
bool EditorHost::removeTimer(const void* key) { return unregister(mTimers, key); }

bool EditorHost::addDescriptor(const void* key, int fd, std::function<void()> ready) {
  if (registered(mDescriptors, key)) return false;
  mDescriptors.push_back({key, fd, std::move(ready)});
  return true;
}
bool EditorHost::removeDescriptor(const void* key) { return unregister(mDescriptors, key); }

bool EditorHost::addIdle(const void* key, std::function<void()> idle) {
  if (registered(mIdles, key)) return false;
  mIdles.push_back({key, std::move(idle)});
  return true;
}
bool EditorHost::removeIdle(const void* key) { return unregister(mIdles, key); }

// Takes events off the queue without acting on them, so that it does not grow. XPending also
// flushes the host's buffered requests and reads waiting errors under this scope's handler.
void EditorHost::drainEvents() {
  ScopedErrors scoped;
  while (XPending(mX->display)) {
    XEvent e;
    XNextEvent(mX->display, &e);
  }
}

// One turn serves X events, idle calls, due timers and then ready descriptors. The end time is
// tested after a turn, so even a time of zero gives one full turn, and a slow handler can carry
// the call past its end.
void EditorHost::pump(std::chrono::milliseconds time) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + time;
  do {
    ++mTurns;
    drainEvents();
    // The keys are gathered before any handler runs, because handlers may change the vector. An
    // idle call added during this pass waits for the next turn.
    std::vector<const void*> keys;
    for (const Idle& i : mIdles) keys.push_back(i.key);
    for (const void* key : keys)
      callIfRegistered(mIdles, key, [](Idle& i) {
        auto call = i.call;
        call();
      });
    const auto now = clock::now();
    keys.clear();
    for (const Timer& t : mTimers)
      if (t.next <= now) keys.push_back(t.key);
    for (const void* key : keys)
      callIfRegistered(mTimers, key, [&](Timer& t) {
        // Counted from now, not from the missed time, so a late timer fires once and does not
        // catch up: due at 100 with an interval of 20 and served at 175, it is next due at 195.
        // This is set before the call because t may be gone after it.
        t.next = now + t.every;
        auto fire = t.fire;
        fire();
      });
    std::vector<pollfd> fds;
    for (const Descriptor& d : mDescriptors) fds.push_back({d.fd, POLLIN, 0});
    // At most 10 ms, which keeps the idle calls coming; a timer due in 3 ms shortens the wait to
    // 3.
    auto wait = std::chrono::milliseconds(10);
    for (const Timer& t : mTimers)
      wait = std::min(wait,
                      std::chrono::duration_cast<std::chrono::milliseconds>(t.next - clock::now()));
    // An overdue timer gives a negative wait, which poll would take as no timeout at all.
    wait = std::max(wait, std::chrono::milliseconds(0));
    if (fds.empty()) {
      std::this_thread::sleep_for(wait);
      // In a do loop, continue goes to the condition, so the end time is still tested.
      continue;
    }
    // A timeout and a failed or interrupted poll are treated alike: no descriptor is served on
    // this turn.
    if (::poll(fds.data(), fds.size(), int(wait.count())) <= 0) continue;
    // POLLHUP is reported without being asked for; it counts as ready so that the handler can read
    // the end of the stream. Keys are again collected first, as a handler may unregister others.
    keys.clear();
    for (const pollfd& p : fds)
      if (p.revents & (POLLIN | POLLHUP))
        for (const Descriptor& d : mDescriptors)
          if (d.fd == p.fd) keys.push_back(d.key);
    for (const void* key : keys)
      callIfRegistered(mDescriptors, key, [](Descriptor& d) {
        auto ready = d.ready;
        ready();
      });
  } while (clock::now() < end);
}

// The pointers are kept as void*, which spares the header Xlib's types and lets the defaulted
// comparison work. Passing null installs Xlib's default handler, in force until the next line puts
// the old one back.
XHandlers XHandlers::now() {
  XHandlers h;
  // Xlib only tells the handler when another replaces it: the one found is put straight back.
  auto error = XSetErrorHandler(nullptr);
  XSetErrorHandler(error);
  auto io = XSetIOErrorHandler(nullptr);
  XSetIOErrorHandler(io);
  h.error = reinterpret_cast<void*>(error);
  h.ioError = reinterpret_cast<void*>(io);
  return h;
}

const XHandlers& xHandlersAtStart() {
  // Set once, on the first call, and unchanged by handlers installed later, so that call has to
  // come before a plug-in is loaded.
  static const XHandlers start = XHandlers::now();
  return start;
}

namespace {
std::atomic<bool> gWatching{false};
// Not atomic: the release store to gWatching in arm publishes it, and drawingCall reads it only
// after an acquire load that saw true. It may therefore change only while nothing is being
// watched.
std::thread::id gUi;
std::atomic<std::uint64_t> gDrawingViolations{0};
std::mutex gFirstLock;
std::string gFirst;

void drawingCall(const char* name) {
  if (!gWatching.load(std::memory_order_acquire) || std::this_thread::get_id() == gUi) return;
  // Only the thread that raises the count from 0 stores its name, so later violations take no
  // lock.
  if (gDrawingViolations.fetch_add(1) == 0) {
    std::lock_guard<std::mutex> hold(gFirstLock);
    gFirst = name;
  }
}

// The real call, from the library that has it (the extension library is loaded by the plug-in
// beside it, out of this program's own scope).
template <class F>
F real(const char* name, const char* library) {
  // RTLD_NEXT skips this program's own definition, which would otherwise call itself without end.
  // A library opened below is never closed, so the pointer stays valid.
  void* f = ::dlsym(RTLD_NEXT, name);
  if (!f)
    if (void* lib = ::dlopen(library, RTLD_NOW | RTLD_LOCAL)) f = ::dlsym(lib, name);
  return reinterpret_cast<F>(f);
}
}  // namespace

void XThreadWatch::arm(std::thread::id ui) {
  // The thread, the count and the name are all set before watching starts, so that nothing left
  // from an earlier watch is counted in the new one.
  gUi = ui;
  gDrawingViolations.store(0);
  {
    std::lock_guard<std::mutex> hold(gFirstLock);
    gFirst.clear();
  }
  gWatching.store(true, std::memory_order_release);
}
// The count and the first name stay readable until the next arm.
void XThreadWatch::disarm() { gWatching.store(false); }
std::uint64_t XThreadWatch::violations() { return gDrawingViolations.load(); }
std::string XThreadWatch::first() {
  std::lock_guard<std::mutex> hold(gFirstLock);
  return gFirst;
}

}  // namespace trx_check

// The drawing and flushing calls of Xlib, exported by the checker (XCalls.list) so that a plug-in's
// calls reach these first.
extern "C" {
// A call from the wrong thread is counted and still carried out. The real function is looked up
// once, on the first call, and C++ makes that initialization of a local static safe between
// threads.
int XFillRectangle(Display* d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height) {
  trx_check::drawingCall("XFillRectangle");
  static auto f = trx_check::real<int (*)(Display*, Drawable, GC, int, int, unsigned, unsigned)>(
      "XFillRectangle", "libX11.so.6");
  return f(d, w, gc, x, y, width, height);
}
int XPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy,
              unsigned width, unsigned height) {
  trx_check::drawingCall("XPutImage");
  static auto f = trx_check::real<int (*)(Display*, Drawable, GC, XImage*, int, int, int, int,
                                          unsigned, unsigned)>("XPutImage", "libX11.so.6");
  return f(d, w, gc, image, sx, sy, dx, dy, width, height);
}
Bool XShmPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                  unsigned width, unsigned height, Bool event) {
  trx_check::drawingCall("XShmPutImage");
  static auto f =
      trx_check::real<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned,
                               unsigned, Bool)>("XShmPutImage", "libXext.so.6");
  // False is how this call reports failure, so a caller sees a failed put when libXext or the
  // function in it cannot be found.
  return f ? f(d, w, gc, image, sx, sy, dx, dy, width, height, event) : False;
}
int XCopyArea(Display* d, Drawable from, Drawable to, GC gc, int sx, int sy, unsigned width,
              unsigned height, int dx, int dy) {
  trx_check::drawingCall("XCopyArea");
  static auto f = trx_check::real<int (*)(Display*, Drawable, Drawable, GC, int, int, unsigned,
                                          unsigned, int, int)>("XCopyArea", "libX11.so.6");
  return f(d, from, to, gc, sx, sy, width, height, dx, dy);
}
int XFlush(Display* d) {
  trx_check::drawingCall("XFlush");
  static auto f = trx_check::real<int (*)(Display*)>("XFlush", "libX11.so.6");
  return f(d);
}
// The host's own XSync calls above come through here too; they are not counted as long as they run
// on the thread given to arm.
int XSync(Display* d, Bool discard) {
  trx_check::drawingCall("XSync");
  static auto f = trx_check::real<int (*)(Display*, Bool)>("XSync", "libX11.so.6");
  return f(d, discard);
}
}
