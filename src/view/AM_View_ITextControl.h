#pragma once
// AM_View_ITextControl: what the view framework asks of a control that shows one text (the
// label): the caption labels of controls, the built-in message pages and the message boxes set
// and read texts through it, since the framework does not know the control classes built on it.
//
// A caption label is the first child of the control it names; setCaptionOwner marks it as that.
//
// Thread: [editor].
class AM_ViewControl;

class AM_View_ITextControl {
 public:
  virtual ~AM_View_ITextControl() = default;
  // Copies the text (cut to the control's capacity); null counts as empty.
  virtual void setControlText(const char* text) = 0;
  virtual const char* getControlText() const = 0;
  // Marks the control as the caption label of owner (null: no longer a caption).
  virtual void setCaptionOwner(AM_ViewControl* owner) = 0;
};
