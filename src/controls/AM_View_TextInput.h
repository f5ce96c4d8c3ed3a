#pragma once
// AM_View_TextInput ("TextInput"): a one-line editable text field. It draws its text (or, while
// the text is empty, a replacement text in the "Text not set" colour) in a coloured box, cuts a
// text that is too wide at its start ("...end of the text"), and on a click hands its text
// buffer to the view manager's text entry. It binds no parameter: the owner learns the result
// through an AM_TextInputDelegate.
//
//   auto* field = static_cast<AM_View_TextInput*>(viewMan->tree().createControl("TextInput", &r));
//   field->setEmptyReplacement("Search");
//   field->setDelegate(this);   // textInputFinished(field, text, cancelled) after the entry
//
// GUI description: "labeltext", "labelTextAlignment", "labelTextVAlignment", "displayTextSize",
// "displayTextVOffset" configure a field as a label's lines do; "fitTextToRect" 'yes' draws the
// text wrapped into the box (the only own line written back).
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_Layout.h"
#include "AM_View_FontControl.h"

class AM_View_TextInput;

class AM_TextInputDelegate {
 public:
  virtual ~AM_TextInputDelegate() = default;
  // The entry ended: the field's text (unchanged when cancelled) and whether it was cancelled.
  virtual void textInputFinished(AM_View_TextInput* control, const char* text, bool cancelled) = 0;
};

class AM_View_TextInput : public AM_View_FontControl, public AM_Layout::ResizeSetable {
 public:
  static constexpr std::int32_t kTextRoom = 256;        // bytes with the NUL
  static constexpr std::int32_t kReplacementRoom = 64;  // bytes with the NUL
  static constexpr std::int32_t kTruncateNone = 0;
  static constexpr std::int32_t kTruncateLeft = 1;

  static const AM_ControlTraits kTraits;

  AM_View_TextInput(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // Texts longer than the room are cut (on a character boundary). Each change redraws.
  virtual void setText(const char* text);
  virtual const char* getText() const { return mText; }
  virtual void clearText();
  virtual void setEmptyReplacement(const char* text);
  virtual const char* getEmptyReplacement() const { return mReplacement; }
  virtual void clearEmptyReplacement();

  void setDelegate(AM_TextInputDelegate* delegate) { mDelegate = delegate; }
  void setFitTextToRect(bool fit) { mFitTextToRect = fit; }
  void setTextTruncation(std::int32_t truncation) { mTruncation = truncation; }
  float fittedHeight() const { return mFittedHeight; }

  // Message 67 (the entry ended; argument 0 when cancelled): the delegate hears of it.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Any button: the text entry opens on the field's buffer (refused while another is open).
  // The field never captures the mouse.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  void writeSetupLines(std::string* out) override;

 protected:
  std::int32_t ownPropertyCount() const override { return kOwnProperties; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;
  bool hasAlignmentMenu() const override { return true; }
  void textLayoutChanged() override;

 private:
  static constexpr std::int32_t kOwnProperties = 2 + AM_Layout::ResizeSetable::kPropertyCount;

  // Stores text (null: none) cut to the room, drops the cut form drawn from the old one and
  // redraws.
  void replaceText(char* room, std::int32_t size, std::string& cut, const char* text);

  char mText[kTextRoom] = {};
  std::string mTextCache;  // the cut form; empty until drawn
  char mReplacement[kReplacementRoom] = {};
  std::string mReplacementCache;
  float mFittedHeight = 0.0f;
  bool mFitTextToRect = false;
  std::int32_t mTruncation = kTruncateLeft;
  AM_TextInputDelegate* mDelegate = nullptr;  // not owned
  AM_View_Property mProperties[kOwnProperties];
};
