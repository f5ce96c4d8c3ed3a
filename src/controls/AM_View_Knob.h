#pragma once
// AM_View_Knob ("Knob"): the rotary knob. One continuous parameter on a 300-degree scale from the
// lower left through straight up (mid-range) to the lower right, changed by vertical dragging,
// the wheel, a click on an optional outer ring, a double click or a control-click (default). An
// optional selector on the port "Menu" makes it a slot knob: the selector's value names form its
// pop-up menu and its caption, and the name "none" switches the knob off (it then shows its
// default). The matrix spot and the modulation ring come from AM_View_ModClient.
//
//   AM_ViewControl* knob = viewMan->tree().createControl("Knob", &bounds);   // 48 x 48 by default
//   knob->connectParameterPort(0, cutoff);
//
// Thread: [editor]. angleDragActive is shared by the knobs of every editor of the process, which
// all run on the host's one user-interface thread.
#include <array>
#include <cstdint>
#include <vector>

#include "AM_ValueDrag.h"
#include "AM_View_ModClient.h"

class AM_View_Knob : public AM_View_ModClient {
 public:
  static constexpr std::int32_t kOwnPropertyCount = 12;
  // The ring's point buffer: wide knobs draw fewer points rather than more.
  static constexpr std::int32_t kRingPoints = 200;

  static const AM_ControlTraits kTraits;

  AM_View_Knob(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Knob() override = default;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float delta, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  bool isRound() const override { return true; }
  bool acceptsKeyControl() override;
  AM_ViewControl* getControlInPoint(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  bool isMidiLearnable() const override { return true; }
  void getMidiAssignedParameters(std::vector<const ParameterInfo*>& out) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  std::int32_t propertyCount() const override { return kSpotPropertyCount + kOwnPropertyCount; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  // The ring of the shown depth (percent) from the current position; the flag is ignored.
  void drawModulationRing(AM_Context* context, float depth, bool halve, AM_Colour* outer,
                          AM_Colour* inner) override;
  // A knob on a matrix slot's parameter asks the assigner of the slot's source to show itself.
  virtual void showMatrixSource();
  // The value at the pointer's angle around the centre (the current value in the bottom gap).
  virtual float valueAtAngle(const AM_Point& point);

  // The drawing position 0..1 of the current value (quantise, modulo and Menu "none" applied).
  float drawingPosition() const;
  // The ring's polyline as drawn last (point count; 0 when nothing was drawn).
  std::int32_t lastRingPointCount() const { return mLastRingPoints; }
  const AM_Point* ringPoints() const { return mRing.data(); }

  float value() const { return mValue; }
  float wheelStep() const { return mWheelStep; }
  bool menuActive() const { return mMenuActive; }
  std::int32_t menuNameCount() const { return std::int32_t(mMenuNames.size()); }
  // The caption text of the current Menu value: its name, "..." while off or out of range.
  const char* currentMenuName() const;

  static bool angleDragActive() { return sAngleDragActive; }

 private:
  float range() const;
  // The scale angle (degrees from the start, clockwise) of a point; whole-pixel distances.
  float angleOf(const AM_Point& point) const;
  void dragTo(const AM_Point& point);
  bool openMenuList(const AM_Point& point);
  void applyMenuValue(float menuValue);
  void setKnobValue(float v);

  float mMinValue = 0.0f;
  float mMaxValue = 100.0f;
  float mDefaultValue = 50.0f;
  float mValue = 50.0f;
  float mMenuMin = 0.0f;
  float mMenuMax = 16.0f;
  float mMenuDefault = 0.0f;
  float mMenuValue = 0.0f;
  std::vector<std::array<char, 32>> mMenuNames;
  AM_ValueDrag mDrag;
  float mWheelStep = 1.0f;
  float mCustomScale = 0.0f;
  float mCustomSnap = 0.0f;
  float mRadialExtent = 0.0f;
  float mQuantiseMod = 0.0f;
  std::int32_t mNormedMouseTravel = 0;
  float mPointerSize = 10.0f;
  float mPointerRadius = 50.0f;
  std::int32_t mForeGroundBlend = 0;
  std::int32_t mPointerBlend = 0;
  std::uint8_t mSnapHold = 0;
  bool mUseModulo = false;
  bool mMenuActive = true;
  bool mTouchSelect = true;
  bool mPointerNeedsRotation = true;
  bool mBackgroundNeedsValue = false;
  float mMatrixRingRadius = 95.0f;
  float mMatrixRingWidth = 4.0f;

  AM_View_Property mProperties[kOwnPropertyCount];
  std::array<AM_Point, kRingPoints> mRing{};
  std::int32_t mLastRingPoints = 0;

  static bool sAngleDragActive;
};
