#pragma once
// AM_EditorWindowClient: what the editor window (AM_WindowsWindow) calls for the events of its X
// window. The view manager of an open editor implements it; tests implement it with a recorder.
//
// The window turns X events into these calls:
//   ButtonPress 1-3       editorMouseDown (flags of the moment), unless another press is still
//                         being handled anywhere in the process (the press guard)
//   ButtonPress 4 / 5     editorMouseWheel with +1.0 / -1.0
//   ButtonRelease 1-3     editorMouseUp, then editorTimerStep
//   MotionNotify          editorMouseDrag while a button is held (then editorTimerStep), else
//                         editorMouseMove; a move during another move's handling is dropped
//   KeyPress              editorTextKey with the keysym and the typed UTF-8 text; when it does not
//                         take the key, editorKeyEvent with the editor key code (AM_EditorKeys.h),
//                         when the key has one
//   Expose                editorSetRedrawCountdown(10), then editorPaint with the root bounds
//                         rounded outwards to whole pixels
//   FocusIn               editorFocusIn
//   LeaveNotify           with no button held: editorPointerLost (the wheel gesture ends)
//   LeaveNotify, FocusOut with a button held, when X took the pointer from the window (it is no
//                         longer viewable, or the leave is a grab's): editorPointerLost, and the
//                         press guard is given back; no release follows
//   UnmapNotify, DestroyNotify of the window itself: the same
//   the drive's tick      editorTimerStep (AM_EditorDrive) while the window is viewable;
//                         editorHiddenStep while it is not (the host unmapped it or a window
//                         holding it: looked up every kViewableCheckSteps ticks)
//   Expose of a window    first the owner's wake-up (AM_WindowsWindow::setBeforeShown) and
//   that was hidden       editorTimerStep, so that the first frame shows what changed meanwhile
// X has no double click: the receiver makes one from two presses at the same position within
// its double-click time, as the window never sends one.
//
// Positions are window pixels as floats (negative or beyond the size while a button holds the
// pointer). Modifier flags: 1 Shift, 2 the secondary (right) button or the Super key, 4 Control,
// 8 Alt; keys get the same word without the button bit.
//
// Thread: [editor], the thread that drives the window. A call may pump the window again
// (processEvents) or resize it; it must not destroy the window.
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_EditorWindowClient {
 public:
  virtual ~AM_EditorWindowClient() = default;

  // A press of button 1, 2 or 3. True when a control tracks the mouse from now on (X already
  // holds the pointer for the window while the button is down).
  virtual bool editorMouseDown(float x, float y, std::int32_t flags) = 0;
  // A move with a button held. True when a drag out of the editor ran (it ends the press).
  virtual bool editorMouseDrag(float x, float y) = 0;
  // A move with no button held.
  virtual void editorMouseMove(float x, float y) = 0;
  virtual void editorMouseUp(float x, float y) = 0;
  // The pointer is no longer the editor's: a press ended without a release reaching the window
  // (its grab broke when the window was hidden, unmapped or destroyed), or the pointer left the
  // window. The press and the wheel gesture end as a release would end them.
  virtual void editorPointerLost() {}
  // delta is +1.0 (away from the user) or -1.0 per notch.
  virtual void editorMouseWheel(float x, float y, std::int32_t flags, float delta) = 0;
  // True when the key was used.
  virtual bool editorKeyEvent(std::int32_t code, std::int32_t modifiers) = 0;
  // Every key press first, while text is being typed: the keysym as shifted, the UTF-8 text it
  // typed through the input method ("" for none) and the key modifier word. True when the key
  // was used (then no editorKeyEvent follows).
  virtual bool editorTextKey(std::uint32_t /*keysym*/, const char* /*typed*/,
                             std::int32_t /*modifiers*/) {
    return false;
  }
  // The periodic step of the editor (about every 25 ms, after a release and during drags).
  virtual void editorTimerStep() = 0;
  // The periodic step while nobody can see the window: only what would be lost by waiting (the
  // engine's messages, whose queue is bounded); nothing is drawn.
  virtual void editorHiddenStep() {}
  // The keyboard focus came to the window (the preset list checks its database then).
  virtual void editorFocusIn() = 0;

  // The root view's bounds in window pixels.
  virtual AM_Rect editorRootBounds() = 0;
  // The full-redraw countdown in timer steps.
  virtual void editorSetRedrawCountdown(std::int32_t steps) = 0;
  // Copy this rectangle (window pixels) of the pixel map to the window, through the window
  // surface (the window itself); draw nothing.
  virtual void editorPaint(const AM_Rect& rect) = 0;
};
