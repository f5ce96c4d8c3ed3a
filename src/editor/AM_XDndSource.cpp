/*
 * Runs one outgoing file drag at a time as a state machine over the X drag-and-drop messages.
 * start() takes the pointer and the selection, pointer events feed moveTo(), which enters, leaves
 * and positions targets, and the target's answers come back through handleXEvent() to onStatus()
 * and onFinished(). mWaitingStatus, mReleased and mDropSent decide what an answer, a release or a
 * timeout means, and every ending passes through end(). Handing over the file list runs beside
 * this: mTransfers can outlast the drag, so step() is needed even while no drag is active.
 */
#include "AM_XDndSource.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>

#include "AM_DebugLog.h"
#include "AM_DragDrop.h"
#include "AM_EditorDrive.h"
#include "AM_UriList.h"
#include "AM_XDndTarget.h"

namespace {
// Windows below the root searched for a target at most (a loop guard; real trees are shallow).
constexpr int kMaxSearchDepth = 32;
// A requestor that takes no next piece within this is given up.
constexpr std::int64_t kTransferTimeoutNs = 5'000'000'000;
}  // namespace

// Creates the hidden window that owns the selection and gets the targets' answers. Without a
// usable connection mOwner stays 0, and start() then refuses.
AM_XDndSource::AM_XDndSource(AM_XConnection& connection, Window window, const void* queue)
    : mConnection(connection), mWindow(window), mQueue(queue) {
  AM_XConnection::Call call(mConnection);
  Display* display = call.display();
  if (!display || mConnection.broken()) return;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  mOwner = XCreateWindow(display, mConnection.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                         CopyFromParent, CWEventMask, &attributes);
  if (mOwner) mConnection.addTarget(mOwner, this, mQueue);
}

AM_XDndSource::~AM_XDndSource() {
  AM_XConnection::Call call(mConnection);
  // Goes first because XdndLeave names mOwner as its source, so that window must still exist. The
  // end handler runs from here with effect 0.
  if (mActive) {
    leaveTarget();
    end(0);
  }
  Display* display = call.display();
  const bool usable = display && !mConnection.broken();
  for (Cursor& cursor : mCursors)
    if (cursor && usable) XFreeCursor(display, cursor);
  if (!mOwner) return;
  // Done even on a broken connection: the route is held on our side and would keep pointing at
  // this object.
  mConnection.removeTarget(mOwner);
  if (usable) XDestroyWindow(display, mOwner);
}

// Control asks for a copy, Shift for a move, both for a link; otherwise a copy where allowed
// (the safe choice for files that stay in the library), else what is allowed.
Atom AM_XDndSource::requestedAction(unsigned state) {
  std::int32_t wanted = 0;
  const bool control = state & ControlMask, shift = state & ShiftMask;
  if (control && shift)
    wanted = AM_DragDrop::kEffectLink;
  else if (control)
    wanted = AM_DragDrop::kEffectCopy;
  else if (shift)
    wanted = AM_DragDrop::kEffectMove;
  // Also taken without modifiers, where wanted is 0. With Shift held and only a copy allowed,
  // wanted is the move bit, the test fails and the loop settles on copy, the first allowed effect
  // in its order.
  if (!(wanted & mAllowed)) {
    for (std::int32_t effect :
         {AM_DragDrop::kEffectCopy, AM_DragDrop::kEffectMove, AM_DragDrop::kEffectLink})
      if (mAllowed & effect) {
        wanted = effect;
        break;
      }
  }
  return AM_XDndTarget::actionOfEffect(mConnection, wanted);
}

