#pragma once
// AM_View_RadiusDial ("RadiusDial"): two parameters as the polar coordinates of one ball, an
// angle going round the dial and a radius from its centre. Dragging the ball sets both; a
// vertical drag anywhere else turns the angle. Two meter ports place a second graphic at the
// modulated angle and radius.
//
// An angle a is drawn at theta = (a - min) / (max - min) x 2 pi - pi / 4, clockwise from straight
// up: the minimum sits at the upper left of the centre.
//
//   AM_ViewControl* dial = viewMan->tree().createControl("RadiusDial", &bounds);   // 64 x 64
//   dial->connectParameterPort(0, panAngle);
//   dial->connectParameterPort(1, panWidth);
//
// Thread: [editor].
#include <cstdint>

#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

class AM_View_RadiusDial : public AM_ViewControl {
 public:
  static constexpr std::int32_t kAngle = 0, kRadius = 1, kAngleMeter = 2, kRadiusMeter = 3;
  static constexpr std::int32_t kBackground = 0, kBall = 1, kMeter = 2;

  static const AM_ControlTraits kTraits;

  AM_View_RadiusDial(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_RadiusDial() override = default;

  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float /*delta*/, std::uint32_t /*modifiers*/) override { return true; }
  void timer() override;
  void draw(AM_Context* context) override;
  bool isRound() const override { return true; }

  // The rectangle of a graphic of that size placed for an angle and a radius.
  AM_Rect placeGraphic(float width, float height, float angle, float radius) const;
  // The angle brought into minimum..maximum: wrapped by whole turns, or clamped when the range
  // is empty or reversed.
  float wrapAngle(float angle) const;
  float sensitivity() const { return mSensitivity; }
  float angle() const { return mAngle; }
  float radius() const { return mRadius; }
  bool isBallDrag() const { return mBallDrag; }

 private:
  float mAngleMin = 0, mAngleMax = 100, mAngleDefault = 50;
  float mRadiusMin = 0, mRadiusMax = 100, mRadiusDefault = 50;
  float mAngle = 50, mRadius = 50;
  float mAngleMeter = 0, mRadiusMeter = 0;
  AM_ValueDrag mDrag;          // the angle drag
  AM_Point mLast{0.0f, 0.0f};  // the ball drag follows the pointer step by step
  bool mBallDrag = false;
  AM_Point mBallCentre{0.0f, 0.0f};
  float mSensitivity = 1;
};
