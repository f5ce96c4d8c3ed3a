#pragma once
// AM_View_Rack ("Rack"): a vertical, scrollable column of rack units. Each child (normally a pane
// marked "RackMember") sits on one of 32 named units through its layer mask; the rack stacks the
// children of the units shown (visibleUnits) from the top in child order, moves them a share of
// the remaining way towards their slots on every timer tick, shows only those that overlap its
// own bounds and draws a scroll bar at its right edge when the column is taller than itself.
//
//   CONTROL type='Rack' name='Modules' bounds='0 0 200 300' parent='root'
//   PROPERTY control='Modules' name='layer' id='0' value='Osc'
//   CONTROL type='Pane' name='OscPane' bounds='0 0 200 100' parent='Modules' layerMask='1'
//   rack->setUnitState("Osc", AM_View_Rack::kSelect);  // message 78 pair, then scrolls to it
//
// Units are shown, hidden and selected by name (setUnitState, message 35 from the parameter
// provider, message 78 page announcements, message 99 from a rack member that changed module).
// A selected unit is centred when it is not wholly visible ("auto scroll") or moved to the top
// ("selected on top"). The wheel scrolls 30 units per step; the bar is dragged in proportion to
// the content. The content pass holds the rack's drawing and its children to the rack's bounds
// (contentClip), so the children never paint outside the rack.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_View_Rack : public AM_ViewControl {
 public:
  static constexpr std::int32_t kMaxUnits = 32;
  static constexpr std::int32_t kUnitNameSize = 32;      // 31 characters
  static constexpr std::int32_t kSelectedNameSize = 16;  // 15 characters
  // Colour slots.
  static constexpr std::int32_t kBackground = 0;
  static constexpr std::int32_t kBorder = 1;
  static constexpr std::int32_t kScrollBorder = 2;
  static constexpr std::int32_t kScrollBar = 3;
  // Unit actions of setUnitState and message 35.
  static constexpr std::int32_t kHide = 0;
  static constexpr std::int32_t kShow = 1;
  static constexpr std::int32_t kSelect = 2;
  // Scroll modes.
  static constexpr std::int32_t kNoScroll = 0;
  static constexpr std::int32_t kAutoScroll = 1;
  static constexpr std::int32_t kSelectedOnTop = 2;
  // Width of the scroll bar at the right edge, and the gutter of content that fits.
  static constexpr float kBarWidth = 12.0f;
  static constexpr float kGutter = 6.0f;
  static constexpr float kWheelStep = 30.0f;

  static const AM_ControlTraits kTraits;

  // No units declared, all unit bits shown, "auto scroll", in the timer chain, named "Rack <n>".
  AM_View_Rack(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Announces its going (message 38) on every path, so that the grids it serves forget it; a
  // disposed rack is announced by the control base.
  ~AM_View_Rack() override;

  // Messages 35, 49 (an attach submenu of racks), 59, 67, 74, 78, 99, then the base's.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Primary: takes the press near the right edge when the content does not fit (bar drag).
  // Secondary: the menu "auto scroll" / "selected on top".
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  // 30 units per step while the content does not fit; else the parent's.
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void timer() override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  // The base's frames, then "<name> - Layer <n>" in design mode.
  void drawOverlay(AM_Context* context) override;
  // A child on all layers gets a unit of its own; then the units are laid out (or the child
  // hidden when its unit is not shown).
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  // Unit 0-31 (others are ignored): current unit, message 45, redraw.
  void selectLayer(std::int32_t layer) override;
  const char* getLayerName(std::int32_t layer) const override;
  void addLayer() override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  // Unit names, flags and scroll mode.
  void copyPropertiesTo(AM_ViewControl* other) override;

  // Stacks, animates, shows and hides the units and clamps the scroll offset (every tick).
  virtual void layoutUnits();
  // Hides (0), shows (1) or selects (2) the first unit of that name; nothing when none has it.
  virtual void setUnitState(const char* name, std::int32_t action);

  // Copies at most 31 characters into unit i (0-31); false outside.
  bool setUnitName(std::int32_t unit, const char* name);
  // The first unit of that name, or -1.
  std::int32_t findUnit(const char* name) const;
  std::uint32_t visibleUnits() const { return mVisibleUnits; }
  float contentHeight() const { return mContentHeight; }
  float scrollOffset() const { return mScrollOffset; }
  float speed() const { return mSpeed; }
  std::int32_t scrollMode() const { return mScrollMode; }
  void setScrollMode(std::int32_t mode) { mScrollMode = mode; }
  const char* selectedUnit() const { return mSelectedUnit; }
  bool isIndented() const { return mIndented != 0; }
  bool isMovable() const { return mMovable != 0; }
  bool hideOnInit() const { return mHideOnInit != 0; }
  bool allowSwapping() const { return mAllowSwapping != 0; }
  // Whether the stacked units are taller than the rack.
  bool contentOverflows() const { return mContentHeight > mBounds.height; }

 protected:
  // The visible byte (when the mask meets the rack's), then the children: hidden off the shown
  // units, shown (as the rack) on them.
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  // The rack's bounds.
  const AM_Rect* contentClip() const override { return &mBounds; }

 private:
  float clampOffset(float offset) const;
  // The scroll part of a selection: every child on the unit is centred or moved to the top.
  void scrollToUnit(std::int32_t unit);
  void embedControl(AM_ViewControl* control, std::uint32_t mask);

  char mUnitNames[kMaxUnits][kUnitNameSize] = {};
  std::uint32_t mVisibleUnits = 0xFFFFFFFFu;
  std::uint8_t mMovable = 0;
  std::uint8_t mAllowSwapping = 1;
  std::uint8_t mHideOnInit = 0;
  std::uint8_t mIndented = 0;
  float mContentHeight = 0.0f;
  float mScrollOffset = 0.0f;
  float mSpeed = 0.75f;
  AM_Point mLastPoint{0.0f, 0.0f};
  std::int32_t mScrollMode = kAutoScroll;
  char mSelectedUnit[kSelectedNameSize] = {};
};
