/*
 * Runs the receiving end of a drag as a small state machine. Client messages from the source enter
 * through handleClientMessage, the hidden window's events through handleXEvent, and the clock
 * through step; all three work on the same phase, source window and held flags. An enter starts
 * fetching the list, or goes straight to ready when no list is offered. Positions and drops that
 * come during the fetch are only noted, and listDone answers them in that order. Whatever ends a
 * drag passes through endDrag, which resets the state for the next one.
 */
#include "AM_XDndTarget.h"

#include <X11/Xatom.h>

#include "AM_DebugLog.h"
#include "AM_DragDrop.h"
#include "AM_EditorDrive.h"
#include "AM_EditorDropClient.h"
#include "AM_UriList.h"

namespace {
// A list beyond this is refused whole (the drag then carries no files).
constexpr std::size_t kMaxListBytes = std::size_t(16) << 20;
}  // namespace

// With no display or a broken connection mRequestor stays 0. onEnter then skips the fetch, and the
// destructor has no window to remove.
AM_XDndTarget::AM_XDndTarget(AM_XConnection& connection, Window window, const void* queue,
                             AM_EditorDropClient& client)
    : mConnection(connection), mWindow(window), mClient(client) {
  AM_XConnection::Call call(mConnection);
  Display* display = call.display();
  if (!display || mConnection.broken()) return;
  mProperty = mConnection.atom("TRX_XDND_LIST");
  // Xlib takes format-32 property data as an array of longs, so the value must be an Atom
  // (long-sized) and not a 32-bit integer.
  const Atom version = kVersion;
  XChangeProperty(display, mWindow, mConnection.atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XSetWindowAttributes attributes{};
  // Without this mask no PropertyNotify would arrive, and the pieces of an INCR transfer would go
  // unseen.
  attributes.event_mask = PropertyChangeMask;
  // An InputOnly window must have depth 0 and border 0; other values are a BadMatch error.
  mRequestor = XCreateWindow(display, mConnection.root(), -10, -10, 1, 1, 0, CopyFromParent,
                             InputOnly, CopyFromParent, CWEventMask, &attributes);
  if (mRequestor) mConnection.addTarget(mRequestor, this, queue);
}

AM_XDndTarget::~AM_XDndTarget() {
  // Pairs a dropEnter already given, so the client is not left in the middle of a drag.
  if (mEntered) mClient.dropLeave();
  AM_XConnection::Call call(mConnection);
  if (!mRequestor) return;
  mConnection.removeTarget(mRequestor);
  if (call.display() && !mConnection.broken()) XDestroyWindow(call.display(), mRequestor);
}

std::int32_t AM_XDndTarget::effectOfAction(AM_XConnection& connection, Atom action) {
  if (action == 0) return 0;
  if (action == connection.atom("XdndActionCopy")) return AM_DragDrop::kEffectCopy;
  if (action == connection.atom("XdndActionMove")) return AM_DragDrop::kEffectMove;
  if (action == connection.atom("XdndActionLink")) return AM_DragDrop::kEffectLink;
  return 0;
}

// The switch compares whole values: pass one effect, not a mask of several. A combination that
// equals none of the cases gives 0.
Atom AM_XDndTarget::actionOfEffect(AM_XConnection& connection, std::int32_t effect) {
  switch (effect) {
    case AM_DragDrop::kEffectCopy:
    case AM_DragDrop::kEffectOwnB:
      return connection.atom("XdndActionCopy");
    case AM_DragDrop::kEffectMove:
    case AM_DragDrop::kEffectOwnA:
      return connection.atom("XdndActionMove");
    case AM_DragDrop::kEffectLink:
      return connection.atom("XdndActionLink");
    default:
      return 0;
  }
}

bool AM_XDndTarget::handleClientMessage(const XClientMessageEvent& message) {
  // The handlers read data.l, which holds the message only in format 32.
  if (message.format != 32) return false;
  const Atom type = message.message_type;
  AM_XConnection::Call call(mConnection);
  if (type == mConnection.atom("XdndEnter")) {
    onEnter(message);
  } else if (type == mConnection.atom("XdndPosition")) {
    // A message from a window other than the current source is dropped, yet the function still
    // returns true because the type belongs to the protocol.
    if (Window(message.data.l[0]) == mSource) onPosition(message);
  } else if (type == mConnection.atom("XdndLeave")) {
    if (Window(message.data.l[0]) == mSource) onLeave();
  } else if (type == mConnection.atom("XdndDrop")) {
    if (Window(message.data.l[0]) == mSource) onDrop(message);
  } else {
    return false;
  }
  return true;
}

std::vector<Atom> AM_XDndTarget::readAtomList(Window window, Atom property) {
  std::vector<Atom> out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 1024 atoms are read and further ones are left out.
  // A missing property or another type gives an empty list.
  if (XGetWindowProperty(mConnection.display(), window, property, 0, 1024, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && type == XA_ATOM && format == 32) {
    // Format-32 items come back as longs, also where a long has 64 bits.
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    out.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  return out;
}

void AM_XDndTarget::onEnter(const XClientMessageEvent& message) {
  if (mSource) endDrag();  // a source that never left: its drag is over
  // The top byte of l[1] is the version and bit 0 says that the types are in a property:
  // 0x05000001 means version 5 with a type list. A version below 3 leaves mSource at 0, so the
  // rest of that drag is ignored.
  const long version = (message.data.l[1] >> 24) & 0xFF;
  if (version < 3) return;
  mSource = Window(message.data.l[0]);
  std::vector<Atom> types;
  if (message.data.l[1] & 1) {
    types = readAtomList(mSource, mConnection.atom("XdndTypeList"));
  } else {
    // Without the list bit up to three types are in the message itself; zero marks an unused
    // place.
    for (int i = 2; i < 5; ++i)
      if (message.data.l[i]) types.push_back(Atom(message.data.l[i]));
  }
  mActionList = readAtomList(mSource, mConnection.atom("XdndActionList"));
  mAllowed = 0;
  for (Atom action : mActionList) mAllowed |= effectOfAction(mConnection, action);
  mNowNs = AM_EditorDrive::nowNs();
  mLastSourceCheckNs = mNowNs;
  const Atom uriList = mConnection.atom("text/uri-list");
  bool offered = false;
  for (Atom t : types) offered = offered || t == uriList;
  mData.clear();
  mIncr = false;
  if (offered && mRequestor) {
    // Removes a value left by an earlier transfer, which could otherwise be read as this one's.
    XDeleteProperty(mConnection.display(), mRequestor, mProperty);
    XConvertSelection(mConnection.display(), mConnection.atom("XdndSelection"), uriList, mProperty,
                      mRequestor, CurrentTime);
    XFlush(mConnection.display());
    mPhase = Phase::kFetching;
    mFetchStartNs = mNowNs;
  } else {
    // Nothing to fetch: positions are answered at once, with an empty list.
    mPhase = Phase::kReady;
  }
}

void AM_XDndTarget::onPosition(const XClientMessageEvent& message) {
  // x is in the high half and y in the low half: 0x03200258 is x 800, y 600.
  mRootX = int((message.data.l[2] >> 16) & 0xFFFF);
  mRootY = int(message.data.l[2] & 0xFFFF);
  mPositionAction = Atom(message.data.l[4]);
  mPositionHeld = true;
  // During the fetch a newer position overwrites the held one, so several positions may get a
  // single answer.
  if (mPhase == Phase::kReady) answerPosition();
}

void AM_XDndTarget::answerPosition() {
  mPositionHeld = false;
  // Without an action list the source allows what it asks for.
  if (mActionList.empty()) mAllowed |= effectOfAction(mConnection, mPositionAction);
  // The first answered position of a drag enters the client, so dropEnter comes once and before
  // any dropOver.
  if (!mEntered) {
    const AM_Platform::UriListPaths list =
        AM_Platform::pathsFromUriList(mData, AM_Platform::localHostName());
    mData.clear();
    mEntered = true;
    mClient.dropEnter(list.paths, mAllowed);
  }
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(mConnection.display(), mConnection.root(), mWindow, mRootX, mRootY, &x, &y,
                        &child);
  const std::int32_t effect = mClient.dropOver(float(x), float(y));
  // An effect outside mAllowed counts as a refusal: if the source allows only move and the client
  // answers copy, the action is 0 and the status flags are 2 instead of 3.
  const Atom action = (effect & mAllowed) ? actionOfEffect(mConnection, effect) : 0;
  mAccepted = action != 0;
  mAction = action;
  // Bit 1: positions inside the window keep coming (the answer depends on the point).
  sendToSource("XdndStatus", (mAccepted ? 1 : 0) | 2, 0, 0, long(mAction));
}

void AM_XDndTarget::onLeave() { endDrag(); }

void AM_XDndTarget::onDrop(const XClientMessageEvent& message) {
  (void)message;
  mDropHeld = true;
  // A drop during the fetch stays held; listDone performs it after the position it depends on.
  if (mPhase == Phase::kReady && !mPositionHeld) performDrop();
}

void AM_XDndTarget::performDrop() {
  mDropHeld = false;
  bool accepted = false;
  // The client gets the drop only if the last status accepted it. XdndFinished goes out either
  // way, since the source waits for it.
  if (mEntered && mAccepted) accepted = mClient.dropDrop();
  sendToSource("XdndFinished", accepted ? 1 : 0, accepted ? long(mAction) : 0, 0, 0);
  // Must follow the message, because endDrag clears mSource. mEntered is still set here, so the
  // client gets dropLeave after dropDrop too.
  endDrag();
}

void AM_XDndTarget::sendToSource(const char* type, long l1, long l2, long l3, long l4) {
  if (!mSource) return;
  mConnection.sendClientMessage(mSource, mSource, type, {long(mWindow), l1, l2, l3, l4});
}

void AM_XDndTarget::endDrag() {
  if (mEntered) {
    // Cleared before the callback, so a nested endDrag cannot send a second dropLeave.
    mEntered = false;
    mClient.dropLeave();
  }
  mSource = 0;
  mPhase = Phase::kNone;
  mData.clear();
  mIncr = false;
  mPositionHeld = false;
  mDropHeld = false;
  mAccepted = false;
  mAction = 0;
  mActionList.clear();
  mAllowed = 0;
}

// Appends (or sets) the property's value, deleting it (which asks an INCR owner for more).
bool AM_XDndTarget::readProperty(std::string& out, Atom& type, bool append) {
  if (!append) out.clear();
  long offset = 0;
  for (;;) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(mConnection.display(), mRequestor, mProperty, offset, 1 << 18, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
      return false;
    }
    // Format-32 items take sizeof(long) bytes each in client memory, whatever their size on the
    // wire.
    const std::size_t bytes = count * std::size_t(format == 32 ? sizeof(long) : format / 8);
    if (data && type != mConnection.atom("INCR")) out.append(reinterpret_cast<char*>(data), bytes);
    if (data) XFree(data);
    // With append the limit covers all pieces of an INCR transfer together, not each one.
    if (out.size() > kMaxListBytes) return false;
    // The value of an INCR property is not list data, so it is neither appended nor read further.
    if (after == 0 || type == mConnection.atom("INCR")) break;
    // Offsets count 32-bit units: a full read of 1048576 bytes moves on by 262144.
    offset += long(count * std::size_t(format) / 32);
  }
  XDeleteProperty(mConnection.display(), mRequestor, mProperty);
  XFlush(mConnection.display());
  return true;
}

void AM_XDndTarget::handleXEvent(const XEvent& event) {
  // Drops late events of a transfer that was given up or whose drag has ended.
  if (mPhase != Phase::kFetching) return;
  AM_XConnection::Call call(mConnection);
  if (event.type == SelectionNotify) {
    // Property None means that the conversion failed or the selection has no owner.
    if (event.xselection.property == 0) return listDone(false);
    Atom type = 0;
    if (!readProperty(mData, type, false)) return listDone(false);
    if (type == mConnection.atom("INCR")) {
      mIncr = true;  // the owner sends the pieces as we delete each
      return;
    }
    return listDone(true);
  }
  // Our own deletion raises PropertyNotify as well, with state PropertyDelete, hence the test for
  // a new value. mIncr keeps out the notify of a plain transfer, which SelectionNotify reports.
  if (event.type == PropertyNotify && mIncr && event.xproperty.atom == mProperty &&
      event.xproperty.state == PropertyNewValue) {
    const std::size_t before = mData.size();
    Atom type = 0;
    if (!readProperty(mData, type, true)) return listDone(false);
    if (mData.size() == before) listDone(true);  // the empty piece ends it
  }
}

void AM_XDndTarget::listDone(bool ok) {
  if (!ok) {
    AM_STD::debugPrintf("Editor: the dragged file list could not be read");
    mData.clear();
  }
  // A failure makes the drag ready too: the source still gets its answers, only without files.
  mPhase = Phase::kReady;
  mIncr = false;
  // The position comes first because it enters the client and sets mAccepted, which performDrop
  // reads.
  if (mPositionHeld) answerPosition();
  if (mDropHeld) performDrop();
}

void AM_XDndTarget::step(std::int64_t nowNs) {
  mNowNs = nowNs;
  if (!mSource) return;
  AM_XConnection::Call call(mConnection);
  // The limit runs from the enter and is not renewed by INCR pieces. nowNs must be on the clock of
  // AM_EditorDrive::nowNs, which set the start.
  if (mPhase == Phase::kFetching && nowNs - mFetchStartNs > kTransferTimeoutNs) {
    listDone(false);
    // A held drop may have ended the drag inside listDone.
    if (!mSource) return;
  }
  if (nowNs - mLastSourceCheckNs < kSourceCheckNs) return;
  mLastSourceCheckNs = nowNs;
  XWindowAttributes attributes{};
  const Status alive = XGetWindowAttributes(mConnection.display(), mSource, &attributes);
  call.sync();
  if (!alive || mConnection.broken()) {
    AM_STD::debugPrintf("Editor: the drag's source went away");
    mSource = 0;  // nothing more is sent to it
    mDropHeld = false;
    endDrag();
  }
}
