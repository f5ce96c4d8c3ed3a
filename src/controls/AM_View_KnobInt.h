#pragma once
// AM_View_KnobInt ("Rotary Switch"): the stepped rotary switch of integer and enumerated
// parameters. It shows its position through its graphics only, steps through the values by
// vertical dragging (a step per stepSize pixels, or the whole range over stepSize pixels) or the
// wheel, lists the value names in its context menu (fewer than 40 values), shows the value's
// text in the value-info display, and offers its second port "Mod Target" as the target of a
// dropped modulation source.
//
//   AM_ViewControl* sw = viewMan->tree().createControl("Rotary Switch", &bounds);   // 28 x 28
//   sw->connectParameterPort(0, waveform);
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"
#include "AM_ViewProperty.h"

class AM_View_KnobInt : public AM_ViewControl {
 public:
  static constexpr std::int32_t kPropertyCount = 6;
  // Value lists are offered in the context menu below this many values.
  static constexpr std::int32_t kMenuListLimit = 40;

  static const AM_ControlTraits kTraits;

  AM_View_KnobInt(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_KnobInt() override = default;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void setValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float delta, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  const ParameterInfo* findModulationTargetPort(std::int32_t kind, const char* name,
                                                std::int32_t hint) override;
  void draw(AM_Context* context) override;
  bool isRound() const override { return true; }
  bool isMidiLearnable() const override { return true; }
  // Writes constSteps, stepSize and the two angle values with the control line, always; the
  // properties pass writes the table's other rows (the blend modes) where they differ from their
  // defaults, so that each property has one line.
  void writeSetupLines(std::string* out) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // One menu item per value of the bound parameter (names "#hidden" left out, their indices
  // kept); answers the index of the checked item, or 0.
  virtual std::int32_t addValueListItems();

  // The text the value-info display shows for the current value.
  std::string valueText();
  // The graphics' position 0..1 of the current value.
  float graphicPosition() const;
  std::int32_t value() const { return mValue; }
  std::int32_t valueNameCount() const { return std::int32_t(mValueNames.size()); }

 private:
  float dragDistance() const;
  void publishValueText();
  // The value name at an index of the table, or null outside it.
  const char* valueName(std::int64_t index) const;

  std::int32_t mMinValue = 0;
  std::int32_t mMaxValue = 100;
  std::int32_t mDefaultValue = 50;
  std::int32_t mValue = 0;
  std::vector<std::array<char, 32>> mValueNames;
  // Press and last point; the start value stays a whole number of its own.
  AM_ValueDrag mDrag;
  std::int32_t mDragStartValue = 0;
  std::int32_t mForeGroundBlend = 0;
  std::int32_t mPointerBlend = 0;
  std::int32_t mConstSteps = 1;
  std::int32_t mStepSize = 40;
  float mAngleValue1 = 0.0f;
  float mAngleValueN = 100.0f;
  // The look above, one row each: a copy made in design mode takes them from this table. The
  // blend modes come first (kBlendRows), then the stepping rows writeSetupLines writes.
  static constexpr std::int32_t kBlendRows = 2;
  AM_View_Property mProperties[kPropertyCount];
};
