#pragma once
// The XY controls of the core module's four pads (an X and a Y axis each, every axis moving up
// to several target parameters by its own amounts):
//
// AM_View_XY ("XY"): the pad. A puck dragged with the mouse sets the "X Value" and "Y Value"
// ports (normally the axis parameters "X_n" and "Y_n"); higher Y is drawn higher up; a double
// click returns both to their defaults.
//
// AM_View_MetaRange ("MetaRange"): edits one assignment slot of one axis: its target ("Param",
// bound to "MT<axis><slot>") and the two amounts the axis applies towards either side ("Upper"
// to "ML…", "Lower" to "MR…"). It shows the target's value as a scale sliding under a centre
// line, the amounts as triangular markers and the offset the axis applies right now. Choosing a
// target rescales both amounts to ± the target's range in the editor's copies of the amount
// records (never in the engine's). Double clicks cycle, shared by every MetaRange of the
// process: no modulation, a sweep over the target's whole range, the same sweep reversed. In
// design mode a double click asks for a two-digit code (axis 1-8, slot 1-8) and binds the three
// ports to that assignment.
//
//   CONTROL type='MetaRange' name='A11' bounds='0 0 167 20' parent='root'
//   PARAMETER control='A11' port='Upper' module='PCore' parameter='ML11'
//   PARAMETER control='A11' port='Lower' module='PCore' parameter='MR11'
//   PARAMETER control='A11' port='Param' module='PCore' parameter='MT11'
//
// Thread: [editor].
#include <cstdint>

#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

class AM_View_XY : public AM_ViewControl {
 public:
  static const AM_ControlTraits kTraits;

  AM_View_XY(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  // Children are always placed relative to the pad.
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;

  float xValue() const { return mX[3]; }
  float yValue() const { return mY[3]; }

 private:
  // Minimum, maximum, default, value.
  float mX[4] = {-100.0f, 100.0f, 0.0f, 0.0f};
  float mY[4] = {-100.0f, 100.0f, 0.0f, 0.0f};
};

class AM_View_MetaRange : public AM_ViewControl {
 public:
  static constexpr std::int32_t kUpper = 0;
  static constexpr std::int32_t kLower = 1;
  static constexpr std::int32_t kParam = 2;
  // Parts under a point.
  static constexpr std::int32_t kUpperMarker = 0;
  static constexpr std::int32_t kLowerMarker = 1;
  static constexpr std::int32_t kScale = 2;

  static const AM_ControlTraits kTraits;

  AM_View_MetaRange(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // Message 67 in design mode: a typed code binds the assignment.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void mouseHover(const AM_Point& point) override;
  void mouseExited() override { mHovered = -1; }
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;

  // The part under a point (kUpperMarker, kLowerMarker, kScale) or -1.
  std::int32_t partAt(const AM_Point& point) const;
  // Binds the assignment of a code "<axis><slot>" (11-88, both digits 1-8); false otherwise.
  bool bindAssignment(std::int32_t code);
  float upperValue() const { return mUpper[3]; }
  float lowerValue() const { return mLower[3]; }
  float upperMinimum() const { return mUpper[0]; }
  float upperMaximum() const { return mUpper[1]; }
  const ParameterInfo* target() const { return mTarget; }
  bool isBipolar() const { return mBipolar != 0; }
  // The graphic the scale is drawn with ("MetaUniPolar" or "MetaBiPolar").
  AM_Graphic* scaleGraphic() const;
  // The shared double-click step (0, 1 or 2).
  static std::int32_t doubleClickStep();

 private:
  float markerX(const float (&range)[4]) const;
  AM_Rect scaleRect() const;
  float targetValue() const;
  void setTargetValue(float value);

  float mUpper[4] = {-100.0f, 100.0f, 0.0f, 0.0f};
  float mLower[4] = {-100.0f, 100.0f, 0.0f, 0.0f};
  std::int32_t mGrabbed = -1;
  const ParameterInfo* mAxis = nullptr;
  float mAxisValue = 0.0f;
  const ParameterInfo* mTarget = nullptr;
  float mTargetValue = 0.0f;
  float mTargetAtPress = 0.0f;
  std::int32_t mBipolar = 0;
  AM_ValueDrag mDrag;  // along the range, from the press
  float mDragStart = 0.0f, mDragMin = 0.0f, mDragMax = 0.0f;
  std::int32_t mHovered = -1;
};
