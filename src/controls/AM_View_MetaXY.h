#pragma once
// AM_View_MetaXY ("MetaXY"): a small pad that moves up to four parameters with horizontal mouse
// motion ("MetaX Value1" … "MetaX Value4") and up to four others with vertical motion ("MetaY
// Value1" … "MetaY Value4"), all at once and each within its own range. The drag step of an
// axis follows the range of its last bound parameter; Shift drags finely; Alt at a press in
// display mode 0 moves ports 1 and 3 of each axis the other way.
//
// Display modes: 0 "no display" (the background only), 1 "pan width" (a range bar: centre from
// the X parameters, half-width from the Y parameters), 2 "grab feedback" (a handle that must be
// grabbed, fading back in after a release, and four quadrant indicators).
//
//   CONTROL type='MetaXY' name='Pan' bounds='0 0 28 28' parent='root'
//   PARAMETER control='Pan' port='MetaX Value1' module='Amp' parameter='Pan'
//   PROPERTY control='Pan' name='displayMode' id='0' value='1'
//
// Note: in display mode 0 no PROPERTY line is written at all, so sensitivities set on a pad of
// that mode are not kept when the description is saved. That is the intended format, not a
// fault.
//
// In design mode "Selection 2 X" / "Selection 2 Y" bind the port-0 parameters of the selected
// controls to the free ports of that axis (through a process-wide assignment axis that is set
// only while those commands run).
//
// Thread: [editor].
#include <cstdint>

#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

class AM_ValueToStringObject;

class AM_View_MetaXY : public AM_ViewControl {
 public:
  static constexpr std::int32_t kPorts = 8;
  static constexpr std::int32_t kAnswerSelected = 87;

  static const AM_ControlTraits kTraits;

  AM_View_MetaXY(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // Message 87 while an assignment runs binds the sender's port-0 parameter.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // Display mode 1 redraws; the base is not called.
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void timer() override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The drag step of a range (X rows or Y rows).
  static float stepForRange(float range, bool yAxis);
  // The assignment axis (0 none, 1 X, 2 Y), shared by every pad of the process.
  static std::int32_t assignmentAxis();
  // Binds the selected controls' port-0 parameters to the free ports of an axis (1 X, 2 Y).
  void assignFromSelection(std::int32_t axis);

  float stepX() const { return mStepX; }
  float stepY() const { return mStepY; }
  std::int32_t displayMode() const { return mDisplayMode; }
  bool isDragging() const { return mDragging; }
  float grabFade() const { return mGrabFade; }

 private:
  float currentValue(std::int32_t port);
  void setPortValue(std::int32_t port, float value);
  void publish(std::int32_t port, float value);
  void drawPanWidth(AM_Context* context);
  void drawGrabFeedback(AM_Context* context);

  float mStart[kPorts] = {};
  float mMin[kPorts];
  float mMax[kPorts];
  AM_ValueDrag mDrag;  // from the press to the pointer now (its last point)
  float mStepX = 1.0f, mStepY = 1.0f;
  float mSensitivityX = 1.0f, mSensitivityY = 1.0f;
  std::int32_t mInvert = 0;
  bool mDragging = false;
  float mGrabFade = 0.0f;
  std::int32_t mDisplayMode = 0;
  float mLineWidth = 1.5f;
  float mPaddingSides = 0.0f;
  float mPaddingHigh = 0.0f;
  AM_View_Property mProperties[6];
};
