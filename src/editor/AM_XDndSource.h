#pragma once
// AM_XDndSource: a drag of files out of the editor window to other applications through the X
// drag-and-drop protocol (version 5). It grabs the pointer on the editor window, finds the
// target under the pointer (the deepest window marked XdndAware below the root, or the window
// its XdndProxy names), speaks XdndEnter, XdndPosition, XdndLeave and XdndDrop to it, serves the
// files as "text/uri-list" from XdndSelection (incrementally, INCR, beyond kIncrChunkBytes) and
// reads the performed action from XdndFinished.
//
// Nothing waits on the target: everything is driven by events, and step() ends a drag whose
// target does not answer (kStatusTimeoutNs for a status once released, kFinishTimeoutNs for the
// drop's end) or whose target window went away, as refused. The performed effect reaches the
// end handler once per drag, after the pointer grab was given back.
//
// Thread: [editor]; Xlib calls inside AM_XConnection::Call. Internal to src/editor.
#include <X11/Xlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AM_XConnection.h"

class AM_XDndSource final : public AM_XEventTarget {
 public:
  static constexpr long kVersion = 5;
  static constexpr std::int64_t kStatusTimeoutNs = 3'000'000'000;
  static constexpr std::int64_t kFinishTimeoutNs = 10'000'000'000;
  static constexpr std::int64_t kTargetCheckNs = 200'000'000;
  static constexpr std::size_t kIncrChunkBytes = 64 * 1024;

  // The drag ended: the effect the target performed (AM_DragDrop's bits; 0: refused or
  // cancelled) and whether it was dropped on the editor window itself.
  using EndHandler = std::function<void(std::int32_t effect, bool droppedHere)>;

  // For the editor window `window`; events of its own hidden window go through `queue`.
  AM_XDndSource(AM_XConnection& connection, Window window, const void* queue);
  // A drag still running is left (the target hears XdndLeave) and ends as cancelled.
  ~AM_XDndSource() override;
  AM_XDndSource(const AM_XDndSource&) = delete;
  AM_XDndSource& operator=(const AM_XDndSource&) = delete;

  // Starts dragging the files with the allowed effects; false (nothing started) when there are
  // none, or the pointer or the selection cannot be taken.
  bool start(const std::vector<std::filesystem::path>& paths, std::int32_t allowedEffects,
             EndHandler onEnd);
  bool active() const { return mActive; }

  // The editor window's pointer events while active (root coordinates, key and button state).
  void pointerMoved(int rootX, int rootY, unsigned state, Time time);
  void pointerReleased(int rootX, int rootY, unsigned state, Time time);
  // Escape: the drag ends as cancelled.
  void cancel();
  // Events of the hidden window (selection requests, the target's messages) and of requestors
  // fed incrementally.
  void handleXEvent(const XEvent& event) override;
  // Periodic: timeouts and a target that went away.
  void step(std::int64_t nowNs);

  // The window found under a root position and where its messages go (its proxy, or itself);
  // 0 when no window there takes drags. For tests.
  Window findTarget(int rootX, int rootY, Window& sendTo, long& version);

 private:
  struct Transfer {  // one incremental hand-over
    Window requestor;
    Atom property;
    Atom type;
    std::size_t offset;
    std::int64_t lastNs;
  };

  void moveTo(int rootX, int rootY, unsigned state, Time time);
  void sendPosition();
  void send(const char* type, long l1, long l2, long l3, long l4);
  void leaveTarget();
  void onStatus(const XClientMessageEvent& message);
  void onFinished(const XClientMessageEvent& message);
  void drop();
  void serveRequest(const XSelectionRequestEvent& request);
  void feedTransfer(Transfer& transfer);
  void updateCursor();
  void end(std::int32_t effect);
  Atom requestedAction(unsigned state);
  bool readWindowProperty(Window window, Atom property, Atom type, unsigned long& value);

  AM_XConnection& mConnection;
  Window mWindow;
  const void* mQueue;
  Window mOwner = 0;  // owns XdndSelection, receives the target's messages

  bool mActive = false;
  EndHandler mOnEnd;
  std::string mList;
  std::int32_t mAllowed = 0;
  std::vector<Transfer> mTransfers;
  Cursor mCursors[4] = {0, 0, 0, 0};  // refused, move, copy, link
  Cursor mCursorShown = 0;

  Window mTarget = 0;
  Window mSendTo = 0;
  long mTargetVersion = 0;
  int mRootX = 0, mRootY = 0;
  Time mTime = CurrentTime;
  Atom mRequested = 0;
  bool mWaitingStatus = false;
  bool mPositionPending = false;
  bool mAccepted = false;
  Atom mStatusAction = 0;
  bool mReleased = false;
  bool mDropSent = false;
  std::int64_t mNowNs = 0;
  std::int64_t mWaitSinceNs = 0;
  std::int64_t mLastTargetCheckNs = 0;
};
