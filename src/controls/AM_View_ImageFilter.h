#pragma once
// AM_View_ImageFilter: the base of the invisible controls that change the pixels of the pane they
// sit in once the pane's content below them has been drawn into the pane's offscreen picture
// (AM_View_StandardFilter, AM_View_BumpFilter, AM_View_Shadow, AM_View_PNoise). A filter is placed
// with a CONTROL line inside a pane that draws offscreen and set up with PROPERTY lines:
//
//   CONTROL type='Pane' name='Body' bounds='0 0 300 200' parent='root'
//   PROPERTY control='Body' name='useOffscreen' id='0' value='YES'
//   CONTROL type='Shadow' name='Drop' bounds='0 0 128 32' parent='Body'
//   PROPERTY control='Drop' name='distance' id='0' value='4.00'
//
// A filter works only while it is visible, outside design mode (the editable flag clear), when
// its effective bounds meet the dirty rectangle and the pass draws content; then the control's
// ordinary drawing runs. Its target is the context it is drawn into when that holds the parent's
// whole picture, else the parent's offscreen context; a target without pixels is left alone.
//
// Thread: [editor].
#include <cstddef>
#include <cstdint>
#include <span>

#include "AM_ViewControl.h"
#include "AM_ViewMessages.h"
#include "AM_ViewProperty.h"

class AM_View_ImageFilter : public AM_ViewControl {
 public:
  // The parent's bounds (the own bounds without a parent).
  const AM_Rect& getDrawBounds() const override;

  // Whether the filter changes pixels in this drawing state (visible, not in design mode).
  bool filtersNow() const;

 protected:
  // What every filter type declares alike: made 128 by 32 (its own size matters little, it works
  // on its parent's picture), no caption, ports or graphics, and marked a filter in the message
  // mask.
  static constexpr AM_ControlTraits filterTraits(const char* typeName, std::int32_t designMenuOrder,
                                                 std::span<const char[32]> colourSlots = {}) {
    return {.typeName = typeName,
            .designMenuOrder = designMenuOrder,
            .defaultWidth = 128,
            .defaultHeight = 32,
            .colourSlots = colourSlots,
            .messageFlags = AM_ViewMessage::kKindFilter};
  }
  // Applies the filter class's traits and names its table of look properties (a member array,
  // filled by the class's constructor).
  template <std::size_t N>
  AM_View_ImageFilter(AM_ViewMan* viewMan, const AM_Rect& bounds, const AM_ControlTraits& traits,
                      AM_View_Property (&properties)[N])
      : AM_ViewControl(viewMan, bounds) {
    setup(traits);
    usePropertyTable(properties);
  }

  // The context the effect works on: the drawn-into context when it holds the parent's whole
  // picture (withDrawnContext), else the parent's offscreen context; null when none.
  AM_Context* targetFor(AM_Context* drawn, bool withDrawnContext);
  // Runs effect on the target when it has pixels, between the start and finish log lines; logs
  // the missing-target line otherwise.
  template <class Effect>
  void runOnTarget(AM_Context* target, const char* missing, const char* start, const char* finish,
                   Effect effect) {
    if (!target || !hasPixels(target)) {
      logFilterLine(missing);
      return;
    }
    logFilterLine(start);
    effect(target);
    logFilterLine(finish);
  }
  static bool hasPixels(const AM_Context* target);
  static void logFilterLine(const char* line);
  // The rectangle whose meeting with the dirty one lets the effect run.
  virtual const AM_Rect& filterBounds() const { return getDrawBounds(); }
  // Changes the pixels of the drawn-into context (the class picks its target).
  virtual void applyFilter(AM_Context* drawn) = 0;
  void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                     bool overlays) override;
};
