#pragma once
// AM_PopupWindow: a window of its own above everything at a screen position, for what the
// editor pops up (its context menus): an override-redirect top-level window that shows the
// pixels drawn into its AGG context and reports pointer and keys to a listener. While it is open
// it holds the pointer and the keyboard (X grabs), so a press anywhere outside it or Escape
// closes it (popupDismissed). It does not draw anything itself.
//
//   AM_PopupWindow popup(editorWindow, listener);
//   if (popup.open(screenX, screenY, 200, 120)) {
//     draw into popup.context() (pixels 0, 0 .. 200, 120);
//     popup.present();
//   }
//   ...listener.popupPointer / popupKey until the listener closes it or popupDismissed...
//
// Its events travel with its editor window's: the window's processEvents (its drive) delivers
// them, so opening a popup blocks nothing. Open a popup from a press handler that then answers
// false (no tracking): the release goes to the popup.
//
// Thread: [editor], the thread of its editor window. Close or destroy it before its window.
#include <cstdint>
#include <memory>

#include "AM_EditorTypes.h"

class AM_AGG_Context;
class AM_WindowsWindow;
class AM_XImagePresenter;

class AM_PopupListener {
 public:
  enum class Pointer { Motion, Press, Release };

  virtual ~AM_PopupListener() = default;
  // Pointer events in popup pixels; with the grab they come from anywhere on the screen (then
  // outside 0..width, 0..height), except presses outside, which close the popup. Button 0 for
  // moves; flags as the editor window's (1 Shift, 2 right button or Super, 4 Control, 8 Alt).
  virtual void popupPointer(Pointer kind, std::int32_t x, std::int32_t y, std::int32_t button,
                            std::int32_t flags) = 0;
  // A key other than Escape: the editor key code (AM_EditorKeys.h; 13 for Return and Enter, 0
  // when the editor has none), the X keysym, the key modifier word (1 Shift, 4 Control, 8 Alt).
  virtual void popupKey(std::int32_t code, std::uint32_t keysym, std::int32_t modifiers) = 0;
  // The popup closed itself (Escape or a press outside). The listener may destroy it here.
  virtual void popupDismissed() = 0;
};

// Where a pop-up's pixels go: a popup window of its own, or (without a display) an offscreen
// picture that its owner composes over the editor's.
class AM_PopupSurface {
 public:
  virtual ~AM_PopupSurface() = default;
  // Opens (or moves and resizes) with a cleared pixel map of that size; false when it cannot.
  virtual bool open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The pixels, of the size given to open; valid while open.
  virtual AM_AGG_Context& context() = 0;
  // Shows the context's pixels (again after drawing).
  virtual void present() = 0;
};

// An offscreen pop-up: the pixels and the position open was given, nothing shown.
class AM_OffscreenPopup final : public AM_PopupSurface {
 public:
  AM_OffscreenPopup();
  ~AM_OffscreenPopup() override;
  bool open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
  void close() override { mOpen = false; }
  bool isOpen() const override { return mOpen; }
  AM_AGG_Context& context() override { return *mContext; }
  void present() override {}
  std::int32_t x() const { return mX; }
  std::int32_t y() const { return mY; }

 private:
  std::unique_ptr<AM_AGG_Context> mContext;
  std::int32_t mX = 0, mY = 0;
  bool mOpen = false;
};

class AM_PopupWindow final : public AM_PopupSurface {
 public:
  AM_PopupWindow(AM_WindowsWindow& owner, AM_PopupListener& listener);
  ~AM_PopupWindow();
  AM_PopupWindow(const AM_PopupWindow&) = delete;
  AM_PopupWindow& operator=(const AM_PopupWindow&) = delete;

  // Opens (or moves and resizes) the popup at (screenX, screenY) with width x height pixels and
  // a cleared pixel map of that size; takes the pointer and keyboard. False when the editor
  // window is not open or the size is not 1 to 32767 pixels a side.
  bool open(std::int32_t screenX, std::int32_t screenY, std::int32_t width,
            std::int32_t height) override;
  // Unmaps the popup and lets the pointer and keyboard go. No popupDismissed.
  void close() override;
  bool isOpen() const override { return mOpen; }
  // True while the pointer grab holds (another program's grab can refuse it).
  bool hasGrab() const { return mGrabbed; }
  AM_XWindowId windowId() const { return mWindow; }

  // The popup's pixels, of the size given to open; valid while open.
  AM_AGG_Context& context() override;
  // Shows the context's pixels (again after drawing; exposures show them by themselves).
  void present() override;

 private:
  class Events;
  friend class Events;
  void dismiss();
  void releaseGrabs();

  AM_WindowsWindow& mOwner;
  AM_PopupListener& mListener;
  std::unique_ptr<Events> mEvents;
  std::unique_ptr<AM_XImagePresenter> mPresenter;
  std::unique_ptr<AM_AGG_Context> mContext;
  AM_XWindowId mWindow = 0;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  bool mOpen = false;
  bool mGrabbed = false;
};
