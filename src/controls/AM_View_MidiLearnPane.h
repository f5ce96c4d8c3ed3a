#pragma once
// AM_View_MidiLearnPane ("MidiLearnPane"): the pane an editor shows over its controls while the
// user assigns MIDI controllers by learning. While it is shown it covers the controls below; a
// press on a page selector that asks for it ("LayerSelector" with "throughMidiLearn" on, not
// MIDI-learnable itself) passes through to that selector, so the user can still switch pages,
// and the selector gets the press's drags and release too. Every other press is the pane's own
// (AM_View_Pane). The learning itself (a press on a control learns its parameter) is not here.
//
//   CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 1200 600' parent='root'
//   PROPERTY control='MidiLearnPane' name='hideOnInit' id='1' value='YES'
//
// Thread: [editor].
#include <cstdint>

#include "AM_View_IEditField.h"
#include "AM_View_Pane.h"

class AM_View_MidiLearnPane : public AM_View_Pane, private AM_View_ClientWatcher {
 public:
  // Adds the creator of "MidiLearnPane" to the registrar's creator table.
  static void addCreators();
  static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // A pane named "MidiLearnPane <n>".
  AM_View_MidiLearnPane(AM_ViewMan* viewMan, const AM_Rect& bounds);

  const char* getTypeName() const override { return "MidiLearnPane"; }
  // Hidden while it looks for the control below a point.
  bool isVisible(bool testHidden) const override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;

  // The page selector a press under the point would pass through to; null when none.
  AM_ViewControl* passThroughTarget(const AM_Point& point);

 private:
  void clientGone(const AM_ViewControl* control) override;

  bool mLookingBelow = false;
  // The selector that took the press: it gets the drags and the release.
  AM_ViewControl* mTarget = nullptr;
};
