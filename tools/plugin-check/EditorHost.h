#pragma once
// The checking host's side of a plug-in editor on X11: its own connection to the server, a
// top-level parent window per editor, a run loop that serves timers and file-descriptor handlers
// (what a plug-in registers through VST3's run loop, and the host's own timers) on the thread that
// made it, and the editor's pixels read back from the server: each parent window keeps its own
// pixels (the Composite extension, as on a compositing desktop), so what is read is what the editor
// drew, also while another client's window lies over the parent. Every X call of the host's own
// runs under a scoped error handler that is put back afterwards, so a window the plug-in already
// destroyed costs an error code, never the process.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace trx_check {

// An editor's picture: 0xRRGGBB per pixel, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

class EditorHost {
 public:
  // Null when there is no display to open (no DISPLAY, or the server refuses).
  static std::unique_ptr<EditorHost> open();
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // A top-level window of the host's that an editor is opened into (its X window id); shown.
  unsigned long makeParent(int width, int height);
  void resizeParent(unsigned long parent, int width, int height);
  void destroyParent(unsigned long parent);
  // The windows inside the parent right now (after a round trip to the server).
  int childWindows(unsigned long parent);
  // The largest window inside the parent (the plug-in's), read back from the parent's own pixels
  // (from the screen on a server without Composite); empty when there is none.
  Picture capture(unsigned long parent);

  // The run loop. Handlers are keyed by the plug-in's object; a key registers once per kind.
  // Timers fire from pump(); a descriptor handler when its descriptor is readable.
  bool addTimer(const void* key, int milliseconds, std::function<void()> fire);
  bool removeTimer(const void* key);
  bool addDescriptor(const void* key, int fd, std::function<void()> ready);
  bool removeDescriptor(const void* key);
  std::size_t timers() const { return mTimers.size(); }
  std::size_t descriptors() const { return mDescriptors.size(); }
  // Called on every turn of the loop, about every 10 ms (VST2's effEditIdle), keyed as above.
  bool addIdle(const void* key, std::function<void()> idle);
  bool removeIdle(const void* key);
  // Serves the loop for the time given; turns counts every turn (the watchdog watches it).
  void pump(std::chrono::milliseconds time);
  std::uint64_t turns() const { return mTurns; }
  // The thread that made the host: the one its editors' calls belong to.
  std::thread::id uiThread() const { return mUi; }

 private:
  EditorHost() = default;
  struct Timer {
    const void* key;
    std::chrono::milliseconds every;
    std::chrono::steady_clock::time_point next;
    std::function<void()> fire;
  };
  struct Descriptor {
    const void* key;
    int fd;
    std::function<void()> ready;
  };
  void drainEvents();

  struct Connection;
  std::unique_ptr<Connection> mX;
  std::vector<Timer> mTimers;
  std::vector<Descriptor> mDescriptors;
  struct Idle {
    const void* key;
    std::function<void()> call;
  };
  std::vector<Idle> mIdles;
  std::uint64_t mTurns = 0;
  std::thread::id mUi = std::this_thread::get_id();
};

// The X error handlers installed in the process (the plug-in may not leave its own behind).
struct XHandlers {
  void* error = nullptr;
  void* ioError = nullptr;
  static XHandlers now();
  bool operator==(const XHandlers&) const = default;
};
// Those of the process before any plug-in was loaded (the first call records them).
const XHandlers& xHandlersAtStart();

// X drawing calls the plug-in makes from a thread other than the host's UI thread while an
// editor check watches (the checker interposes the drawing and flushing calls of Xlib).
struct XThreadWatch {
  static void arm(std::thread::id ui);
  static void disarm();
  static std::uint64_t violations();
  static std::string first();  // the first offending call's name
};

}  // namespace trx_check
