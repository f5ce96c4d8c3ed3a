#pragma once
// AM_View_AdsrEnvelope ("ADSREnvelope"): the four-stage envelope of a module whose times and
// levels are plain parameters (attack, decay, sustain, release, and the sustain's fall or rise),
// drawn as its curve with three handles: the attack's peak (drag sideways: the attack time), the
// decay's end (sideways: the decay time; up and down: the sustain level) and the release's end
// (sideways: the release time).
//
//   CONTROL type='ADSREnvelope' name='Env' bounds='10 10 228 72' parent='root'
//   PARAMETER control='Env' port='Attack' module='ENV1' parameter='Atk'
//   PARAMETER control='Env' port='Decay' module='ENV1' parameter='Dec'
//   PARAMETER control='Env' port='Sustain' module='ENV1' parameter='Sus'
//   PARAMETER control='Env' port='Release' module='ENV1' parameter='Rel'
//   PARAMETER control='Env' port='FallRise' module='ENV1' parameter='FR'
//
// Geometry (the bounds inset by kInset; W and H the inner width and height): each of the three
// timed stages may take a quarter of W, in proportion to its parameter within its range; the
// sustain holds for the quarter between the decay's and the release's. Levels run from the
// bottom (0) to the top (the parameter's maximum).
//
// A press on a handle (within kGrab pixels, the nearest one) takes the gesture; the base holds
// the host edits of every bound port from the press to the release, so a drag is one edit per
// parameter and one undo step. A press elsewhere is not taken. Shift drags a tenth as fast.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_View_AdsrEnvelope : public AM_ViewControl {
 public:
  enum Port : std::int32_t { kAttack, kDecay, kSustain, kRelease, kFallRise, kPortCount };
  enum Colour : std::int32_t { kBackground, kBorder, kLine, kFill, kHandle, kHandleSelected };
  enum Handle : std::int32_t { kNoHandle = -1, kAttackHandle, kDecayHandle, kReleaseHandle };
  static constexpr float kInset = 6.0f;
  static constexpr float kGrab = 8.0f;

  static const AM_ControlTraits kTraits;

  AM_View_AdsrEnvelope(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;

  // The handle's place in editor coordinates, from the values shown.
  AM_Point handlePoint(std::int32_t handle) const;
  // The nearest handle within kGrab of the point, or kNoHandle.
  std::int32_t handleAt(const AM_Point& point) const;
  std::int32_t draggedHandle() const { return mDragged; }
  // A port's value as a fraction of its range (0 .. 1; 0 for an unbound port).
  float fraction(std::int32_t port) const;

 private:
  AM_Rect inner() const;
  // Sets a port from a fraction of its range (held to 0 .. 1).
  void setFraction(std::int32_t port, float fraction);
  // The curve's points (a polyline from the start to the release's end).
  std::int32_t curvePoints(AM_Point* out, std::int32_t capacity) const;

  float mShown[kPortCount] = {};  // each port's value as a fraction of its range
  std::int32_t mDragged = kNoHandle;
  AM_Point mPressAt{};
  float mPressFraction[2] = {};  // the dragged handle's x and y fractions at the press
};