bool AM_XDndSource::start(const std::vector<std::filesystem::path>& paths,
                          std::int32_t allowedEffects, EndHandler onEnd) {
  // Drops bits this class doesn't know, so a request made up of unknown effects alone is refused
  // below.
  const std::int32_t allowed =
      allowedEffects &
      (AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove | AM_DragDrop::kEffectLink |
       AM_DragDrop::kEffectOwnA | AM_DragDrop::kEffectOwnB);
  if (mActive || !mOwner || paths.empty() || allowed == 0) return false;
  AM_XConnection::Call call(mConnection);
  Display* display = call.display();
  if (!display || mConnection.broken()) return false;
  // The program's own effects travel as the platform's: own A as a move, own B as a copy.
  mAllowed =
      allowed & (AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove | AM_DragDrop::kEffectLink);
  if (allowed & AM_DragDrop::kEffectOwnA) mAllowed |= AM_DragDrop::kEffectMove;
  if (allowed & AM_DragDrop::kEffectOwnB) mAllowed |= AM_DragDrop::kEffectCopy;

  // With owner_events False the pointer events are reported to the editor window even while the
  // pointer is over other applications, which is what keeps pointerMoved() and pointerReleased()
  // fed.
  const int grabbed =
      XGrabPointer(display, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (grabbed != GrabSuccess) {
    AM_STD::debugPrintf("Editor: a drag out could not take the pointer (%d)", grabbed);
    return false;
  }
  const Atom selection = mConnection.atom("XdndSelection");
  XSetSelectionOwner(display, selection, mOwner, CurrentTime);
  // XSetSelectionOwner reports no failure, so ownership is read back. The grab taken above has to
  // be given back on this path, or the pointer would stay captured without a drag.
  if (XGetSelectionOwner(display, selection) != mOwner) {
    XUngrabPointer(display, CurrentTime);
    AM_STD::debugPrintf("Editor: a drag out could not take the drag selection");
    return false;
  }
  // The drag's source names what it offers and allows on its window.
  const Atom types[] = {mConnection.atom("text/uri-list")};
  XChangeProperty(display, mOwner, mConnection.atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types), 1);
  std::vector<Atom> actions;
  for (std::int32_t effect :
       {AM_DragDrop::kEffectCopy, AM_DragDrop::kEffectMove, AM_DragDrop::kEffectLink})
    if (mAllowed & effect)
      actions.push_back(mConnection.atom(effect == AM_DragDrop::kEffectCopy   ? "XdndActionCopy"
                                         : effect == AM_DragDrop::kEffectMove ? "XdndActionMove"
                                                                              : "XdndActionLink"));
  XChangeProperty(display, mOwner, mConnection.atom("XdndActionList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(actions.data()), int(actions.size()));
  mList = AM_Platform::uriListFromPaths(paths);
  mOnEnd = std::move(onEnd);
  mActive = true;
  mTarget = mSendTo = 0;
  mWaitingStatus = mPositionPending = mAccepted = mReleased = mDropSent = false;
  mStatusAction = 0;
  // The new grab was made without a cursor. Clearing this makes the first updateCursor() set one,
  // even if it is the same cursor the previous drag ended with.
  mCursorShown = 0;
  mNowNs = AM_EditorDrive::nowNs();
  mLastTargetCheckNs = mNowNs;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned state = 0;
  // Seeds the drag with the present pointer position, so a target already under the pointer is
  // entered without waiting for a motion event.
  XQueryPointer(display, mWindow, &root, &child, &rootX, &rootY, &x, &y, &state);
  moveTo(rootX, rootY, state, CurrentTime);
  return true;
}

// Reads a property holding one 32-bit item and reports false for a missing property, another type
// or format, or an empty one; value is then left untouched. It opens no Call of its own, so the
// caller must be inside one: the window may belong to another program and vanish at any time.
bool AM_XDndSource::readWindowProperty(Window window, Atom property, Atom type,
                                       unsigned long& value) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(mConnection.display(), window, property, 0, 1, False, type,
                                     &actual, &format, &count, &after, &data) == Success &&
                  data && actual == type && format == 32 && count == 1;
  // Xlib hands out format 32 items as longs, also where a long has 64 bits, so the data must not
  // be read as a 32-bit integer.
  if (ok) value = *reinterpret_cast<const unsigned long*>(data);
  if (data) XFree(data);
  return ok;
}

// Walks from the root down through the child under the point at each level and stops at the first
// one marked XdndAware. The root itself isn't tested. On failure sendTo and version are 0 as well
// as the result.
Window AM_XDndSource::findTarget(int rootX, int rootY, Window& sendTo, long& version) {
  AM_XConnection::Call call(mConnection, false);
  Display* display = call.display();
  sendTo = 0;
  version = 0;
  if (!display || mConnection.broken()) return 0;
  const Atom aware = mConnection.atom("XdndAware");
  const Atom proxyAtom = mConnection.atom("XdndProxy");
  const Window root = mConnection.root();
  Window window = root;
  for (int depth = 0; depth < kMaxSearchDepth; ++depth) {
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display, root, window, rootX, rootY, &x, &y, &child) || !child)
      return 0;
    window = child;
    // A proxy counts only when it names itself (a stale property names any window).
    Window messages = window;
    unsigned long proxy = 0, proxyOfProxy = 0;
    if (readWindowProperty(window, proxyAtom, XA_WINDOW, proxy) &&
        readWindowProperty(Window(proxy), proxyAtom, XA_WINDOW, proxyOfProxy) &&
        proxyOfProxy == proxy)
      messages = Window(proxy);
    unsigned long targetVersion = 0;
    if (readWindowProperty(messages, aware, XA_ATOM, targetVersion)) {
      if (targetVersion < 3) return 0;  // too old to speak with
      sendTo = messages;
      // Both sides speak the lower version: a target announcing 4 gets 4, one announcing 7 gets 5.
      version = std::min(long(targetVersion), kVersion);
      return window;
    }
  }
  return 0;
}

