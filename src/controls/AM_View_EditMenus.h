#pragma once
// AM_View_EditMenus ("EditMenus"): the value field of the built-in GUI editor. It is bound to no
// parameter; other code points it at one item of another control (its client) and it shows that
// item as text and lets the designer change it:
//   0 an integer (the root view's design tools, an integer property), 1 a colour slot, 2 a
//   graphic slot, 3 a parameter port, 4 a text (the control's name), 6 one component of a colour
//   (the colour view's rows), 7 a layer of a pane, 8 a float or bool look property.
// The editor's own setup names these fields "*i*CtrlName", "*i*CtrlProperty<n>", "*i*GridMenu"
// and so on; the selected control's design-row update, the root view and the colour view fill
// them through AM_View_IEditField.
//
//   field->editInteger(rootView, "Grid px", &spacing, nullptr, 8, 32);   // drag up: larger
//
// Integers are limited to their range when written back; a text is edited in a copy and written
// back cut to its length; the client's own name is renamed through the client (a "'" is
// refused). The field keeps pointers into its client and forgets them when the client goes.
// After every change the client gets message 109 with this field as sender. Changes of integers,
// texts and properties are undo steps of the view manager (one per gesture).
//
// Thread: [editor].
#include <cstdint>

#include "AM_MenuCommand.h"
#include "AM_ViewControl.h"
#include "AM_View_IEditField.h"
#include "iView_PropertyInterface.h"

class AM_View_EditMenus : public AM_ViewControl, public AM_View_IEditField {
 public:
  enum Mode : std::int32_t {
    kInteger = 0,
    kColourSlot = 1,
    kGraphicSlot = 2,
    kParameterPort = 3,
    kText = 4,
    kColourComponent = 6,
    kLayer = 7,
    kProperty = 8,
  };
  // The channels of a colour component field.
  enum Channel : std::int32_t {
    kRed,
    kGreen,
    kBlue,
    kAlpha,
    kLocation,
    kHue,
    kSaturation,
    kValue,
  };
  static constexpr std::int32_t kValueEdited = 109;
  static constexpr std::int32_t kValueNameCommand = AM_MenuCommand::kChooseIndex;
  static constexpr std::int32_t kDisplayLength = 64;

  static const AM_ControlTraits kTraits;

  AM_View_EditMenus(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_EditMenus() override;

  // --- the field's own operations, in slot order ----------------------------------------------
  // Integer and enumeration properties edit as integers, texts as texts, floats and bools in
  // mode 8.
  void showProperty(AM_ViewControl* client, const AM_View_Property& property) override;
  void editInteger(AM_ViewControl* client, const char* caption, std::int32_t* target,
                   const char (*names)[32], std::int32_t minimum, std::int32_t maximum) override;
  // Caption: the slot's name, "n/a" for a slot the client lacks, "no colour object" without one.
  void showColourSlot(AM_ViewControl* client, std::int32_t index) override;
  // Without a colour the field is parked: it refreshes, writes and draws nothing but its
  // background.
  virtual void editColourComponent(AM_ViewControl* client, AM_Colour* colour, std::int32_t channel);
  void showGraphicSlot(AM_ViewControl* client, std::int32_t index) override;
  void showParameterPort(AM_ViewControl* client, std::int32_t index) override;
  virtual void showLayer(AM_ViewControl* client, std::int32_t index);
  void editText(AM_ViewControl* client, char* text, std::int32_t length,
                const char* caption) override;
  // The text of modes 1 to 4 (" . " for an empty or missing slot or port).
  virtual void updateText();
  // Writes the value back to its target, then message 109 to the client.
  virtual void applyValue();
  // One item per value name (kValueNameCommand with the name's index), the current one ticked;
  // its id.
  virtual std::int32_t addValueNameItems();

  // --- overrides ------------------------------------------------------------------------------
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  void clientGone(const AM_ViewControl* control) override;

  std::int32_t mode() const { return mMode; }
  std::int32_t value() const { return mValue; }
  std::int32_t minimum() const { return mMinimum; }
  std::int32_t maximum() const { return mMaximum; }
  const char* displayText() const { return mDisplay; }
  AM_ViewControl* client() const { return mClient; }
  bool iterates() const { return mIterate; }
  // The text drawn for the current value (a value name, the number, the display text, ...).
  void shownText(char (&out)[kDisplayLength]) const;
  // The process-wide colour clipboard of the component fields.
  static bool isColourCopied();
  static void clearColourClipboard();

 private:
  void startMode(AM_ViewControl* client, std::int32_t mode);
  // Modes 1-3: the caption is the slot's name, "n/a" without one, withoutClient without client.
  void showSlot(AM_ViewControl* client, std::int32_t mode, std::int32_t index, const char* slotName,
                const char* withoutClient);
  float component() const;
  void setComponent(float value);
  std::int32_t componentValue() const;
  bool hasNames() const { return mNames && mMaximum >= mMinimum; }
  void showSlotMenu(const AM_Point& point);
  void finishTextEntry(bool commit);
  void writeText();
  // An undo record of the target before a change (integers, texts, float and bool properties).
  void pushUndo();

  bool mIterate = false;
  std::int32_t mMode = kInteger;
  AM_ViewControl* mClient = nullptr;
  const void* mLastShown = nullptr;
  char* mText = nullptr;
  std::int32_t mTextLength = 64;
  std::int32_t mIndex = 0;
  std::int32_t* mIntegerTarget = nullptr;
  AM_Colour* mColour = nullptr;
  std::int32_t mAlignment = 1;
  std::int32_t mVerticalAlignment = 1;
  float mFontSize = 9.0f;
  float mVerticalOffset = -2.0f;
  std::int32_t mMinimum = 0;
  std::int32_t mMaximum = 16;
  std::int32_t mValue = 0;
  char mDisplay[kDisplayLength] = {};
  const char (*mNames)[32] = nullptr;
  AM_Point mLastPoint{0.0f, 0.0f};
  AM_View_Property mProperty;
  bool mHsv = false;
  std::int32_t mChannel = 0;
  // The text entry edits this copy; a commit writes it back.
  char* mEntry = nullptr;
};
