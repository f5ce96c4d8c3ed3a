#pragma once
// AM_AGG_TextForm: the editor's own text input, drawn by the view manager over its controls (an
// overlay, never part of the control tree): the edit field laid over a control, the "Enter Text"
// box (one line or several, "OK" and "Cancel") and the "Save Preset" form (name, author,
// description, usage). It holds the fields (AM_AGG_TextField), the keyboard focus among them and
// the buttons, and answers pointer and key events in editor units; what the answers mean (keep,
// cancel, save) is the view manager's (AM_AGG_TextInput.cpp).
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_AGG_TextField.h"
#include "AM_ViewControl.h"

class AM_AGG_TextForm final : public AM_ViewControl {
 public:
  enum class Kind { EditField, EnterText, SavePreset };
  // What an event asks of the view manager.
  enum class Answer { None, Redraw, Keep, Cancel, Copy, Cut, Paste, Outside };

  struct Field {
    std::string label;
    AM_Rect labelRect;
    AM_Rect rect;
    AM_AGG_TextField text;
  };

  // The form's bounds (editor units): the field itself for an edit field, the whole box
  // otherwise. Fields are added before the first event.
  AM_AGG_TextForm(AM_ViewMan* viewMan, Kind kind, const AM_Rect& bounds);

  const char* getTypeName() const override { return "TextForm"; }
  Kind kind() const { return mKind; }
  // Adds a field at rect with its label above it (none for an empty label); answers it.
  AM_AGG_TextField& addField(const char* label, const AM_Rect& labelRect, const AM_Rect& rect,
                             std::int32_t maxBytes, bool multiLine);
  std::int32_t fieldCount() const { return std::int32_t(mFields.size()); }
  AM_AGG_TextField& field(std::int32_t index) { return mFields[std::size_t(index)].text; }
  const Field& fieldRecord(std::int32_t index) const { return mFields[std::size_t(index)]; }
  std::int32_t focus() const { return mFocus; }
  void setFocus(std::int32_t index);
  AM_AGG_TextField& focusedField() { return field(mFocus); }
  // The box's title and its buttons (none for an edit field).
  void setTitle(const char* title) { mTitle = title ? title : ""; }
  void setButtons(const AM_Rect& ok, const AM_Rect& cancel);
  const AM_Rect& okButton() const { return mOk; }
  const AM_Rect& cancelButton() const { return mCancel; }

  // A press, drag or release at a point in editor units. A press outside the form answers
  // Outside (the view manager decides: an edit field loses the focus and keeps its text).
  Answer press(const AM_Point& point, bool extend);
  Answer drag(const AM_Point& point);
  Answer release(const AM_Point& point);
  // A key (see AM_AGG_TextField::key).
  Answer key(std::uint32_t keysym, std::string_view typed, std::int32_t modifiers);

  // The form's area drawn again at the next timer step (the form is not in the control tree,
  // so the control's own invalidate does not reach it).
  void redraw();

  void drawAsOverlay(AM_Context* context, const AM_Rect& rect) override;
  bool coversRect(const AM_Rect& rect) override;
  void draw(AM_Context* context) override;

 private:
  Kind mKind;
  std::vector<Field> mFields;
  std::int32_t mFocus = 0;
  std::string mTitle;
  AM_Rect mOk{0, 0, 0, 0};
  AM_Rect mCancel{0, 0, 0, 0};
  // 0: no press; 1 a press in the focused field (drags select); 2 OK; 3 Cancel.
  std::int32_t mPressed = 0;
};
