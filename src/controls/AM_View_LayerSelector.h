#pragma once
// AM_View_LayerSelector ("LayerSelector"): a row (or column) of equal segments, one per layer of
// a client pane, that switches the pane's visible layer: a tab bar for panes with pages. Up to
// eight panes can be attached and follow together; the first one supplies the count and the
// names. Bound to an integer parameter the page is part of the preset; a parameter whose minimum
// and default are -1 (default-view mode), or no parameter at all, lets the editor remember a
// default page per selector in the preferences (section = the selector's name, key "default",
// value = the layer's name) through "Set as Default View". Without a pane a bound selector is a
// segmented switch of its parameter, labelled with the parameter's value texts.
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ViewControl.h"
#include "AM_ViewProperty.h"
#include "LayerSelectionExtension.h"

class AM_View_LayerSelector : public AM_ViewControl {
 public:
  AM_View_LayerSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
  static const AM_ControlTraits kTraits;

  // Looks through the first pane's layers for the name: on a match the value becomes the
  // layer's index plus the minimum and is sent. Whether a layer matched.
  virtual bool setLayerByName(const char* name);
  // index 1..7 with a first pane: that slot; null: all slots emptied; attached already:
  // detached; otherwise the first empty slot, switched to the selector's page when it has it.
  virtual void attachPane(AM_ViewControl* pane, std::int32_t index);
  virtual bool isThroughMidiLearn() const { return mThroughMidiLearn; }

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The stored default page of this selector; null when none.
  const char* storedDefaultPage();
  // Stores the first pane's current layer name as the default page.
  void storeDefaultPage();
  AM_ViewControl* pane(std::int32_t slot) const {
    return slot >= 0 && slot < LayerSelectionExtension::kSlots ? mPanes.panes[slot] : nullptr;
  }
  float value() const { return mValue; }
  bool isDefaultViewMode() const { return mDefaultViewMode; }

 private:
  // Every attached pane selects the layer, and the bound port gets it plus the minimum.
  void selectOnAllPanes(std::int32_t layer);
  // The segments: n names in rect, current one highlighted (skipped with skipselected).
  void drawSegments(AM_Context* context, const AM_Rect& rect, std::int32_t count,
                    std::int32_t current, bool skip, bool vertical,
                    const char* (*nameOf)(const AM_View_LayerSelector&, std::int32_t));
  const char* valueName(std::int32_t index) const;

  float mMinimum = 0.0f;
  float mMaximum = 16.0f;
  float mDefault = 0.0f;
  float mValue = 0.0f;
  bool mDefaultViewMode = false;
  bool mSkipSelected = false;
  bool mVertical = false;
  bool mScrolling = false;
  std::vector<std::array<char, 32>> mValueNames;  // the last entry is empty
  LayerSelectionExtension mPanes;
  bool mThroughMidiLearn = false;
  bool mAlwaysSyncToPrefs = false;
  AM_View_Property mProperties[2];
};
