#pragma once
// AM_XDndTarget: the editor window as a drop target of the X drag-and-drop protocol (version
// 5): it marks the window XdndAware, answers the source's XdndEnter, XdndPosition, XdndLeave
// and XdndDrop with XdndStatus and XdndFinished, and fetches the dragged files as
// "text/uri-list" from XdndSelection (incrementally, INCR, for long lists) through a hidden
// window of its own. The editor learns of the drag through an AM_EditorDropClient.
//
// The list is asked for on enter; positions that arrive before it are answered when it is
// there, so the client always sees the files before the first position. Nothing waits on the
// source: the transfer is driven by events, and step() gives up a transfer that takes longer
// than kTransferTimeoutNs (the drag then carries no files) and ends a drag whose source window
// went away (checked every kSourceCheckNs).
//
// Only actions the source allows are offered: its XdndActionList when it sets one, else the
// action of its positions.
//
// Thread: [editor]; Xlib calls inside AM_XConnection::Call. Internal to src/editor.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_XConnection.h"

class AM_EditorDropClient;

class AM_XDndTarget final : public AM_XEventTarget {
 public:
  static constexpr long kVersion = 5;
  static constexpr std::int64_t kTransferTimeoutNs = 3'000'000'000;
  static constexpr std::int64_t kSourceCheckNs = 200'000'000;

  // Marks `window` XdndAware; its events reach the target through the connection's queue
  // `queue` (the window's own).
  AM_XDndTarget(AM_XConnection& connection, Window window, const void* queue,
                AM_EditorDropClient& client);
  ~AM_XDndTarget() override;
  AM_XDndTarget(const AM_XDndTarget&) = delete;
  AM_XDndTarget& operator=(const AM_XDndTarget&) = delete;

  // A client message of the window; false when it is not one of the protocol's.
  bool handleClientMessage(const XClientMessageEvent& message);
  // The events of the hidden window (the list's arrival).
  void handleXEvent(const XEvent& event) override;
  // Periodic: gives up a slow transfer, ends the drag of a source that went away.
  void step(std::int64_t nowNs);
  bool dragActive() const { return mSource != 0; }

  // Effects to actions and back (AM_DragDrop's bits; None / 0 for the others), for both ends of
  // a drag: the source asks with them too.
  static std::int32_t effectOfAction(AM_XConnection& connection, Atom action);
  static Atom actionOfEffect(AM_XConnection& connection, std::int32_t effect);

 private:
  enum class Phase { kNone, kFetching, kReady };

  void onEnter(const XClientMessageEvent& message);
  void onPosition(const XClientMessageEvent& message);
  void onLeave();
  void onDrop(const XClientMessageEvent& message);
  // The list arrived (or will not): the client enters, held position and drop are answered.
  void listDone(bool ok);
  void answerPosition();
  void performDrop();
  void sendToSource(const char* type, long l1, long l2, long l3, long l4);
  void endDrag();
  std::vector<Atom> readAtomList(Window window, Atom property);
  bool readProperty(std::string& out, Atom& type, bool append);

  AM_XConnection& mConnection;
  Window mWindow;
  Window mRequestor = 0;
  AM_EditorDropClient& mClient;
  Atom mProperty = 0;

  Window mSource = 0;
  Phase mPhase = Phase::kNone;
  bool mEntered = false;  // the client had dropEnter
  bool mIncr = false;
  std::string mData;
  std::int64_t mFetchStartNs = 0;
  std::int64_t mLastSourceCheckNs = 0;
  std::int64_t mNowNs = 0;
  std::vector<Atom> mActionList;
  std::int32_t mAllowed = 0;
  // The last position not answered yet (root coordinates) and the source's action there.
  bool mPositionHeld = false;
  int mRootX = 0, mRootY = 0;
  Atom mPositionAction = 0;
  bool mDropHeld = false;
  // The last answer: accepted, with this action.
  bool mAccepted = false;
  Atom mAction = 0;
};
