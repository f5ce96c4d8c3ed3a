// The clipboard half of AM_XConnection: CLIPBOARD owned by the connection's hidden window, and
// pasting through ConvertSelection with a bounded wait (see AM_XConnection.h).
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>

#include "AM_DebugLog.h"
#include "AM_TextUtils.h"
#include "AM_UriList.h"
#include "AM_XConnection.h"

namespace {

using Clock = std::chrono::steady_clock;

// Latin-1 byte values are code points, so each byte goes straight to the encoder: 0xE9 becomes the
// two bytes C3 A9. The loop variable must be unsigned, or bytes above 0x7F would turn negative
// first.
std::string latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) AM_STD::appendUtf8Char(out, c);
  return out;
}

// Drops a character cut in two at the end of a text that was cut to a size.
void trimPartialCharacter(std::string& text) {
  std::size_t end = text.size();
  std::size_t back = 0;
  // Steps back over at most three continuation bytes (10xxxxxx), because a UTF-8 character is at
  // most four bytes long.
  while (back < 3 && back < end &&
         (static_cast<unsigned char>(text[end - 1 - back]) & 0xC0) == 0x80)
    ++back;
  // Empty text, or nothing but continuation bytes: there is no lead byte to judge by, so the text
  // stays as it is.
  if (back == end) return;
  const auto lead = static_cast<unsigned char>(text[end - 1 - back]);
  const std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 1;
  // The lead byte says how many bytes the character needs, back + 1 is how many are there. For a
  // text ending in E2 82, back is 1 and length 3, so both bytes go; with E2 82 AC, back is 2 and
  // the character stays.
  if (length > back + 1) text.resize(end - 1 - back);
}

// The "x-special/gnome-copied-files" form of a uri-list: "copy", then the URIs, one a line.
std::string gnomeCopiedFiles(const std::string& uriList) {
  std::string out = "copy";
  std::size_t at = 0;
  while (at < uriList.size()) {
    // The min turns "not found" into the end of the list, so a last line without CRLF is still
    // taken. "a\r\nb\r\n" gives "copy\na\nb", with no newline at the end.
    const std::size_t end = std::min(uriList.find("\r\n", at), uriList.size());
    out += '\n';
    out.append(uriList, at, end - at);
    at = end + 2;
  }
  return out;
}

}  // namespace

// Takes the first event of the hidden window that the predicate accepts. Everything else read
// meanwhile goes through route(), so window events are queued for later and other clients'
// selection requests are still served during the wait. The caller must hold a Call; out is written
// only when the result is true.
template <class Predicate>
bool AM_XConnection::waitForClipboardEvent(Predicate accept, XEvent& out, std::int32_t timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Xlib's own queue has to be drained before polling: events already read from the socket would
    // not wake poll(). XPending also flushes, which sends the request whose answer is awaited.
    while (!broken() && XPending(mDisplay) > 0) {
      XEvent event;
      XNextEvent(mDisplay, &event);
      if (event.xany.window == mClipboardWindow && accept(event)) {
        out = event;
        return true;
      }
      route(event);
    }
    if (broken()) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Checked after the drain, so even a timeout of 0 finds an event that has already arrived.
    if (left <= 0) return false;
    // The result of poll() is not needed: data, a time-out and an interrupting signal all lead
    // back to the drain and the deadline check.
    pollfd descriptor{mFd, POLLIN, 0};
    ::poll(&descriptor, 1, int(left));
  }
}

