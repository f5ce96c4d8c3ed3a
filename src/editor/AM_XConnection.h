#pragma once
// AM_XConnection: the one X connection of the process that every editor window and popup
// shares. The first AM_WindowsWindow opens it (XOpenDisplay of $DISPLAY) and the last one closes
// it; the host's own connection is never touched.
//
// Nothing process-wide is left changed: Xlib's error handlers are process-wide, so every Xlib
// call of ours runs inside a Call, which installs our handlers for its duration and puts the
// previous ones back (an error of another display meanwhile goes on to the previous handler).
// A broken connection (the server went away) is marked broken instead of ending the process.
//
// Events: the connection reads everything the server sends and queues each event for the
// window it belongs to, under the queue of that window's driver (an editor window and its
// popups share one queue); deliver() hands one queue's events to their windows. So each
// editor's events reach it on the thread that drives that editor, whichever thread read them.
// Selection requests for the clipboard are served as soon as they are read.
//
// Clipboard: CLIPBOARD is owned by a hidden window of the connection, which serves TARGETS,
// TIMESTAMP and UTF8_STRING while it owns the selection; pasting asks for UTF8_STRING (STRING,
// Latin-1, as fallback) and waits for the answer for a bounded time, serving requests and
// queueing events meanwhile; large answers arrive incrementally (INCR).
//
// Thread: [any] for the static functions and Call; a Call holds the connection's lock, so the
// threads of different hosts' editors take turns. Event targets are called by deliver() on
// the calling thread without the lock.
//
// Internal to src/editor (it includes Xlib, whose macros stay out of the public headers).
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AM_EditorTypes.h"

class AM_XEventTarget {
 public:
  virtual ~AM_XEventTarget() = default;
  // [editor] One event of this target's window.
  virtual void handleXEvent(const XEvent& event) = 0;
};

class AM_XConnection {
 public:
  // Clipboard texts beyond this are cut (pasting) or refused (copying).
  static constexpr std::size_t kMaxClipboardBytes = std::size_t(16) << 20;

  // [any] Opens the connection on the first call; every successful call counts one user. Null
  // (and logged) when no display can be opened.
  static AM_XConnection* acquire();
  // [any] One user less; the last one closes the connection.
  static void release();
  // [any] Users now (0 while closed).
  static std::int32_t userCount();

  // The frame of every Xlib call: the connection's lock and our error handlers. With sync the
  // destructor waits for the server first, so the errors of the calls inside are caught here.
  class Call {
   public:
    explicit Call(AM_XConnection& connection, bool syncAtEnd = true);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    Display* display() const { return mConnection.mDisplay; }
    // Waits for the server; the first X error code since the last sync (0 for none).
    int sync();

   private:
    AM_XConnection& mConnection;
    std::unique_lock<std::recursive_mutex> mLock;
    bool mSyncAtEnd;
    bool mOuter;
  };

  // Inside a Call:
  Display* display() const { return mDisplay; }
  int fd() const { return mFd; }
  bool broken() const { return mBroken.load(); }
  Window root() const { return mRoot; }
  Visual* visual() const { return mVisual; }
  int depth() const { return mDepth; }
  Colormap colormap() const { return mColormap; }
  bool sharedMemoryUsable() const { return mShm; }
  void disableSharedMemory() { mShm = false; }
  Atom atom(const char* name);

  // Routing: events of the window go to the target through the queue of key `queue`.
  void addTarget(Window window, AM_XEventTarget* target, const void* queue);
  // Forgets the window and drops its queued events.
  void removeTarget(Window window);
  // Whether the window's events go to a target of ours.
  bool hasTarget(Window window);
  // Forgets every window of the queue (an editor window and the popups it still has).
  void removeQueue(const void* queue);
  // Sends a client message of format 32 about `about` (the protocol's data words) to `to`, and
  // flushes (inside a Call).
  void sendClientMessage(Window to, Window about, const char* type, const long (&data)[5]);
  // The answer to a selection request that refuses it; serving sets its property.
  static XEvent selectionReply(const XSelectionRequestEvent& request);
  // Reads every event the server has sent (inside a Call). Without fromServer, takes only the
  // events Xlib has already read (a reply waited for brings the events sent before it along)
  // and leaves the connection unread: no system call when none wait.
  void readEvents(bool fromServer = true);
  // [editor] Hands the queued events of one queue to their targets, in order; consecutive moves
  // of one window become the last of them. Re-entrant (a target may call it again).
  void deliver(const void* queue);