// Each message carries mOwner as its first data word; targets address their answers to that
// window, which routes them to handleXEvent(). Without a current target nothing is sent.
void AM_XDndSource::send(const char* type, long l1, long l2, long l3, long l4) {
  if (!mSendTo) return;
  // The message names the target even when its proxy receives it.
  mConnection.sendClientMessage(mSendTo, mTarget, type, {long(mOwner), l1, l2, l3, l4});
}

void AM_XDndSource::pointerMoved(int rootX, int rootY, unsigned state, Time time) {
  if (!mActive || mReleased) return;
  AM_XConnection::Call call(mConnection);
  moveTo(rootX, rootY, state, time);
}

// Stores the position before anything else, so that a position held back now goes out later with
// the newest values. Needs a surrounding Call.
void AM_XDndSource::moveTo(int rootX, int rootY, unsigned state, Time time) {
  mRootX = rootX;
  mRootY = rootY;
  mTime = time;
  mRequested = requestedAction(state);
  Window sendTo = 0;
  long version = 0;
  const Window target = findTarget(rootX, rootY, sendTo, version);
  // The old target must be left before the members change, since leaveTarget() sends to the stored
  // windows and clears the flags of the old conversation.
  if (target != mTarget || sendTo != mSendTo) {
    leaveTarget();
    mTarget = target;
    mSendTo = sendTo;
    mTargetVersion = version;
    // The version sits in the top byte, so 5 becomes 0x05000000. The low bit stays 0, which says
    // that the types fit in the message itself; one is given and the other two are 0.
    if (mTarget) send("XdndEnter", version << 24, long(mConnection.atom("text/uri-list")), 0, 0);
  }
  if (!mTarget) return updateCursor();
  // One position at a time: the next goes when the target answered this one.
  if (mWaitingStatus) {
    // Several moves during one wait collapse into a single position: after three of them,
    // onStatus() sends just the last.
    mPositionPending = true;
    return;
  }
  sendPosition();
}

void AM_XDndSource::sendPosition() {
  mPositionPending = false;
  mWaitingStatus = true;
  mWaitSinceNs = AM_EditorDrive::nowNs();
  // Packs x into the upper and y into the lower 16 bits: 300, 200 gives 300 * 65536 + 200 =
  // 19661000. The mask keeps the sign bits of a negative y from overwriting x.
  send("XdndPosition", 0, (long(mRootX) << 16) | (long(mRootY) & 0xFFFF), long(mTime),
       long(mRequested));
}

void AM_XDndSource::leaveTarget() {
  if (!mTarget) return;
  send("XdndLeave", 0, 0, 0, 0);
  mTarget = mSendTo = 0;
  mWaitingStatus = mPositionPending = mAccepted = false;
  mStatusAction = 0;
}

// The release keeps the target found by the last move and takes over just the time, which goes
// into XdndDrop. The pointer is freed at once, so a slow target can't hold it; end() relies on
// mReleased to not free it again.
void AM_XDndSource::pointerReleased(int rootX, int rootY, unsigned state, Time time) {
  if (!mActive || mReleased) return;
  AM_XConnection::Call call(mConnection);
  (void)rootX;
  (void)rootY;
  (void)state;
  mTime = time;
  mReleased = true;
  XUngrabPointer(mConnection.display(), CurrentTime);
  if (!mTarget) return end(0);
  // A position not answered yet decides the drop when its status arrives.
  if (mWaitingStatus) {
    // Restarts the clock, so the target has the full status timeout counted from the release,
    // however long ago the position was sent.
    mWaitSinceNs = AM_EditorDrive::nowNs();
    return;
  }
  drop();
}

// Reached from the release, or from onStatus() when the answer came after it. Once mDropSent is
// set, cancel() does nothing and step() applies the longer finish timeout.
void AM_XDndSource::drop() {
  if (!mAccepted) {
    leaveTarget();
    return end(0);
  }
  mDropSent = true;
  mWaitSinceNs = AM_EditorDrive::nowNs();
  send("XdndDrop", 0, long(mTime), 0, 0);
}

void AM_XDndSource::cancel() {
  if (!mActive) return;
  AM_XConnection::Call call(mConnection);
  if (mDropSent) return;  // the target has the drop: its answer ends the drag
  leaveTarget();
  end(0);
}

