#pragma once
// Test support for the editor window: a stand-in host on an X connection of its own (as a real
// host has), with a mapped top-level window to be the editor's parent; real events sent to the
// editor's windows (XSendEvent), their geometry and their pixels read back (XGetImage); a
// recording editor client; pumping a window until something arrived; child processes that run
// beside the pumping (xclip, Xvfb).
//
// Tests that need a display skip with kNoDisplay when none is set (scripts/test starts Xvfb),
// which ctest reports as skipped.
// GoogleTest before Xlib, whose macros (None, Bool, Status) break its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_EditorWindowClient.h"
#include "AM_WindowsWindow.h"

namespace trx_test {

inline constexpr const char* kNoDisplay =
    "no X display for the editor tests (DISPLAY is not set; scripts/test starts Xvfb)";

#define TRX_REQUIRE_DISPLAY()                                \
  do {                                                       \
    const char* display_ = std::getenv("DISPLAY");           \
    if (!display_ || !*display_) GTEST_SKIP() << kNoDisplay; \
  } while (0)

// Open file descriptors of this process.
inline int openDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count - 3;  // ".", ".." and the directory's own descriptor
}

// What this process's open descriptors point to (paths, "socket:[...]", "anon_inode:inotify"),
// without the one that reads them.
inline std::multiset<std::string> openDescriptorTargets() {
  std::multiset<std::string> out;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return out;
  const std::string own = std::to_string(::dirfd(dir));
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == own) continue;
    char target[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target);
    if (length > 0) out.emplace(target, std::size_t(length));
  }
  ::closedir(dir);
  return out;
}

class XTestHost {
 public:
  explicit XTestHost(int width = 1320, int height = 700) {
    // A server without -noreset resets when its last client left (the previous test's): a
    // connection made meanwhile is refused.
    // A loaded machine can keep the server busy for seconds: try for 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int attempt = 0;
         !mDisplay && (attempt == 0 || std::chrono::steady_clock::now() < deadline); ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      mDisplay = XOpenDisplay(nullptr);
    }
    if (!mDisplay) return;
    const int screen = DefaultScreen(mDisplay);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x303030;
    attributes.override_redirect = True;
    mParent = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, unsigned(width),
                            unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(mDisplay, mParent);
    XSync(mDisplay, False);
  }
  ~XTestHost() {
    if (!mDisplay) return;
    if (mParent) XDestroyWindow(mDisplay, mParent);
    XCloseDisplay(mDisplay);
  }
  XTestHost(const XTestHost&) = delete;
  XTestHost& operator=(const XTestHost&) = delete;

  Display* display() const { return mDisplay; }
  Window parent() const { return mParent; }
  // The host destroys its window (and with it the editor's).
  void destroyParent() {
    XDestroyWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    mParent = 0;
  }

  void sendButton(Window w, int type, unsigned button, int x, int y, unsigned state = 0) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = mDisplay;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(mDisplay);
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = state;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    send(w, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, e);
  }
  void sendMotion(Window w, int x, int y, unsigned state = 0) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = mDisplay;
    e.xmotion.window = w;
    e.xmotion.root = DefaultRootWindow(mDisplay);
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.state = state;
    e.xmotion.same_screen = True;
    send(w, PointerMotionMask, e);
  }
  // A key press of the key that carries the keysym (column 0 of the server's keyboard map).
  void sendKey(Window w, KeySym keysym, unsigned state = 0) {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = mDisplay;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(mDisplay);
    e.xkey.state = state;
    e.xkey.keycode = XKeysymToKeycode(mDisplay, keysym);
    e.xkey.same_screen = True;
    send(w, KeyPressMask, e);
  }
  void sendExpose(Window w, int width, int height) {
    XEvent e{};
    e.xexpose.type = Expose;
    e.xexpose.display = mDisplay;
    e.xexpose.window = w;
    e.xexpose.width = width;
    e.xexpose.height = height;
    send(w, ExposureMask, e);
  }
  void sendFocusIn(Window w) {
    XEvent e{};
    e.xfocus.type = FocusIn;
    e.xfocus.display = mDisplay;
    e.xfocus.window = w;
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyAncestor;
    send(w, FocusChangeMask, e);
  }

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    Window parent = 0;
    bool overrideRedirect = false;
    bool viewable = false;
  };
  Geometry geometry(Window w) {
    Geometry g;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(mDisplay, w, &a)) return g;
    g = {a.x, a.y, a.width, a.height, 0, a.override_redirect == True, a.map_state == IsViewable};
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(mDisplay, w, &root, &parent, &children, &count)) {
      g.parent = parent;
      if (children) XFree(children);
    }
    return g;
  }
  // Pixels of a window as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> pixels(Window w, int x, int y, int width, int height) {
    std::vector<std::uint32_t> out;
    XImage* image =
        XGetImage(mDisplay, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    const Visual* visual = DefaultVisual(mDisplay, DefaultScreen(mDisplay));
    auto channel = [](unsigned long pixel, unsigned long mask) {
      int shift = 0;
      while (mask && !((mask >> shift) & 1)) ++shift;
      const unsigned long field = mask >> shift;
      return field ? std::uint32_t(((pixel >> shift) & field) * 255 / field) : 0u;
    };
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const unsigned long p = XGetPixel(image, column, row);
        out.push_back(channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
                      channel(p, visual->blue_mask));
      }
    XDestroyImage(image);
    return out;
  }
  std::uint32_t pixel(Window w, int x, int y) {
    const auto one = pixels(w, x, y, 1, 1);
    return one.empty() ? 0xFFFFFFFFu : one[0];
  }
  void sync() { XSync(mDisplay, False); }

 private:
  void send(Window w, long mask, XEvent& e) {
    XSendEvent(mDisplay, w, False, mask, &e);
    XSync(mDisplay, False);
  }

  Display* mDisplay = nullptr;
  Window mParent = 0;
};