  // Makes the text the CLIPBOARD's content; false when the selection could not be taken or the
  // text is too large for the server.
  bool setClipboardText(const std::string& utf8);
  // The CLIPBOARD's text as UTF-8 ("" when there is none or the owner does not answer within
  // timeoutMs per step).
  std::string clipboardText(std::int32_t timeoutMs);
  // Makes the files (absolute paths) the CLIPBOARD's content, as file managers pass them:
  // "text/uri-list", "x-special/gnome-copied-files" (a copy), and as text their paths one a
  // line; false as for a text.
  bool setClipboardFiles(const std::vector<std::filesystem::path>& absolutePaths);
  // The CLIPBOARD's files as local paths in order: its "text/uri-list", else its
  // "x-special/gnome-copied-files" (copied or cut); none when it holds no local files or the
  // owner does not answer within timeoutMs per step.
  std::vector<std::filesystem::path> clipboardFiles(std::int32_t timeoutMs);

  // The root window's _NET_WORKAREA (of the current desktop), else the screen.
  AM_WorkArea workArea();

  // [editor] The unshifted keysym of a key event (column 0 of the keyboard map). Xlib loads the
  // keyboard map on first use without its own lock, so the lookup takes the connection's.
  std::uint32_t keysymOf(const XKeyEvent& event);
  // [editor] An input context of the connection's input method for a window (null when no
  // input method opens: keys then type what their keysyms name), and its end.
  void* createInputContext(Window window);
  void destroyInputContext(void* context);
  // [editor] A key press as typed: its keysym (shifted as the modifiers say) and the UTF-8
  // text the input method made of it. filtered: the input method kept the key (a compose
  // sequence going on); nothing was typed.
  std::uint32_t keyText(const XKeyEvent& event, void* context, std::string& typed, bool& filtered);

 private:
  AM_XConnection() = default;
  bool open();
  void close();
  void route(XEvent& event);
  void serveSelectionRequest(const XSelectionRequestEvent& request);
  // Waits until the predicate accepts an event of the clipboard window; the other events are
  // routed as usual. False at the deadline or on a broken connection.
  template <class Predicate>
  bool waitForClipboardEvent(Predicate accept, XEvent& out, std::int32_t timeoutMs);
  bool readPasteProperty(std::string& out, std::int32_t timeoutMs);
  // Asks the CLIPBOARD's owner for the target into out.
  enum class Conversion { kDone, kNotOffered, kFailed };
  Conversion convertClipboard(Atom target, std::string& out, std::int32_t timeoutMs);
  Time serverTime();

  friend int onXError(Display*, XErrorEvent*);
  friend int onXIOError(Display*);
  friend void onXIOExit(Display*, void*);

  struct Route {
    AM_XEventTarget* target;
    const void* queue;
  };

  std::recursive_mutex mMutex;
  std::int32_t mCallDepth = 0;
  Display* mDisplay = nullptr;
  int mFd = -1;
  std::atomic<bool> mBroken{false};
  std::atomic<int> mFirstError{0};
  Window mRoot = 0;
  Visual* mVisual = nullptr;
  int mDepth = 0;
  Colormap mColormap = 0;
  bool mShm = false;
  std::map<std::string, Atom> mAtoms;
  std::map<Window, Route> mRoutes;
  std::map<const void*, std::deque<XEvent>> mQueues;

  // The input method of the connection, opened with the first input context.
  XIM mInputMethod = nullptr;
  bool mInputMethodTried = false;
  // The hidden window that owns CLIPBOARD and receives pasted text.
  Window mClipboardWindow = 0;
  std::string mClipboardText;
  // The owned clipboard's files as a "text/uri-list" (empty: it holds a text).
  std::string mClipboardUris;
  bool mOwnsClipboard = false;
  Time mOwnedSince = CurrentTime;
};