void AM_XDndSource::onStatus(const XClientMessageEvent& message) {
  // Ignores late answers from a target already left, and any status after the drop, which could
  // otherwise change the action onFinished() may fall back on.
  if (!mActive || mDropSent || Window(message.data.l[0]) != mTarget) return;
  mWaitingStatus = false;
  mAccepted = message.data.l[1] & 1;
  mStatusAction = mAccepted ? Atom(message.data.l[4]) : 0;
  // An action the source does not allow is no acceptance.
  if (mAccepted && mTargetVersion >= 2 &&
      !(AM_XDndTarget::effectOfAction(mConnection, mStatusAction) & mAllowed))
    mAccepted = false;
  updateCursor();
  // After the release this status settles the drag: it is either dropped or ended as refused, and
  // no further position follows.
  if (mReleased) return drop();
  if (mPositionPending) sendPosition();
}

void AM_XDndSource::onFinished(const XClientMessageEvent& message) {
  if (!mActive || !mDropSent || Window(message.data.l[0]) != mTarget) return;
  // Targets below version 5 don't report a result, so the action of their last accepted status
  // stands as the performed one.
  std::int32_t effect = AM_XDndTarget::effectOfAction(mConnection, mStatusAction);
  if (mTargetVersion >= 5) {
    const bool success = message.data.l[1] & 1;
    effect = success ? AM_XDndTarget::effectOfAction(mConnection, Atom(message.data.l[2])) : 0;
    // A target may only perform what the drag allows.
    if (!(effect & mAllowed)) effect = 0;
  }
  mTarget = mSendTo = 0;
  end(effect);
}

void AM_XDndSource::updateCursor() {
  // The grab is gone after the release, so there is no grab cursor left to change.
  if (mReleased) return;
  int index = 0;
  if (mTarget && mAccepted) {
    const std::int32_t effect = AM_XDndTarget::effectOfAction(mConnection, mStatusAction);
    index = effect == AM_DragDrop::kEffectMove   ? 1
            : effect == AM_DragDrop::kEffectCopy ? 2
            : effect == AM_DragDrop::kEffectLink ? 3
                                                 : 0;
  }
  static constexpr unsigned kShapes[4] = {XC_circle, XC_fleur, XC_plus, XC_hand2};
  Display* display = mConnection.display();
  // Cursors are created on first use and kept for later drags; the destructor frees them.
  if (!mCursors[index]) mCursors[index] = XCreateFontCursor(display, kShapes[index]);
  if (mCursors[index] == mCursorShown) return;
  mCursorShown = mCursors[index];
  XChangeActivePointerGrab(display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                           mCursorShown, CurrentTime);
}

// Ends the drag and reports the effect. The mActive test makes a second call harmless, so the
// handler runs once per drag.
void AM_XDndSource::end(std::int32_t effect) {
  if (!mActive) return;
  const bool here = mTarget == mWindow;
  mActive = false;
  Display* display = mConnection.display();
  if (display && !mConnection.broken()) {
    if (!mReleased) XUngrabPointer(display, CurrentTime);
    // Transfers still running go on: a target may read the list after its drop.
  }
  mTarget = mSendTo = 0;
  mWaitingStatus = mPositionPending = mAccepted = mDropSent = false;
  // The handler is moved out and the state reset before the call, so it may start a new drag
  // without this function overwriting that drag's members afterwards.
  EndHandler onEnd = std::move(mOnEnd);
  mOnEnd = nullptr;
  if (onEnd) onEnd(effect, here);
}