// Pumps the window (and waits on its connection) until the condition holds or the time is up.
// The default time is generous: on a loaded machine the server and xdotool may wait seconds for
// a core, and a condition that holds ends the wait at once.
inline bool pumpUntil(AM_WindowsWindow& window, const std::function<bool()>& condition,
                      int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    window.processEvents();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd descriptor{window.connectionFd(), POLLIN, 0};
    ::poll(&descriptor, 1, 10);
  }
}

// The editor client as a recorder: one line per call ("down 10 20 f1", "key 65 m0", ...), and
// pixels of its own presented on paint.
class RecordingClient : public AM_EditorWindowClient {
 public:
  std::vector<std::string> calls;
  std::function<bool(float, float, std::int32_t)> onMouseDown;  // default: answers false
  std::function<bool(float, float)> onMouseDrag;                // default: answers false
  AM_Rect rootBounds{0, 0, 1200, 600};
  std::int32_t countdown = 0;
  AM_AGG_Context* context = nullptr;  // presented on paint when set

  bool editorMouseDown(float x, float y, std::int32_t flags) override {
    record("down", x, y, "f" + std::to_string(flags));
    return onMouseDown ? onMouseDown(x, y, flags) : false;
  }
  bool editorMouseDrag(float x, float y) override {
    record("drag", x, y);
    return onMouseDrag ? onMouseDrag(x, y) : false;
  }
  void editorMouseMove(float x, float y) override { record("move", x, y); }
  void editorMouseUp(float x, float y) override { record("up", x, y); }
  void editorMouseWheel(float x, float y, std::int32_t flags, float delta) override {
    record("wheel", x, y, "f" + std::to_string(flags) + " " + (delta > 0 ? "+1" : "-1"));
  }
  bool editorKeyEvent(std::int32_t code, std::int32_t modifiers) override {
    calls.push_back("key " + std::to_string(code) + " m" + std::to_string(modifiers));
    return true;
  }
  void editorTimerStep() override { calls.push_back("step"); }
  void editorFocusIn() override { calls.push_back("focus"); }
  AM_Rect editorRootBounds() override { return rootBounds; }
  void editorSetRedrawCountdown(std::int32_t steps) override {
    countdown = steps;
    calls.push_back("countdown " + std::to_string(steps));
  }
  void editorPaint(const AM_Rect& r) override {
    calls.push_back("paint " + num(r.x) + " " + num(r.y) + " " + num(r.width) + " " +
                    num(r.height));
    if (context) {
      context->beginDraw();
      context->presentRect(r, false);
    }
  }

  bool has(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
  int count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // The calls without the periodic steps and focus changes.
  std::vector<std::string> inputCalls() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c != "step" && c != "focus") out.push_back(c);
    return out;
  }

 private:
  static std::string num(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  void record(const char* what, float x, float y, const std::string& extra = "") {
    calls.push_back(std::string(what) + " " + num(x) + " " + num(y) +
                    (extra.empty() ? "" : " " + extra));
  }
};

