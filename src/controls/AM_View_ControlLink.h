#pragma once
// AM_View_ControlLink ("ControlLink"): couples two other controls. A gesture on the link goes to
// both linked controls, so one drag moves two knobs or sliders at once; with invert (modifier 8,
// or by default with "switchProportionalCtrl") the first moves the opposite way. A gesture that
// starts on a linked control's modulation spot reaches only that control. The right-click menu
// offers the lock and MIDI-learn items of both linked parameters.
//
//   CONTROL type='ControlLink' name='L' bounds='0 0 28 28' parent='root'
//   PROPERTY control='L' name='linkedControl1' id='1' value='Cutoff'
//   PROPERTY control='L' name='linkedControl2' id='1' value='Resonance'
//
// Linked controls are not owned; a linked control that is destroyed is forgotten.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ViewControl.h"
#include "AM_View_IEditField.h"
#include "iView_PropertyInterface.h"

class AM_View_ControlLink : public AM_ViewControl, private AM_View_ClientWatcher {
 public:
  static constexpr std::int32_t kHighlightTicks = 3;

  static const AM_ControlTraits kTraits;

  AM_View_ControlLink(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t /*port*/, void* /*value*/) override {}
  bool isMidiLearnable() const override { return mMidiLearnable; }
  void getMidiAssignedParameters(std::vector<const ParameterInfo*>& out) override;
  void draw(AM_Context* context) override;
  void timer() override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void mouseExited() override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  void drawMidiLearnOverlay(AM_Context* context) override;
  AM_ViewControl* buildParameterMenu(std::int32_t submenu) override;
  // The design menu: the control base's items and the submenus "Linked Control 1" and "Linked
  // Control 2", which every other control fills with itself (message 190).
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  AM_ViewControl* getControlInPoint(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The topmost control at the link's centre other than the link itself.
  AM_ViewControl* findControlUnderCentre();
  AM_ViewControl* linked(std::int32_t which) const { return which == 0 ? mLinked1 : mLinked2; }
  void setLinked(std::int32_t which, AM_ViewControl* control);
  bool isHighlighted() const { return mActive || mHighlight > 0; }

 private:
  void clientGone(const AM_ViewControl* control) override;
  // Leaves out the linked control whose modulation spot is under the point's other control.
  void decideSkips(const AM_Point& point);
  static bool onModulationSpot(AM_ViewControl* control, const AM_Point& point);

  AM_ViewControl* mLinked1 = nullptr;
  AM_ViewControl* mLinked2 = nullptr;
  AM_Point mPressAt{0, 0};
  AM_Point mCurrent{0, 0};
  bool mRightClick = false;
  bool mActive = false;
  std::int32_t mHighlight = 0;
  bool mInvert = false;
  bool mProbing = false;
  bool mMidiLearnable = true;
  bool mSwitchProportional = false;
  bool mForwardRightClick = false;
  bool mSkip1 = false, mSkip2 = false;
  std::int32_t mLinkMenus[2] = {-1, -1};  // the submenus of the last design menu
  AM_View_Property mProperties[3];
};
