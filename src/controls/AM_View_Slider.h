#pragma once
// AM_View_Slider ("Slider"): the linear slider, vertical by default, horizontal on request,
// optionally reversed ("upsideDown"). Besides its parameter it can draw a read-only "Feedback"
// parameter as its value bar, snap to named positions of a "Snapping" data parameter (alt-drags
// of horizontal sliders, and the "set to" items of its context menu), switch the layers of up
// to eight attached panes with its value, step through the values of an integer parameter by
// clicking (the editor preference "Iterative Mode" in section "Slider": "Off", "Only Buttons"
// for two-state parameters, "All"), and return to its default when released ("wantRTZ"). It
// derives from the matrix-spot client: the spot is drawn last and takes presses, drags, the
// wheel and double clicks on it first; the modulation depth is drawn as a line from the handle.
//
// Pointer mapping: a press on the handle of a horizontal slider, any press on a vertical one and
// shift-presses drag relatively (relativeStep per pixel, 0.01 with shift); a press beside the
// handle of a horizontal slider over a range above 3 sets the value under the pointer; integer
// parameters always take the value under the pointer; a travel longer than 100 pixels per unit
// of range sets the value under the pointer in hundredths on every drag event.
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ValueDrag.h"
#include "AM_View_ModClient.h"
#include "LayerSelectionExtension.h"
#include "SliderSnapPoints.h"

class AM_View_Slider : public AM_View_ModClient {
 public:
  enum IterativeMode : std::int32_t {
    kIterativeOff = 0,
    kIterativeOnlyButtons = 1,
    kIterativeAll = 2
  };

  AM_View_Slider(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Slider() override;
  static const AM_ControlTraits kTraits;

  // The modulation line from the handle's centre (depth in percent).
  void drawModulationRing(AM_Context* context, float depth, bool halve, AM_Colour* outer,
                          AM_Colour* inner) override;
  // The value under a point (absolute mapping over the track).
  virtual float valueAtPoint(const AM_Point& point);
  // (value - minimum) / range; 1 minus that when upside down.
  virtual float normalisedValue();
  // The value change per pixel of a relative drag.
  virtual float relativeStep();
  // handleRect and handleLength from the track and the handle graphic.
  virtual void updateHandleRect();
  // Whether the point lies in the handle (edges included); false without a handle graphic.
  virtual bool isInHandle(const AM_Point& point);

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void* getCurrentValuePtr(std::int32_t port) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void setValue(std::int32_t port, void* value) override;
  void timer() override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  void writeSetupLines(std::string* out) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  bool isMidiLearnable() const override { return true; }
  std::int32_t propertyCount() const override;
  AM_View_Property* propertyAt(std::int32_t index) override;

  // The "Iterative Mode" preference.
  void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) override;
  bool wantsPreference(const char* key) override;
  void preferenceChanged(const char* key, const char* value) override;

  float value() const { return mValue; }
  bool isVertical() const { return mVertical; }
  bool isUpsideDown() const { return mUpsideDown; }
  std::int32_t iterativeMode() const { return mIterativeMode; }
  const AM_Rect& handleRect() const { return mHandleRect; }
  const SliderSnapPoints& snapPoints() const { return mSnapPoints; }
  const LayerSelectionExtension& paneSwitch() const { return mPaneSwitch; }
  // The value range and the double-click default (a design tool's linked slider); the value
  // keeps within the new range.
  void setRange(float minimum, float maximum, float defaultValue);
  // The track: the bounds less the insets.
  AM_Rect trackRect() const;

 private:
  bool isIterative() const;
  float range() const { return mMaxValue - mMinValue; }
  float clampToRange(float v) const;
  // Snaps v when this drag snaps and the Snapping port is bound.
  float snapped(float v) const;
  // The handle extent along the travel axis (0 without a handle graphic, one less than the
  // track when it fills it).
  float handleExtent(float trackLength);
  void refreshSnapPoints();
  // Value info of an integer parameter: the formatter's text, the value name, or "%d".
  void publishIntegerValueInfo(float v);
  const char* valueName(std::int32_t index) const;
  bool feedbackBound() const;
  // d of a relative drag: upwards or rightwards from the press point.
  void setValueTo(float v);

  float mMinValue = 0.0f;
  float mMaxValue = 1.0f;
  float mDefaultValue = 0.0f;
  float mValue = 0.0f;
  float mFeedbackValue = 0.0f;
  AM_ValueDrag mDrag;
  bool mFeedbackIsValue = false;
  bool mWantRTZ = false;
  bool mVertical = true;
  bool mUpsideDown = false;
  bool mEnableRelative = true;
  bool mRelativeDrag = false;
  bool mIsInteger = false;
  bool mJumpToPointer = false;
  std::int32_t mIterativeMode = kIterativeOff;
  float mHandleLength = 0.0f;
  AM_Rect mHandleRect{};
  float mLeftInset = 0.0f, mTopInset = 0.0f, mRightInset = 0.0f, mBottomInset = 0.0f;
  std::vector<std::array<char, 32>> mValueNames;  // the last entry is empty
  LayerSelectionExtension mPaneSwitch;
  SliderSnapPoints mSnapPoints;
  bool mSnapMode = false;
  float mScratch = 0.0f;  // the value handed to setValue
  static constexpr std::int32_t kOwnProperties = 7;
  AM_View_Property mProperties[kOwnProperties];
};