// A program running beside the test (no shell); killed when still running at the end.
class ChildProgram {
 public:
  explicit ChildProgram(const std::vector<std::string>& arguments, const std::string& input = "") {
    int out[2], in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) return;
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    mOut = out[0];
    ::fcntl(mOut, F_SETFL, O_NONBLOCK);
    // The input is written whole and closed (it is small beside a pipe's buffer, or the
    // program reads it before anything else).
    std::thread([fd = in[1], input] {
      std::size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
      }
      ::close(fd);
    }).detach();
  }
  // Asked to end (SIGTERM, so a server removes its lock and socket), killed after 3 s.
  ~ChildProgram() {
    if (mPid > 0 && !mExited) {
      ::kill(mPid, SIGTERM);
      for (int i = 0; i < 300 && ::waitpid(mPid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (::kill(mPid, 0) == 0) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
      }
    }
    if (mOut >= 0) ::close(mOut);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Reads what is there and looks whether the program ended; true once it has.
  bool poll() {
    char buffer[65536];
    ssize_t n;
    while (mOut >= 0 && (n = ::read(mOut, buffer, sizeof buffer)) > 0) mOutput.append(buffer, n);
    if (!mExited && mPid > 0) {
      int status = 0;
      if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        mExited = true;
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        while (mOut >= 0 && (n = ::read(mOut, buffer, sizeof buffer)) > 0)
          mOutput.append(buffer, n);
      }
    }
    return mExited;
  }
  const std::string& output() const { return mOutput; }
  int status() const { return mStatus; }
  pid_t pid() const { return mPid; }

 private:
  pid_t mPid = -1;
  int mOut = -1;
  bool mExited = false;
  int mStatus = -1;
  std::string mOutput;
};

// Runs a program to its end while the window keeps serving its events (the program may ask the
// editor for the clipboard); false when it did not end within the time.
inline bool runWhilePumping(AM_WindowsWindow& window, ChildProgram& program,
                            int timeoutMs = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!program.poll()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    window.processEvents();
    pollfd descriptor{window.connectionFd(), POLLIN, 0};
    ::poll(&descriptor, 1, 5);
  }
  return true;
}

// Runs a program to its end (xdotool) and collects its output; gives up after 30 s (a loaded
// machine), when the test's own wait for what the program did reports the failure.
inline ChildProgram& runToEnd(ChildProgram& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!program.poll() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return program;
}

// An X server of the test's own (Xvfb), made the display of the process while it lives: for
// tests that use the pointer, the keyboard or the clipboard, which suites running beside them
// on the shared display would disturb, and for servers of another kind (no MIT-SHM, 16 bits).
class PrivateXServer {
 public:
  explicit PrivateXServer(const std::vector<std::string>& options = {"-screen", "0",
                                                                     "1280x800x24"}) {
    std::vector<std::string> arguments{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    mServer = std::make_unique<ChildProgram>(arguments);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mServer->output().find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && !mServer->poll())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string out = mServer->output();
    if (out.find('\n') == std::string::npos) return;
    mName = ":" + out.substr(0, out.find('\n'));
    if (const char* old = std::getenv("DISPLAY")) mOld = old;
    ::setenv("DISPLAY", mName.c_str(), 1);
  }
  ~PrivateXServer() {
    if (mOld.empty())
      ::unsetenv("DISPLAY");
    else
      ::setenv("DISPLAY", mOld.c_str(), 1);
  }
  bool running() const { return !mName.empty(); }
  const std::string& name() const { return mName; }

 private:
  std::unique_ptr<ChildProgram> mServer;
  std::string mName;
  std::string mOld;
};

// An editor window in a stand-in host on a server of the test's own.
// The real pointer and keyboard of the current display, driven by xdotool; it must succeed.
inline void runXdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ChildProgram program(command);
  runToEnd(program);
  EXPECT_EQ(program.status(), 0);
}

struct PrivateEditor {
  PrivateXServer server;
  std::unique_ptr<XTestHost> host;
  RecordingClient client;
  std::unique_ptr<AM_WindowsWindow> window;
  PrivateEditor(int width, int height) {
    if (!server.running()) return;
    host = std::make_unique<XTestHost>(width, height);
    window = std::make_unique<AM_WindowsWindow>(width, height, host->parent(), &client);
  }
  bool ready() const { return window && window->isOpen(); }
};

}  // namespace trx_test
