#pragma once
// AM_ValueDrag: the value drag the knob family shares (the knob, the rotary switch, the recording
// knob, the multi-knob) and the other dragged controls use too (the slider and the range slider,
// the pads MetaXY and MultiXY, the range editor MetaRange, the radius dial, the snapshot dial and
// the matrix spot of knobs and sliders), as one small handler a control owns instead of each
// keeping its own press point, start value and fine flag.
//
// The rules it keeps:
//  - a press remembers its point; the drag starts from the value at the press, fine when shift
//    was held (fineAsked), and control asks for the default instead of a drag (defaultAsked);
//  - dragging up raises the value: start + pixels travelled * the scale of the mode, the coarse
//    scale a control's own (its wheel step or sensitivity), the fine one 0.01 a pixel for most;
//  - the wheel while the button holds the drag moves the press point by 0.2 pixel a wheel unit,
//    and the drag is redone at the last point, so wheel and pointer add up in one gesture;
//  - a wheel step without a held button is a short drag of 2 pixels a wheel unit upward from a
//    synthetic press (wheelStepEnd).
// The options the other controls need:
//  - the axis of the press: up (the knobs, vertical sliders) or right (horizontal sliders, the
//    range editor), so that a slider drags along its track;
//  - travelXY: a pad's travel right and up at once, measured from the press;
//  - step: the pixels moved up since the last point, for controls that add each movement to the
//    value as it is now (the snapshot dial, the matrix spot) rather than to the start value;
//  - fineFactor: the 0.01 that a fine drag or a shift-wheel multiplies a coarse amount by.
// The values it answers go out through the control's setValue inside the gesture's host edit
// (AM_ViewControl's handleMouseDown and beginWheelGesture hold it), so the handler itself sends
// nothing.
//
//   mDrag.press(point);                                       // mouseDown
//   mDrag.begin(mValue, AM_ValueDrag::fineAsked(modifiers));
//   float v = mDrag.valueAt(point, {0.5f, mWheelStep}, {0.01f});   // mouseDrag
//   dragTo(mDrag.wheelWhileHeld(delta));                      // mouseWheel, button held
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"
#include "AM_Modifiers.h"

class AM_ValueDrag {
 public:
  // The value a pixel moves: travel * unit * factor, multiplied in that order (a control's
  // scale is a constant times its own step).
  struct Scale {
    float unit;
    float factor = 1.0f;
  };

  static bool fineAsked(std::uint32_t modifiers) {
    return modifierHeld(modifiers, AM_Modifier::kShift);
  }
  static bool defaultAsked(std::uint32_t modifiers) {
    return modifierHeld(modifiers, AM_Modifier::kControl);
  }
  // A coarse amount times this is the fine one.
  static float fineFactor(bool fine) { return fine ? 0.01f : 1.0f; }

  // The direction travel is measured in: pixels up, or pixels to the right.
  enum class Axis : std::uint8_t { kUp, kRight };

  // A press at point: the drag measures from there, along the axis.
  void press(const AM_Point& point, Axis axis = Axis::kUp) {
    mPress = mLast = point;
    mAxis = axis;
  }
  // The drag's start value and mode.
  void begin(float startValue, bool fine) {
    mStart = startValue;
    mFine = fine;
  }

  // Pixels travelled along the axis from the press to point; point becomes the last point.
  float travel(const AM_Point& point) {
    mLast = point;
    return mAxis == Axis::kUp ? mPress.y - point.y : point.x - mPress.x;
  }
  // Pixels travelled right (x) and up (y) from the press to point; point becomes the last point.
  AM_Point travelXY(const AM_Point& point) {
    mLast = point;
    return {point.x - mPress.x, mPress.y - point.y};
  }
  // Pixels moved up since the last point; point becomes the last point.
  float step(const AM_Point& point) {
    const float d = mLast.y - point.y;
    mLast = point;
    return d;
  }
  // The start value moved by the travel to point at the scale of the mode.
  float valueAt(const AM_Point& point, Scale coarse, Scale fine) {
    const float d = travel(point);
    return mStart + (mFine ? d * fine.unit * fine.factor : d * coarse.unit * coarse.factor);
  }
  // The same for a drag without a fine mode.
  float valueAt(const AM_Point& point, Scale scale) { return valueAt(point, scale, scale); }

  // The wheel while the button holds the drag: the press moves by 0.2 pixel a unit; answers the
  // point the drag is to be redone at.
  const AM_Point& wheelWhileHeld(float delta) {
    mPress.y += 0.2f * delta;
    return mLast;
  }
  // The end of the short drag a wheel step makes from a synthetic press at from.
  static AM_Point wheelStepEnd(const AM_Point& from, float delta) {
    return {from.x, from.y - 2.0f * delta};
  }

  float startValue() const { return mStart; }
  bool fine() const { return mFine; }
  const AM_Point& pressPoint() const { return mPress; }
  const AM_Point& lastPoint() const { return mLast; }
  Axis axis() const { return mAxis; }

 private:
  AM_Point mPress{0.0f, 0.0f};
  AM_Point mLast{0.0f, 0.0f};
  float mStart = 0.0f;
  bool mFine = false;
  Axis mAxis = Axis::kUp;
};
