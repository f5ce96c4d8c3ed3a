#pragma once
// AM_View_EncoderRGB ("EncoderRGB"): an endless encoder with a coloured light. The wheel turns it
// through 24 detents sent to an integer parameter; a click presses a button parameter (a right
// click latches it until the next click); the ring, or in pad mode the square pad, shows the
// colour of three meters the engine sets.
//
//   AM_ViewControl* e = viewMan->tree().createControl("EncoderRGB", &bounds);   // 64 x 64
//   e->connectParameterPort(0, position);             // 0..23
//   e->connectParameterPort(1, red);  ... (3, blue);  // meters 0..1
//   e->connectParameterPort(4, push);
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"
#include "iView_PropertyInterface.h"

class AM_View_EncoderRGB : public AM_ViewControl {
 public:
  static constexpr std::int32_t kPosition = 0, kRed = 1, kGreen = 2, kBlue = 3, kButton = 4;
  static constexpr std::int32_t kDetents = 24;
  // Timer steps from a left click's press to the button's second release.
  static constexpr std::int32_t kReleaseTicks = 3;

  static const AM_ControlTraits kTraits;

  AM_View_EncoderRGB(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_EncoderRGB() override = default;

  void setParameterValue(std::int32_t port, void* value) override;
  bool queryCursor(const AM_Point& point) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float delta, std::uint32_t modifiers) override;
  void timer() override;
  void draw(AM_Context* context) override;
  bool isRound() const override { return !mPadMode; }
  std::int32_t propertyCount() const override { return 1; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  std::int32_t position() const { return mPosition; }
  bool isPressed() const { return mPressed; }
  bool isLatched() const { return mLatched; }

 private:
  void release();

  std::int32_t mPosition = 0;
  float mRed = 0, mGreen = 0, mBlue = 0;
  std::int32_t mReleaseCountdown = 0;
  bool mPressed = false;
  bool mLatched = false;
  bool mPadMode = false;
  AM_View_Property mPadModeProperty;
};