void AM_XDndSource::serveRequest(const XSelectionRequestEvent& request) {
  Display* display = mConnection.display();
  // Starts out as a refusal; the branches below set its property once the data is in place. The
  // reply is sent in either case, as the requestor waits for it.
  XEvent reply = AM_XConnection::selectionReply(request);
  // Old requestors may pass no property; by convention the target atom then names it.
  const Atom property = request.property != None ? request.property : request.target;
  const Atom uriList = mConnection.atom("text/uri-list");
  // The list is offered while the drag runs and until its target finished reading.
  if (request.selection == mConnection.atom("XdndSelection") && !mList.empty()) {
    if (request.target == mConnection.atom("TARGETS")) {
      const Atom targets[] = {mConnection.atom("TARGETS"), uriList};
      XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      reply.xselection.property = property;
    } else if (request.target == uriList) {
      // Our own target's requestor has its own route: it gets the list whole.
      if (mList.size() <= kIncrChunkBytes || mConnection.hasTarget(request.requestor)) {
        XChangeProperty(display, request.requestor, property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(mList.data()), int(mList.size()));
      } else {
        // Selected before the INCR property is written, so that its deletion, which asks for the
        // first piece, is reported. The route added below brings those notices of a foreign window
        // to handleXEvent(). A list of 150000 bytes goes out as pieces of 65536, 65536, 18928 and
        // 0.
        XSelectInput(display, request.requestor, PropertyChangeMask);
        const long size = long(mList.size());
        XChangeProperty(display, request.requestor, property, mConnection.atom("INCR"), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
        mConnection.addTarget(request.requestor, this, mQueue);
        mTransfers.push_back({request.requestor, property, uriList, 0, AM_EditorDrive::nowNs()});
      }
      reply.xselection.property = property;
    }
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

// The requestor deleted the last piece: the next one, and an empty piece after the last.
void AM_XDndSource::feedTransfer(Transfer& transfer) {
  Display* display = mConnection.display();
  const std::size_t size = std::min(kIncrChunkBytes, mList.size() - transfer.offset);
  XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(mList.data() + transfer.offset),
                  int(size));
  XFlush(display);
  transfer.lastNs = AM_EditorDrive::nowNs();
  if (size == 0) {
    // Tells handleXEvent() to drop the transfer; the offset must not be used for another piece
    // after this.
    transfer.offset = std::string::npos;  // done
    return;
  }
  transfer.offset += size;
}

void AM_XDndSource::handleXEvent(const XEvent& event) {
  AM_XConnection::Call call(mConnection);
  if (event.type == SelectionRequest) return serveRequest(event.xselectionrequest);
  if (event.type == SelectionClear) {
    mList.clear();
    return;
  }
  if (event.type == ClientMessage && event.xclient.format == 32) {
    if (event.xclient.message_type == mConnection.atom("XdndStatus")) onStatus(event.xclient);
    if (event.xclient.message_type == mConnection.atom("XdndFinished")) onFinished(event.xclient);
    return;
  }
  // Writing a piece raises a property notice too. Just deletions count, because they mean the
  // requestor has taken the piece.
  if (event.type != PropertyNotify || event.xproperty.state != PropertyDelete) return;
  for (auto it = mTransfers.begin(); it != mTransfers.end(); ++it) {
    if (it->requestor != event.xproperty.window || it->property != event.xproperty.atom) continue;
    feedTransfer(*it);
    if (it->offset == std::string::npos) {
      mConnection.removeTarget(it->requestor);
      XSelectInput(call.display(), it->requestor, NoEventMask);
      mTransfers.erase(it);
    }
    return;
  }
}

void AM_XDndSource::step(std::int64_t nowNs) {
  mNowNs = nowNs;
  AM_XConnection::Call call(mConnection);
  Display* display = call.display();
  if (!display || mConnection.broken()) {
    if (mActive) end(0);
    return;
  }
  // Requestors that stopped taking pieces (or went away).
  for (auto it = mTransfers.begin(); it != mTransfers.end();) {
    if (nowNs - it->lastNs <= kTransferTimeoutNs) {
      ++it;
      continue;
    }
    AM_STD::debugPrintf("Editor: a drop target stopped reading the dragged files");
    mConnection.removeTarget(it->requestor);
    XSelectInput(display, it->requestor, NoEventMask);
    it = mTransfers.erase(it);
  }
  if (!mActive) return;
  // While the button is held a silent target isn't timed out; it merely gets no further positions.
  const bool waiting = mDropSent || (mReleased && mWaitingStatus);
  const std::int64_t limit = mDropSent ? kFinishTimeoutNs : kStatusTimeoutNs;
  if (waiting && nowNs - mWaitSinceNs > limit) {
    AM_STD::debugPrintf("Editor: the drop target did not answer");
    // After XdndDrop the target already has the drop, so no XdndLeave follows it.
    if (!mDropSent) leaveTarget();
    mTarget = mSendTo = 0;
    return end(0);
  }
  if (!mTarget || nowNs - mLastTargetCheckNs < kTargetCheckNs) return;
  mLastTargetCheckNs = nowNs;
  XWindowAttributes attributes{};
  // Returns 0 when the window no longer exists; the sync below collects the X error inside this
  // Call.
  const Status alive = XGetWindowAttributes(display, mSendTo, &attributes);
  call.sync();
  if (!alive || mConnection.broken()) {
    AM_STD::debugPrintf("Editor: the drop target went away");
    // Cleared directly, without leaveTarget(), since nobody is left to receive XdndLeave. With the
    // button still held the drag goes on and the next move looks for a new target.
    mTarget = mSendTo = 0;
    mWaitingStatus = mPositionPending = mAccepted = false;
    if (mReleased || mDropSent) end(0);
  }
}