// A server time stamp for taking the selection: a zero-length append to a property of our own
// window comes back as PropertyNotify with the server's time.
Time AM_XConnection::serverTime() {
  // The notification arrives only because open() selects PropertyChangeMask on this window. If
  // none comes within a second, the answer is CurrentTime, which serveSelectionRequest treats as
  // "time unknown".
  const Atom stamp = atom("TRX_TIMESTAMP");
  XChangeProperty(mDisplay, mClipboardWindow, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  const bool got = waitForClipboardEvent(
      [stamp](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.atom == stamp; },
      event, 1000);
  return got ? event.xproperty.time : CurrentTime;
}

// Takes ownership first and stores the text only once the server confirms it, so a failed attempt
// never leaves a text marked as ours. Other programs get the text later, through
// serveSelectionRequest.
bool AM_XConnection::setClipboardText(const std::string& utf8) {
  Call call(*this, false);
  if (!mDisplay || broken()) return false;
  // The extended size is 0 when the server lacks big requests, hence the fallback. Sizes count
  // 4-byte units, and 1024 bytes are kept back for the request itself: 65535 units allow 262140 -
  // 1024 = 261116 bytes. The limit matters because serveSelectionRequest sends the whole text in
  // one request.
  long maxRequest = XExtendedMaxRequestSize(mDisplay);
  if (maxRequest <= 0) maxRequest = XMaxRequestSize(mDisplay);
  const std::size_t limit =
      std::min(kMaxClipboardBytes, std::size_t(std::max(0L, maxRequest * 4 - 1024)));
  if (utf8.size() > limit) {
    AM_STD::debugPrintf("Editor: a clipboard text of %d bytes is too large (at most %d)",
                        std::int64_t(utf8.size()), std::int64_t(limit));
    return false;
  }
  const Atom clipboard = atom("CLIPBOARD");
  const Time time = serverTime();
  XSetSelectionOwner(mDisplay, clipboard, mClipboardWindow, time);
  // XSetSelectionOwner reports nothing back, and the server silently ignores a time stamp it finds
  // too old, so the owner is asked for.
  if (XGetSelectionOwner(mDisplay, clipboard) != mClipboardWindow) {
    mOwnsClipboard = false;
    mClipboardText.clear();
    AM_STD::debugPrintf("Editor: could not take the clipboard");
    return false;
  }
  mClipboardText = utf8;
  // A new text replaces an earlier file list; setClipboardFiles therefore sets its URIs after this
  // method has returned.
  mClipboardUris.clear();
  mOwnsClipboard = true;
  mOwnedSince = time;
  return true;
}

// The reply starts as a refusal (property None), and only a branch that has written the data names
// the property. A stale request or an unknown target thus still gets an answer, and the requestor
// need not wait for its time-out.
void AM_XConnection::serveSelectionRequest(const XSelectionRequestEvent& request) {
  XEvent reply = selectionReply(request);

  // A request stamped before we took the selection was meant for the previous owner. The
  // comparison is skipped when either time is CurrentTime, since there is nothing to compare.
  const bool current =
      request.time == CurrentTime || mOwnedSince == CurrentTime || request.time >= mOwnedSince;
  if (request.selection == atom("CLIPBOARD") && mOwnsClipboard && current) {
    // Old clients name no property: the target's name is used then.
    const Atom property = request.property != None ? request.property : request.target;
    const Atom utf8 = atom("UTF8_STRING");
    const Atom uriList = atom("text/uri-list");
    const Atom copiedFiles = atom("x-special/gnome-copied-files");
    if (request.target == atom("TARGETS")) {
      // The order matters: the two file targets come last, so a count of 3 leaves them out when
      // there are no URIs.
      const Atom targets[] = {atom("TARGETS"), atom("TIMESTAMP"), utf8, uriList, copiedFiles};
      XChangeProperty(mDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets),
                      mClipboardUris.empty() ? 3 : 5);
      reply.xselection.property = property;
    } else if (!mClipboardUris.empty() &&
               (request.target == uriList || request.target == copiedFiles)) {
      const std::string files =
          request.target == uriList ? mClipboardUris : gnomeCopiedFiles(mClipboardUris);
      XChangeProperty(mDisplay, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(files.data()), int(files.size()));
      reply.xselection.property = property;
    } else if (request.target == atom("TIMESTAMP")) {
      // Xlib expects format 32 data as an array of long, even where long has 64 bits.
      const long stamp = long(mOwnedSince);
      XChangeProperty(mDisplay, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&stamp), 1);
      reply.xselection.property = property;
    } else if (request.target == utf8) {
      XChangeProperty(mDisplay, request.requestor, property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(mClipboardText.data()),
                      int(mClipboardText.size()));
      reply.xselection.property = property;
    }
  }
  // A requestor that went away meanwhile gives an error, which the Call keeps.
  XSendEvent(mDisplay, request.requestor, False, NoEventMask, &reply);
}

