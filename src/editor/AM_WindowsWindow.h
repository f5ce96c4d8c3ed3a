#pragma once
// AM_WindowsWindow: the editor's window, an X11 child of the window the host gives the editor
// (effEditOpen's window, VST3's "X11EmbedWindowID", the AAX view container's window). It turns
// the window's X events into calls of its client (AM_EditorWindowClient.h, the view manager)
// and shows the client's pixels: it is the window surface (AM_WindowSurface) that the client's
// window context presents to, through XShmPutImage or, without MIT-SHM, XPutImage.
//
//   AM_WindowsWindow window(1200, 600, hostWindow, &viewMan);
//   if (!window.isOpen()) ...;                 // no display, or the host's window is gone
//   context.setWindow(&window);                // AM_AGG_Context presents here
//   window.setHostResizeRequest([&](int w, int h) { ...audioMasterSizeWindow / resizeView... });
//   AM_EditorDrive drive(window);              // the format calls drive.idle() etc.
//
// All editor windows and popups of the process share one X connection (AM_XConnection),
// opened with the first window and closed with the last; openWindowCount() is that count.
// The window runs no thread and no timer of its own: the format drives it (AM_EditorDrive.h).
// Presses and moves are guarded process-wide against re-entry: a press that arrives while the
// handler of an earlier press still runs (because it pumped events again) is ignored, as is a
// move during a move. The window holding the press gives the guard back on the release, when X
// takes the pointer from it (hidden, unmapped, destroyed: the release goes elsewhere then) and
// when it closes.
//
// Nothing process-wide changes: Xlib's error handlers are ours only during our own calls.
//
// Thread: [editor] for everything: the thread the host calls the editor on. Editors of
// different hosts' threads may live in one process: the connection serialises their X calls
// and each window's events reach it on its own driver's thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_EditorDrive.h"
#include "AM_EditorTypes.h"
#include "AM_WindowSurface.h"

class AM_EditorDropClient;
class AM_EditorWindowClient;
class AM_XConnection;
class AM_XDndSource;
class AM_XDndTarget;
class AM_DragOut;
namespace AM_Clipboard {
class Initiator;
}
class AM_XImagePresenter;

class AM_WindowsWindow final : public AM_WindowSurface, public AM_EditorPump {
 public:
  // A window of width x height pixels at 0, 0 in the host's window `parent`, mapped and given
  // the keyboard focus. Not open (and logged) when no display can be opened, the size is not 1
  // to 32767 pixels a side or the parent is not a window.
  AM_WindowsWindow(std::int32_t width, std::int32_t height, AM_XWindowId parent,
                   AM_EditorWindowClient* client);
  // Destroys the window (also when the host destroyed its parent first); the last window of the
  // process closes the connection. Not from inside one of the client's calls.
  ~AM_WindowsWindow() override;
  AM_WindowsWindow(const AM_WindowsWindow&) = delete;
  AM_WindowsWindow& operator=(const AM_WindowsWindow&) = delete;

  bool isOpen() const { return mWindow != 0; }
  AM_XWindowId windowId() const { return mWindow; }
  // The connection's file descriptor, readable when events wait; -1 when not open.
  int connectionFd() const;
  std::int32_t width() const { return mWidth; }
  std::int32_t height() const { return mHeight; }

  // AM_EditorPump: reads the connection's events (or takes those already read) and hands this
  // window's (and its popups') to their receivers.
  void processEvents() override;
  void processQueuedEvents() override;
  // The client's periodic step while the window is viewable, else its hidden step (see
  // AM_EditorWindowClient.h). Viewable means mapped with every window up to the root mapped: a
  // host that hides its plug-in window unmaps its own toplevel, which X tells us nothing about,
  // so the state is asked of the server every kViewableCheckSteps steps (a hidden editor costs
  // one round trip per 200 ms); an exposure shows the window viewable at once.
  void timerStep() override;
  static constexpr std::int32_t kViewableCheckSteps = 8;
  bool isViewable() const { return mViewable; }
  // Runs when a hidden window is exposed again, before the client's step and paint (the editor
  // host drains the parameters other threads changed meanwhile).
  void setBeforeShown(std::function<void()> beforeShown) { mBeforeShown = std::move(beforeShown); }
  // Presents so far (each a copy of pixels to the server), for tests and benchmarks.
  std::uint64_t presentCount() const { return mPresentCount; }

