#pragma once
// AM_StateButton::Control ("StateButton"): a passive multi-state button of the browser panes.
// It draws the look of its current state (a graphic filling it or a small icon at its left, a
// background colour that can show a job's progress, a frame, a caption) and hands every mouse
// event to the delegates its owner supplies. It binds no parameter and has no colour or graphic
// slots: the owner fills the states in code and asks for a redraw after changes.
//
//   auto* button = new AM_StateButton::Control(viewMan, {0, 0, 40, 16});
//   button->setStateCount(2);
//   button->states[1].colours[AM_StateButton::kBackgroundColour] = on;
//   button->currentState = 1;
//   button->mouseDelegate = this;      // mouseDown(button, point, flags) ...
//   button->invalidate();
//
// A GUI description can create one by type name: it then has one empty state and no delegates
// (and ignores the mouse).
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_Layout.h"
#include "AM_View_ControlDelegates.h"
#include "AM_View_FontControl.h"
#include "AM_View_ITextControl.h"

class AM_Colour;
class AM_Graphic;

namespace AM_StateButton {

// Colour entries of a state.
enum : std::int32_t {
  kBackgroundColour = 0,
  kFrameColour = 1,
  kCaptionColour = 2,
  kProgressColour = 3,
};

struct State {
  // Entry 0: the state's graphic. Not owned.
  std::vector<AM_Graphic*> graphics = std::vector<AM_Graphic*>(1, nullptr);
  // Background, frame, caption and progress fill. Not owned.
  std::vector<AM_Colour*> colours = std::vector<AM_Colour*>(4, nullptr);
};

class Control : public AM_View_FontControl,
                public AM_UserDataMixIn,
                public AM_Layout::ResizeSetable,
                public AM_View_ITextControl {
 public:
  static constexpr std::int32_t kGraphicFills = 0;
  static constexpr std::int32_t kGraphicIcon = 1;

  static const AM_ControlTraits kTraits;

  Control(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // At least one state; new states start empty, removed ones go.
  void setStateCount(std::int32_t count);
  // The state drawn: the current one, or the first when the index is outside the list.
  const State& shownState() const;

  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  // A context click goes to the menu delegate first; the rest to the mouse delegate.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;

  // The caption is the button's text (the tree dump shows it as a label's).
  void setControlText(const char* text) override { caption = text ? text : ""; }
  const char* getControlText() const override { return caption.c_str(); }
  void setControlFontSize(float size) override { setFontSize(size); }

  AM_View_MenuDelegate* menuDelegate = nullptr;          // not owned
  AM_View_MouseDelegate* mouseDelegate = nullptr;        // not owned
  AM_View_ProgressDelegate* progressDelegate = nullptr;  // not owned
  std::int32_t currentState = 0;
  std::string caption;
  float captionInsetH = 0.0f;
  float captionInsetV = 0.0f;
  std::int32_t graphicMode = kGraphicFills;
  std::vector<State> states = std::vector<State>(1);

 protected:
  std::int32_t ownPropertyCount() const override { return ResizeSetable::kPropertyCount; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;

 private:
  AM_View_Property mProperties[ResizeSetable::kPropertyCount];
};

}  // namespace AM_StateButton