// Fetches what the owner stored after a SelectionNotify, in one go or in pieces. Pieces are
// appended, so out must come in empty; after a false result it may hold part of the data.
bool AM_XConnection::readPasteProperty(std::string& out, std::int32_t timeoutMs) {
  const Atom paste = atom("TRX_PASTE");
  const Atom incr = atom("INCR");
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // XGetWindowProperty counts its length in 4-byte units.
  const long maxLongs = long(kMaxClipboardBytes / 4);
  if (XGetWindowProperty(mDisplay, mClipboardWindow, paste, 0, maxLongs, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success)
    return false;
  if (type != incr) {
    if (data && format == 8) out.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return true;
  }
  if (data) XFree(data);
  // Incremental: deleting the property (done above) asks for each next piece; an empty piece
  // ends the transfer. Pieces beyond the size limit are taken and dropped so the owner finishes.
  for (;;) {
    XEvent event;
    // Our own deletions raise PropertyNotify too, so only PropertyNewValue counts as a piece. The
    // time-out starts afresh for each piece, so a long transfer may take longer than timeoutMs in
    // total.
    const bool got = waitForClipboardEvent(
        [paste](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.atom == paste &&
                 e.xproperty.state == PropertyNewValue;
        },
        event, timeoutMs);
    if (!got) {
      AM_STD::debugPrintf("Editor: the clipboard's owner stopped sending");
      return false;
    }
    data = nullptr;
    if (XGetWindowProperty(mDisplay, mClipboardWindow, paste, 0, maxLongs, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success)
      return false;
    const std::size_t bytes = format == 8 ? count : 0;
    if (data && bytes > 0 && out.size() < kMaxClipboardBytes)
      out.append(reinterpret_cast<const char*>(data),
                 std::min(bytes, kMaxClipboardBytes - out.size()));
    if (data) XFree(data);
    // Tests count rather than bytes: a piece in another format adds nothing, but does not end the
    // transfer.
    if (count == 0) return true;
  }
}

// Tries UTF-8 first and falls back to Latin-1 only when the owner refuses it. An owner that fails
// to answer ends the attempt, so the wait is not repeated for the second target.
std::string AM_XConnection::clipboardText(std::int32_t timeoutMs) {
  Call call(*this, false);
  if (!mDisplay || broken()) return {};
  const Atom clipboard = atom("CLIPBOARD");
  const Window owner = XGetSelectionOwner(mDisplay, clipboard);
  if (owner == None) return {};
  if (owner == mClipboardWindow && mOwnsClipboard) return mClipboardText;

  for (const Atom target : {atom("UTF8_STRING"), Atom(XA_STRING)}) {
    std::string text;
    const Conversion conversion = convertClipboard(target, text, timeoutMs);
    if (conversion == Conversion::kNotOffered) continue;
    if (conversion == Conversion::kFailed) return {};
    if (target == XA_STRING) text = latin1ToUtf8(text);
    // Equality counts as well: readPasteProperty already cuts at the limit, so a text of exactly
    // that size may end inside a character. Latin-1 text can also outgrow the limit, as its upper
    // half doubles in size.
    if (text.size() >= kMaxClipboardBytes) {
      text.resize(kMaxClipboardBytes);
      trimPartialCharacter(text);
    }
    return text;
  }
  return {};
}

AM_XConnection::Conversion AM_XConnection::convertClipboard(Atom target, std::string& out,
                                                            std::int32_t timeoutMs) {
  const Atom clipboard = atom("CLIPBOARD");
  const Atom paste = atom("TRX_PASTE");
  // Clears what an abandoned paste may have left, so that it cannot be read as this answer.
  XDeleteProperty(mDisplay, mClipboardWindow, paste);
  XConvertSelection(mDisplay, clipboard, target, paste, mClipboardWindow, CurrentTime);
  XEvent event;
  const bool answered = waitForClipboardEvent(
      [clipboard](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.selection == clipboard;
      },
      event, timeoutMs);
  if (!answered) {
    AM_STD::debugPrintf("Editor: the clipboard's owner did not answer");
    return Conversion::kFailed;
  }
  // None is the owner's refusal of this target, which lets callers try another one; kFailed tells
  // them to stop.
  if (event.xselection.property == None) return Conversion::kNotOffered;
  return readPasteProperty(out, timeoutMs) ? Conversion::kDone : Conversion::kFailed;
}

// Offers the files as URIs and their plain paths, one a line, as text. An empty list returns false
// and leaves the clipboard alone.
bool AM_XConnection::setClipboardFiles(const std::vector<std::filesystem::path>& absolutePaths) {
  std::string text;
  for (const std::filesystem::path& path : absolutePaths) {
    if (!text.empty()) text += '\n';
    text += path.string();
  }
  std::string uris = AM_Platform::uriListFromPaths(absolutePaths);
  // The escaped list is the largest form offered: it must fit where the text has to.
  if (uris.size() > kMaxClipboardBytes) {
    AM_STD::debugPrintf("Editor: a clipboard list of %d files is too large", absolutePaths.size());
    return false;
  }
  // Held across both steps, so no other thread sees the new text without its URIs. The Call inside
  // setClipboardText nests in this one.
  Call call(*this, false);
  if (absolutePaths.empty() || !setClipboardText(text)) return false;
  mClipboardUris = std::move(uris);
  return true;
}

std::vector<std::filesystem::path> AM_XConnection::clipboardFiles(std::int32_t timeoutMs) {
  Call call(*this, false);
  if (!mDisplay || broken()) return {};
  const Window owner = XGetSelectionOwner(mDisplay, atom("CLIPBOARD"));
  if (owner == None) return {};
  const std::string host = AM_Platform::localHostName();
  if (owner == mClipboardWindow && mOwnsClipboard)
    return AM_Platform::pathsFromUriList(mClipboardUris, host).paths;
  std::string list;
  Conversion conversion = convertClipboard(atom("text/uri-list"), list, timeoutMs);
  if (conversion == Conversion::kNotOffered) {
    conversion = convertClipboard(atom("x-special/gnome-copied-files"), list, timeoutMs);
    // Its first line says "copy" or "cut"; the URIs follow, one a line.
    const std::size_t end = list.find('\n');
    list.erase(0, end == std::string::npos ? list.size() : end + 1);
  }
  if (conversion != Conversion::kDone) return {};
  return AM_Platform::pathsFromUriList(list, host).paths;
}
