#pragma once
// AM_View_Meter ("Meter"): shows what the engine publishes on display-only parameters, polled on
// the editor's timer; it has no ballistics of its own. Port 0 ("Meter Value", a meter parameter)
// is drawn as a bar in the "Value" colour, a frame of the "MeterValue" strip or the position of
// the "MeterHandle" graphic. Port 1 ("MultiMeter", a packed array holding an
// AM_MultiMeterRecord) draws up to eight one-pixel level markers in "Value" … "Value8"; port 2
// ("SurroundVU", the same record read as sixteen 4-bit levels) draws 8 × 2 cells of the
// "MeterValue" graphic.
//
//   CONTROL type='Meter' name='Step 1' bounds='10 10 16 16' parent='root'
//   PARAMETER control='Step 1' port='Meter Value' module='Seq' parameter='Pos'
//   PROPERTY control='Step 1' name='RunningLight' id='0' value='Yes'
//   PROPERTY control='Step 1' name='runningStep' id='0' value='0.00'
//   PROPERTY control='Step 1' name='runningRange' id='0' value='1.00'
//
// A running light is one lamp of a chain: it lights while the value lies in its stretch
// [runningStep, runningStep + runningRange) ("Dimming" fades it across the stretch); duplicating
// a lamp in design mode makes the next lamp of the chain. A "ModuleUpdate" meter draws nothing of
// its value: each change re-sends every parameter of its module to the controls.
//
// Redraws happen only on a visible change: a new frame of the strip, else a change above 0.01;
// the records are read again only every fifth tick while they stay the same. The MultiMeter and
// SurroundVU records keep their own levels and countdowns, so one meter may show both.
//
// Thread: [editor].
#include <cstdint>

#include "AM_MultiMeterRecord.h"
#include "AM_ViewControl.h"

class AM_View_Meter : public AM_ViewControl {
 public:
  // Ports.
  static constexpr std::int32_t kValuePort = 0;
  static constexpr std::int32_t kMultiMeterPort = 1;
  static constexpr std::int32_t kSurroundPort = 2;
  // Colour slots: 2 + i is the colour of level marker i.
  static constexpr std::int32_t kBackground = 0;
  static constexpr std::int32_t kBorder = 1;
  static constexpr std::int32_t kValue = 2;
  // Graphic slots.
  static constexpr std::int32_t kMeterBackground = 0;
  static constexpr std::int32_t kMeterValue = 1;
  static constexpr std::int32_t kMeterHandle = 2;
  // Ticks skipped between reads of an unchanged record.
  static constexpr std::int32_t kIdleTicks = 4;

  static const AM_ControlTraits kTraits;

  // Horizontal over 0..1, all options off, in the timer chain, named "Meter <n>".
  AM_View_Meter(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // The meter's own value for every port.
  void* getCurrentValuePtr(std::int32_t port) override;
  // Port 0 takes the parameter's minimum, maximum and default first.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // Stores the value, then the base (which redraws).
  void setParameterValue(std::int32_t port, void* value) override;
  // Polls the records and the value (see the class comment).
  void timer() override;
  void draw(AM_Context* context) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  // Orientation and dimming; a running light's copy becomes the next lamp of its chain.
  void copyPropertiesTo(AM_ViewControl* other) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  float value() const { return mValue; }
  float defaultValue() const { return mDefaultValue; }
  bool isVertical() const { return mVertical; }
  bool isModuleUpdate() const { return mModuleUpdate; }
  bool isDimming() const { return mDimming; }
  bool isRunningLight() const { return mRunningLight; }
  float runningStep() const { return mRunningStep; }
  float runningRange() const { return mRunningRange; }
  const AM_MultiMeterRecord& multiMeterLevels() const { return mMulti.record; }
  const AM_MultiMeterRecord& surroundLevels() const { return mSurround.record; }

 private:
  // One polled record: its last levels and its countdown.
  struct Poll {
    AM_MultiMeterRecord record;
    std::int32_t countdown = 0;
  };
  // The parameter's current value as the engine publishes it (not the meter's own copy).
  const void* livePointer(std::int32_t port) const;
  // Reads the record of a port into the poll when its countdown ran out; false when the step
  // must end (no record).
  bool pollRecord(std::int32_t port, Poll& poll, bool withDivisions);
  void pollValue();
  bool inStretch(float v) const;
  // Re-sends every parameter of the port-0 parameter's module to the controls.
  void refreshModule();
  // The frame count of the "MeterValue" strip (0 without sub-graphics or without the graphic).
  std::int32_t frameCount() const;
  void drawValue(AM_Context* context, float d);
  void drawMarkers(AM_Context* context);
  void drawSurround(AM_Context* context);

  float mMinValue = 0.0f;
  float mMaxValue = 1.0f;
  float mDefaultValue = 0.0f;
  float mValue = 0.0f;
  Poll mMulti;
  Poll mSurround;
  bool mVertical = false;
  bool mModuleUpdate = false;
  bool mDimming = false;
  bool mRunningLight = false;
  float mRunningStep = 0.0f;
  float mRunningRange = 1.0f;
};
