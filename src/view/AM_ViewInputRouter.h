#pragma once
// AM_ViewInputRouter: what the editor's input routing keeps between window events, and the parts
// of the routing that need no more than that: window points to editor units, the gesture of a
// press (the focus control it went to, tracking, drag-selection), the wheel capture (a control
// keeps the wheel for 20 timer steps after its last wheel event), hover (entered, hover, exited),
// the ten most recently pressed parameters, the arrow-key navigation (the anchor and the nearest
// control in a direction), the keyboard fallback and the drag-and-drop receiver of sound sets.
//
// The view manager owns one; its event handlers (handleMouseDown ... handleKeyEvent, the drag
// calls) decide what an event does and keep their state here. The router holds controls by
// pointer: forget/forgetIf drop a control that leaves the tree.
//
//   const AM_Point point = router.toGui(windowPoint, scale, inverseScale);
//   router.trackHover(root->getControlInPoint(point, false, nullptr), point);
//   router.captureWheel(control);        // then countDownWheelCapture() once per timer step
//
// Thread: [editor].
#include <cstdint>
#include <functional>
#include <memory>

#include "AM_GraphicsTypes.h"

class AM_Object;
class AM_ViewArchiveReceiver;
class AM_ViewControl;
struct ParameterInfo;

class AM_ViewInputRouter {
 public:
  static constexpr std::int32_t kWheelCaptureSteps = 20;
  static constexpr std::int32_t kRecentParameters = 10;
  // Arrow keys as the editor windows pass them, and the navigation directions they start.
  static constexpr std::int32_t kKeyLeft = 28, kKeyRight = 29, kKeyUp = 30, kKeyDown = 31;

  AM_ViewInputRouter();
  ~AM_ViewInputRouter();
  AM_ViewInputRouter(const AM_ViewInputRouter&) = delete;
  AM_ViewInputRouter& operator=(const AM_ViewInputRouter&) = delete;

  // --- coordinates ---
  void setMouseOrigin(float x, float y) {
    mOriginX = x;
    mOriginY = y;
  }
  // Less the mouse origin, times the inverse scale (at a scale other than 1), rounded.
  AM_Point toGui(const AM_Point& windowPoint, float scale, float inverseScale) const;

  // --- refusals ---
  // Input is blocked while a text entry has the keys.
  bool isBlocked() const { return mBlocked; }
  void setBlocked(bool blocked) { mBlocked = blocked; }
  // An event is being handled: events arriving from inside its handler are dropped.
  bool isBusy() const { return mBusy; }
  void setBusy(bool busy) { mBusy = busy; }
  // Sets a flag for the life of a handler.
  class FlagScope {
   public:
    explicit FlagScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagScope() { mFlag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

   private:
    bool& mFlag;
  };
  FlagScope busyScope() { return FlagScope(mBusy); }

  // --- the press ---
  // The control the last press went to (the key focus), also the drag's current receiver.
  AM_ViewControl* focus() const { return mFocus; }
  void setFocus(AM_ViewControl* control) { mFocus = control; }
  // Whether the focus control took the press and gets its drags and release.
  bool isTracking() const { return mTracking; }
  void setTracking(bool on) { mTracking = on; }
  // Design mode: drags mark (value true) or unmark the controls they pass.
  bool isDragSelecting() const { return mDragSelect; }
  bool dragSelectValue() const { return mDragSelectValue; }
  void beginDragSelect(bool value) {
    mDragSelect = true;
    mDragSelectValue = value;
  }
  void endDragSelect() { mDragSelect = false; }
  // The pointer's last position (editor units) and the modifier word of the last press, double
  // click or wheel event.
  void notePoint(const AM_Point& point) { mLastPoint = point; }
  AM_Point lastPoint() const { return mLastPoint; }
  // Where the pointer was last seen over the window (window pixels: moves and presses); where
  // pasted files go.
  void notePointer(const AM_Point& windowPoint) { mPointer = windowPoint; }
  AM_Point pointer() const { return mPointer; }
  void noteModifiers(std::uint32_t modifiers) { mLastModifiers = modifiers; }
  std::uint32_t lastModifiers() const { return mLastModifiers; }
  void countMouseDown() { ++mMouseDownCount; }
  std::int64_t mouseDownCount() const { return mMouseDownCount; }
  // Design options of the press: a clone made with alt, the first click only selecting.
  bool isCloningWithAlt() const { return mCloneWithAlt; }
  void setCloningWithAlt(bool on) { mCloneWithAlt = on; }
  bool firstClickSelectsOnly() const { return mFirstClickSelectsOnly; }
  void setFirstClickSelectsOnly(bool on) { mFirstClickSelectsOnly = on; }

