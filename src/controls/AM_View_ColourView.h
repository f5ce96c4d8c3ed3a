#pragma once
// AM_View_ColourView ("ColourView"): the colour swatch and colour editor of the built-in GUI
// editor. It shows one colour or gradient of the view manager's colour list over a checkerboard;
// its menu creates, duplicates and renames colours and gradients and picks one of the list, the
// wheel steps through the list, and a click switches its component fields between RGB and HSV.
// The main editor (property "MainEditor") lays out the edit-menus fields "*i*ColSlider_<row>_<n>"
// below itself, one row of five (red or hue, green or saturation, blue or value, alpha, gradient
// location) per gradient element, cloning missing ones from "*i*ColSlider_1_1".
//
// The design property rows point colour views at a control's colour slot (message 107 with the
// slot); a colour chosen then goes into that slot (message 108 to the control). Four listener ports
// ("Red", "Green", "Blue", "Alpha") let the view follow other controls' values; a view that
// follows nothing and is not the main editor announces its colour to the others (message 107
// with slot -1).
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"
#include "AM_View_IEditField.h"

class AM_View_ColourView : public AM_ViewControl, public AM_View_ClientWatcher {
 public:
  static constexpr std::int32_t kColourChanged = 56;
  static constexpr std::int32_t kColourMenuAnswer = 57;
  static constexpr std::int32_t kSelectColour = 107;
  static constexpr std::int32_t kColourEdited = 108;
  static constexpr std::int32_t kMaxRows = 16;

  static const AM_ControlTraits kTraits;

  AM_View_ColourView(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_ColourView() override;

  // Tells the followed controls, the value info, every control showing the colour (message 56),
  // and lays out the main editor's fields. Nothing without an edited colour.
  virtual void validateColourChange();
  // The edited colour, its elements and the colours after it recompute HSV from RGB.
  virtual void updateHSV();

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void listenerValueChanged(std::int32_t listenerPort, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  void clientGone(const AM_ViewControl* control) override;

  AM_Colour* editedColour() const { return mColour; }
  AM_ViewControl* client() const { return mClient; }
  std::int32_t slot() const { return mSlot; }
  bool isHsv() const { return mHsv; }
  bool isMainEditor() const { return mMainEditor; }

 private:
  bool followsPort() const { return listenerTarget(0) != nullptr; }
  void announce();
  void showColourName();
  void layOutFields();
  void fillValueInfo();
  AM_Colour* stepColour(AM_Colour* from, bool forward);
  void finishRename(bool commit);

  AM_Colour* mColour = nullptr;
  AM_ViewControl* mClient = nullptr;
  std::int32_t mSlot = 0;
  bool mHsv = false;
  bool mMainEditor = false;
  AM_Colour* mRenamed = nullptr;
  char mRenameBuffer[32] = {};
};