  // Resizes this window (never the host's windows) and asks the host for the size through the
  // request set below. False, and nothing changes, for a side outside 1 to 32767.
  bool setSize(std::int32_t width, std::int32_t height);
  // How the format asks its host for a new editor size (VST2 audioMasterSizeWindow, VST3
  // IPlugFrame::resizeView).
  void setHostResizeRequest(std::function<void(std::int32_t, std::int32_t)> request) {
    mHostResize = std::move(request);
  }

  // AM_WindowSurface: the client's window context presents its pixel map here. Waits until
  // the server has the pixels.
  void present(const std::uint8_t* pixels, std::int32_t stride, std::int32_t width,
               std::int32_t height, const AM_PixelRect& source,
               const AM_PixelRect& destination) override;
  // True when the last present went through shared memory.
  bool presentedThroughSharedMemory() const;

  // Clipboard text (UTF-8) through the CLIPBOARD selection; false when it could not be taken.
  bool copyTextToClipboard(const std::string& utf8);
  // The clipboard's text, "" when there is none or its owner does not answer within a second.
  std::string pasteTextFromClipboard();
  // Files through the clipboard as file managers pass them (see AM_XConnection); none when
  // the clipboard holds no local files or its owner does not answer within a second.
  bool copyFilesToClipboard(const std::vector<std::filesystem::path>& absolutePaths);
  std::vector<std::filesystem::path> pasteFilesFromClipboard();
  // Drags of other applications over the window (X drag and drop) reach the client; null:
  // the window takes no drops. The client outlives the window or is set to null first.
  void setDropClient(AM_EditorDropClient* client);
  // An outside drag is over the window now.
  bool dropDragActive() const;
  // A drag of the editor's own items leaves the window: its files go to other applications
  // by X drag and drop while the button is held; the initiator hears the end (AM_DragOut).
  // False, and the initiator hears a refusal, when the drag has no files or cannot start.
  bool startDragOut(AM_Clipboard::Initiator& initiator);
  // A drag out of the window runs now.
  bool dragOutActive() const;
  // The work area of the screen (the root window's _NET_WORKAREA, else the whole screen).
  AM_WorkArea getWorkArea();
  // Pointer position and modifier flags now (the X counterpart of asking the keyboard state).
  AM_PointerState queryPointer();
  // A window position in root-window (screen) pixels.
  bool toScreen(std::int32_t x, std::int32_t y, std::int32_t& screenX, std::int32_t& screenY);

  // [any] Editor windows open in the process (the connection's users).
  static std::int32_t openWindowCount();

  // For the popups of this window (AM_PopupWindow): the shared connection, null when not open.
  AM_XConnection* connection() const { return mConnection; }

 private:
  class Events;
  friend class Events;

  void onButtonPress(float x, float y, std::int32_t button, std::uint32_t state);
  void onButtonRelease(float x, float y, std::int32_t button);
  void onMotion(float x, float y, std::uint32_t state);
  void onKey(std::uint32_t keysym, std::uint32_t state);
  // A LeaveNotify (its mode), a FocusOut, the window's own UnmapNotify or DestroyNotify.
  void onLeave(int mode);
  void onFocusOut();
  // The press (if any) is lost: the guard goes back, the client ends its gestures.
  void pointerLost();
  // Whether the window is viewable now (a round trip); `unknown` when the server cannot say.
  bool askViewable(bool unknown);
  void onExpose();
  void focus();
  void close();
  // Asks the server whether the window is viewable, and wakes a window shown again.
  void refreshViewable();

  AM_XConnection* mConnection = nullptr;
  AM_XWindowId mWindow = 0;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  AM_EditorWindowClient* mClient = nullptr;
  std::function<void(std::int32_t, std::int32_t)> mHostResize;
  std::unique_ptr<Events> mEvents;
  std::unique_ptr<AM_XImagePresenter> mPresenter;
  std::unique_ptr<AM_XDndTarget> mDndTarget;
  std::unique_ptr<AM_XDndSource> mDndSource;
  std::unique_ptr<AM_DragOut> mDragOut;
  // The input method's context of this window (null: none).
  void* mInputContext = nullptr;
  // This window took the process's press guard and has not given it back yet.
  bool mHoldsPress = false;
  // Nanoseconds of the monotonic clock: construction, each release, each move that stepped.
  std::int64_t mLastStepTime = 0;
  bool mViewable = true;
  std::int32_t mStepsSinceViewableCheck = 0;
  std::function<void()> mBeforeShown;
  std::uint64_t mPresentCount = 0;
};