  // --- the wheel ---
  AM_ViewControl* wheelCapture() const { return mWheelCapture; }
  // The control keeps the wheel for kWheelCaptureSteps timer steps (again from now on).
  void captureWheel(AM_ViewControl* control) {
    mWheelCapture = control;
    mWheelCaptureSteps = kWheelCaptureSteps;
  }
  // The holder's gesture ends (endWheelGesture) and it keeps the wheel no longer.
  void releaseWheel();
  // One timer step: the capture ends with its last step.
  void countDownWheelCapture();

  // --- hover ---
  // The control under the pointer: mouseHover to the one entered before when it wanted hover,
  // else mouseExited to that one and mouseEntered to the new one (which answers whether it wants
  // hover).
  void trackHover(AM_ViewControl* under, const AM_Point& point);
  AM_ViewControl* hoverControl() const { return mHoverControl; }
  // For a skin switch, which forgets the hover without telling the control (its tree is going).
  void forgetHoverSilently() {
    mHoverControl = nullptr;
    mHoverX = mHoverY = -1.0f;
  }

  // --- parameters pressed ---
  void rememberParameter(const ParameterInfo* parameter);
  // The n-th most recent (1 the newest, at most kRecentParameters back); null when there is none.
  const ParameterInfo* recentParameter(std::int32_t n) const;

  // --- keys ---
  AM_Object* keyFallback() const { return mKeyFallback; }
  void setKeyFallback(AM_Object* fallback) { mKeyFallback = fallback; }
  // 0 none; 1 left, 2 up, 3 right, 4 down (the direction the anchor was taken for).
  std::int32_t navigationDirection() const { return mNavDirection; }
  void resetNavigation() { mNavDirection = 0; }
  void clearNavigation() {
    mNavAnchor = nullptr;
    mNavDirection = 0;
  }
  // The control an arrow key moves the focus to from the focus control: the nearest control
  // (centre to centre) that takes key control, is visible and whose centre lies in the band
  // beyond the focus in the key's direction, as wide as 1.5 anchors; then the topmost control at
  // that centre. The anchor stays while the keys keep the axis, so a row is followed across
  // controls of other sizes. Null when no control lies in the band.
  AM_ViewControl* nearestInDirection(AM_ViewControl& root, AM_ViewControl& focus, std::int32_t key);

  // --- drag and drop ---
  AM_ViewArchiveReceiver* dropReceiver() const { return mDropReceiver.get(); }
  void setDropReceiver(std::unique_ptr<AM_ViewArchiveReceiver> receiver);

  // --- controls that leave ---
  // The control is forgotten wherever it is held (the focus ends tracking).
  void forget(const AM_ViewControl* control);
  // Every held control for which inside answers true is forgotten; tracking ends without a focus.
  void forgetIf(const std::function<bool(const AM_ViewControl*)>& inside);

 private:
  float mOriginX = 0.0f, mOriginY = 0.0f;
  bool mBlocked = false;
  bool mBusy = false;
  AM_ViewControl* mFocus = nullptr;
  bool mTracking = false;
  bool mDragSelect = false;
  bool mDragSelectValue = true;
  AM_Point mLastPoint{0.0f, 0.0f};
  AM_Point mPointer{0.0f, 0.0f};
  std::uint32_t mLastModifiers = 0;
  std::int64_t mMouseDownCount = 0;
  bool mCloneWithAlt = false;
  bool mFirstClickSelectsOnly = true;
  AM_ViewControl* mWheelCapture = nullptr;
  std::int32_t mWheelCaptureSteps = 0;
  AM_ViewControl* mHoverControl = nullptr;
  float mHoverX = -1.0f, mHoverY = -1.0f;
  bool mHoverWanted = false;
  const ParameterInfo* mRecentParameters[kRecentParameters] = {};
  std::int32_t mRecentCount = 0;
  AM_Object* mKeyFallback = nullptr;
  AM_ViewControl* mNavAnchor = nullptr;
  std::int32_t mNavDirection = 0;
  std::unique_ptr<AM_ViewArchiveReceiver> mDropReceiver;
};
