#pragma once
// AM_View_Rec_Knob ("Rec_Knob"): a knob of two graphics that edits one parameter by vertical
// dragging and, with Alt held, records the dragged value into a row of step parameters: while
// the gesture lasts each timer step writes the value into the step after the one the step meter
// reports, so the value lands in every step as the sequence passes. Its second port names the
// entries its child label shows.
//
//   AM_ViewControl* k = viewMan->tree().createControl("Rec_Knob", &bounds);   // 28 x 28
//   k->connectParameterPort(0, cutoff);        // "Value"
//   k->connectParameterPort(1, shapeSelector); // "Menu": names shown by the child label
//   k->connectParameterPort(2, firstStep);     // "RecParam": step i is id + recParamOffset * i
//   k->connectParameterPort(3, stepMeter);     // "RecStep": the step now playing
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_Modifiers.h"
#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

// The drag sensitivity of a range (value units per pixel of a drag is 0.5 x this): coarser for
// wide ranges; small ranges get the finer steps when fineRanges is set.
float recordingKnobSensitivity(const ParameterInfo& parameter, bool fineRanges);

class AM_View_Rec_Knob : public AM_ViewControl {
 public:
  enum RecordingState : std::int32_t { kIdle = 0, kArmed = 1, kRecording = 2 };
  static constexpr std::uint32_t kModAlt = modifierBit(AM_Modifier::kAlt);
  // The "Rec Param Offset" submenu offers offsets 1..16.
  static constexpr std::int32_t kMaxOffsetItem = 16;

  static const AM_ControlTraits kTraits;

  AM_View_Rec_Knob(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Rec_Knob() override = default;

  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void timer() override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  bool isRound() const override { return true; }
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // In the recording state, writes the recording value to the step parameter of the recording
  // step (port 2's id + recParamOffset x step) unless that pair was the last one written. A
  // target outside the parameter table is logged and skipped.
  virtual void writeRecordedValue();

  float sensitivity() const { return mSensitivity; }
  std::int32_t recParamOffset() const { return mRecParamOffset; }
  std::int32_t recordingState() const { return mRecordingState; }
  // The foreground graphic's position 0..1.
  float graphicPosition() const;
  // The name of the "Menu" value; null when it lies outside the name table.
  const char* currentName() const;

 private:
  void showNameInChild();

  float mMinValue = 0, mMaxValue = 100, mDefaultValue = 50, mValue = 50;
  float mMenuMin = 0, mMenuMax = 16, mMenuDefault = 0, mMenuValue = 0;
  std::vector<std::array<char, 32>> mNames;
  AM_ValueDrag mDrag;
  float mSensitivity = 1;
  bool mNameShown = true;
  float mRecordingValue = 0;
  std::int32_t mRecParamOffset = 0;
  std::int32_t mRecordingStep = 0;
  std::int32_t mRecordingState = kIdle;
  float mLastWrittenValue = 1000;
  std::int32_t mLastWrittenStep = -1;
};
