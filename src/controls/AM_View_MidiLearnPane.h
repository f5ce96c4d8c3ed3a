#pragma once
// AM_View_MidiLearnPane ("MidiLearnPane"): the pane an editor shows over its controls while the
// user assigns MIDI controllers by learning. While it is shown:
//  - a press on a MIDI-learnable control learns its parameter through the view manager (which
//    writes the learn command into the core's "MidiC"); a control link or a button with several
//    parameters learns them all as one learn, any other control with several opens its MIDI-learn
//    menu; a press anywhere else stops learning;
//  - a press on a page selector that asks for it ("LayerSelector" with "throughMidiLearn" on) or
//    on a "Rack" goes through to it (with its drags and release), so the user can still switch
//    pages while learning;
//  - a double click on a learnable control removes its MIDI assigns;
//  - the wheel scrolls the rack under the pane's centre;
//  - the pane draws its "Background" colour as a cached overlay image, fainter over the
//    pass-through selectors (a blurred mask made from "clickThroughAlpha"; none at 1), and every
//    learnable control below draws its MIDI-learn marks over it.
// The learn candidates (the uncovered controls below the pane) are collected when the pane is
// shown and again a few ticks after forwarded input or a change of the MIDI assigns.
// "MIDI_ASSIGN_MAP_CHANGED" (InterCom) or a new process-wide assign write count (polled every
// 25th tick, from a random start so that several editors spread their reads) reloads the
// editor's copy of the assigns.
//
//   CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 1200 600' parent='root'
//   PROPERTY control='MidiLearnPane' name='hideOnInit' id='1' value='YES'
//   PROPERTY control='MidiLearnPane' name='clickThroughAlpha' id='0' value='0.5'
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_View_IEditField.h"
#include "AM_View_Pane.h"

class AM_Context;

class AM_View_MidiLearnPane : public AM_View_Pane, private AM_View_ClientWatcher {
 public:
  static const AM_ControlTraits kTraits;
  // Ticks after forwarded input (and after a change of the assigns) before the candidates and
  // the overlay image are made again.
  static constexpr std::int32_t kRebuildTicks = 30;
  static constexpr std::int32_t kAssignChangedTicks = 5;
  static constexpr std::int32_t kPollTicks = 25;

  // A pane named "MidiLearnPane <n>", in the timer chain, clickThroughAlpha 0.5.
  AM_View_MidiLearnPane(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_MidiLearnPane() override;

  // Its own type name, not the pane's ("Pane" or "CollPane").
  const char* getTypeName() const override { return kTraits.typeName; }
  // Hidden while it looks for the control below a point.
  bool isVisible(bool testHidden) const override;
  // 191 (the MIDI assigns changed): the candidates and the picture are made again soon.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // "MIDI_ASSIGN_MAP_CHANGED" with a new write count reloads the assigns and stops learning.
  void receiveCom(const char* subject, const char* body) override;
  void timer() override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  // Below 1 the controls under the faint parts must still be drawn.
  bool coversRect(const AM_Rect& rect) override;
  // The pane's properties, then "clickThroughAlpha".
  std::int32_t propertyCount() const override { return AM_View_Pane::propertyCount() + 1; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  // The topmost control under the point other than this pane; null when none.
  AM_ViewControl* controlBelow(const AM_Point& point);
  // The page selector or rack a press under the point would go through to; null when none.
  AM_ViewControl* passThroughTarget(const AM_Point& point);
  // Collects the visible controls of lower priority that are uncovered at their centres.
  void rebuildLearnCandidates();
  const std::vector<AM_ViewControl*>& learnCandidates() const { return mCandidates; }
  float clickThroughAlpha() const { return mClickThroughAlpha; }
  void setClickThroughAlpha(float alpha);
  // The cached overlay (null before the first drawing) and whether a mask was made for it.
  const AM_Context* overlayImage() const { return mOverlay; }
  bool overlayIsMasked() const { return mOverlayMasked; }
  std::int32_t overlayRemakes() const { return mOverlayRemakes; }
  std::int32_t lastChangeCount() const { return mLastChangeCount; }

 protected:
  // Showing hides the browser's overlay panes and collects the candidates; hiding shows the
  // panes again. Either way learning stops.
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;

 private:
  void clientGone(const AM_ViewControl* control) override;
  // Makes the overlay image (and its mask below 1) when its size or alpha changed.
  void prepareOverlay(AM_Context* context);
  // The pass-through selectors among the candidates, relative to the pane.
  std::vector<AM_Rect> passThroughRects() const;
  void reloadAssigns(std::int32_t changeCount);
  void stopLearning();
  bool learnFrom(AM_ViewControl* control, const AM_Point& point);

  bool mLookingBelow = false;
  // The selector or rack that took the press: it gets the drags and the release.
  AM_ViewControl* mTarget = nullptr;
  std::vector<AM_ViewControl*> mCandidates;
  std::int32_t mRebuildCountdown = 0;
  std::int32_t mLastChangeCount = -1;
  std::int32_t mTicks = 0;
  std::uint8_t mHiddenPanes[3] = {};
  float mClickThroughAlpha = 0.5f;
  AM_View_Property mAlphaProperty;
  // The overlay image and its mask (owned), in pixels of the scale they were made at.
  AM_Context* mOverlay = nullptr;
  AM_Context* mMask = nullptr;
  std::int32_t mOverlayWidth = 0;
  std::int32_t mOverlayHeight = 0;
  float mOverlayAlpha = -1.0f;
  std::uint8_t mOverlayColour[4] = {};
  std::vector<AM_Rect> mMaskedRects;
  bool mRemakeOverlay = true;
  bool mOverlayMasked = false;
  std::int32_t mOverlayRemakes = 0;
};
