#pragma once
// AM_View_MultiKnob ("MultiKnob", made in code only): a knob that edits three parameters at once,
// a main value in its middle and two auxiliary values at its left and right quarters, each
// auxiliary drawn as a coloured ring segment growing from its neutral point; the bottom band's
// halves open the name lists of "Menu1" and "Menu2", drawn there as texts.
//
//   auto* k = new AM_View_MultiKnob(viewMan, AM_Rect{x, y, 96, 96});
//   k->connectParameterPort(0, cutoff);   // "Value"
//   k->connectParameterPort(2, drive);    // "Aux1", with "Menu1" (3) its name list
//   k->connectParameterPort(4, spread);   // "Aux2", with "Menu2" (5)
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

class AM_View_MultiKnob : public AM_ViewControl {
 public:
  static constexpr std::int32_t kPortCount = 6;
  // Ports: 0 "Value", 1 "Menu", 2 "Aux1", 3 "Menu1", 4 "Aux2", 5 "Menu2".
  static constexpr std::int32_t kValue = 0, kAux1 = 2, kAux2 = 4;
  // The lowest pixels of the knob whose halves open the auxiliary name lists.
  static constexpr float kMenuBand = 12;

  static const AM_ControlTraits kTraits;

  AM_View_MultiKnob(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_MultiKnob() override = default;

  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float delta, std::uint32_t modifiers) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  bool isRound() const override { return true; }
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The value port a press at that point edits (0, 2 or 4).
  std::int32_t portAt(const AM_Point& point) const;
  std::int32_t activePort() const { return mActive; }
  bool touchSelect() const { return mTouchSelect; }
  float sensitivity() const { return mSensitivity; }
  // The name of a menu port's (1, 3, 5) current value; null outside its table.
  const char* menuName(std::int32_t port) const;

 private:
  float mMin[kPortCount] = {-100, 0, -100, 0, -100, 0};
  float mMax[kPortCount] = {100, 0, 100, 0, 100, 0};
  float mDefault[kPortCount] = {};
  float mValue[kPortCount] = {};
  std::vector<std::array<char, 32>> mNames[3];  // of ports 1, 3, 5
  AM_ValueDrag mDrag;
  float mSensitivity = 1;
  std::int32_t mActive = kValue;
  bool mTouchSelect = true;
  std::int32_t mTextAlignment = 1;
  std::int32_t mTextVAlignment = 1;
  float mTextSize = 9;
  float mTextVOffset = -2;  // kept for descriptions; the texts do not move by it
};
