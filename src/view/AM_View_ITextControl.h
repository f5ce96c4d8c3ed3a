#pragma once
// AM_View_ITextControl: what the view framework asks of a control that shows a text (the label,
// the button): the caption labels of controls, the built-in message page and the message boxes
// set texts, font sizes and a button's action through it, since the framework does not know the
// control classes built on it.
//
//   if (auto* text = dynamic_cast<AM_View_ITextControl*>(viewMan->createControl("Label", &r))) {
//     text->setControlText("Installation Issue: No GUI resources");
//     text->setControlFontSize(20.0f);
//   }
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
  // Marks the control as the caption label of owner (null: no longer a caption). Controls that
  // are never captions ignore it.
  virtual void setCaptionOwner(AM_ViewControl* /*owner*/) {}
  // The size of the text's font in editor units.
  virtual void setControlFontSize(float size) = 0;
  // What a click does: a button action by its id ("_lnk" opens an address, "_web", "_dir") with
  // its argument. False when the control has no such action.
  virtual bool setControlAction(const char* /*actionId*/, const char* /*argument*/) {
    return false;
  }
};
