#pragma once
// AM_View_Display ("Display"): the value of an integer parameter as text (its value name),
// changed by a click (a value menu, or a step with "iterate"), a vertical drag, the wheel or a
// context menu. Bound to a modulation destination (value type 5) it shows the destination as
// "module: parameter" and picks one from a menu or by dragging a beam onto another control. It
// can drive a client pane (the pane shows the child of the value's index), show a meter through a
// frame graphic and take modulation sources dropped on it.
//
//   CONTROL type='Display' name='Mode' bounds='10 10 64 12' parent='Main'
//   PARAMETER control='Mode' port='integer' module='MMap1' parameter='Mode'
//   PROPERTY control='Mode' name='clientpane' id='1' value='ModePages'
//
// Ports: 0 "integer" (integer or destination), 1 "meter", 2 "target" (what the display offers
// as a modulation target). Every change by the user goes through setValue (and so into the
// parameter's undo record of the gesture); a menu command is an undo step of its own.
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_MenuCommand.h"
#include "AM_View_FontControl.h"
#include "AM_View_IValueText.h"

struct ProductMenu;
class AM_View_Pane;

class AM_View_Display : public AM_View_FontControl, public AM_View_IValueText {
 public:
  static constexpr std::int32_t kDragAuto = 0;
  static constexpr std::int32_t kDragForce = 1;
  static constexpr std::int32_t kMenuForce = 2;
  // Command kinds of the display's own menus.
  static constexpr std::int32_t kKindToggle = AM_MenuCommand::kOwn;
  static constexpr std::int32_t kKindAttachPane = AM_MenuCommand::kChooseData;
  static constexpr std::int32_t kKindValue = AM_MenuCommand::kChooseIndex;
  // The sibling submenus stop at this many items.
  static constexpr std::int32_t kMaxSiblingItems = 100;

  static const AM_ControlTraits kTraits;

  AM_View_Display(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Display() override;

  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void setValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool acceptsModulationSource(std::int32_t kind, const char* name, std::int32_t hint) override;
  bool dropModulationSource(std::int32_t kind, const char* name, std::int32_t hint) override;
  const ParameterInfo* findModulationTargetPort(std::int32_t kind, const char* name,
                                                std::int32_t hint) override;
  void draw(AM_Context* context) override;
  void drawAsOverlay(AM_Context* context, const AM_Rect& rect) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  void outputProperties(std::string* out) override;
  bool isMidiLearnable() const override { return true; }

  // The text drawn for a value: its value name, its menu item, "module: parameter" for a
  // destination ("none" for -1); empty when there is none.
  std::string valueText(float value) const;
  // The text of the current value (empty while unbound).
  std::string shownValueText() const override;
  // Fills the info record 0 with the port-0 parameter and the current value and publishes it.
  void postParameterInfo();
  float value() const { return mValue; }
  bool isIterate() const { return mIterate != 0; }
  void setIterate(bool on) { mIterate = on ? 1 : 0; }
  void setInvisibleDefault(bool on) { mInvisibleDefault = on ? 1 : 0; }
  void setDragMode(std::int32_t mode) { mDragMode = mode; }
  std::int32_t dragMode() const { return mDragMode; }
  void setNormedMouseTravel(std::int32_t percent) { mNormedMouseTravel = percent; }
  // The client pane named by the description or the design menu, while it exists.
  AM_ViewControl* clientPane() const;
  bool isBeamActive() const { return mBeamActive != 0; }
  const AM_Rect& beamRect() const { return sBeamRect; }

 protected:
  std::int32_t ownPropertyCount() const override { return kOwnProperties; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

 private:
  static constexpr std::int32_t kOwnProperties = 6;

  const ParameterInfo* parameter() const;
  bool allowed(const ParameterInfo& p, std::int32_t value) const;
  // Value menu items; the index of the current value's item (0 when none).
  std::int32_t addValueItems(std::int32_t submenu);
  void openValueMenu(const AM_Point& point, bool withItems);
  void openDestinationMenu(const AM_Point& point);
  bool addSiblingSubmenus(std::int32_t submenu);
  bool isMatrixTarget(const ParameterInfo& destination) const;
  // The type-0 parameters after the destination of the same module, up to seven, stopping at
  // another destination.
  std::vector<const ParameterInfo*> siblingsOf(const ParameterInfo& destination) const;
  void resetSiblings(const ParameterInfo& destination);
  void selectClientChild(std::int32_t index);
  void applyValue(float value);
  std::int32_t nextIterateValue() const;
  bool dropValue(std::int32_t kind, const char* name, std::int32_t hint, float& out) const;
  void updateBeamRect(bool fresh);

  std::uint8_t mDragArmed = 0;
  std::uint8_t mIterate = 0;
  std::uint8_t mInvisibleDefault = 0;
  std::uint8_t mBeamActive = 0;
  bool mMenuUpsideDown = false;
  bool mSortMenu = false;
  bool mOnOffFeedback = false;
  std::int32_t mDragMode = kDragAuto;
  float mMinimum = 0.0f, mMaximum = 16.0f, mDefault = 0.0f;
  float mValue = 0.0f;
  std::vector<std::array<char, 32>> mValueNames;
  const ProductMenu* mMenuEntry = nullptr;
  float mMeterValue = 0.0f, mMeterMinimum = 0.0f, mMeterMaximum = 1.0f;
  std::string mClientPane;  // by name: a pane deleted meanwhile is simply not found
  AM_Point mLastPoint{0, 0};
  AM_Point mCentre{0, 0};
  std::int32_t mNormedMouseTravel = 0;
  std::int32_t mInactiveValue = 0;
  std::uint8_t mOverlaysHidden[3] = {};
  std::vector<std::array<char, 32>> mSiblingTexts;
  AM_View_Property mProperties[kOwnProperties];

  static AM_ViewControl* sBeamTarget;
  static AM_Rect sBeamRect;
};
