#pragma once
// AM_ViewDrawPass: the editor's drawing pass. Controls never paint on their own: they invalidate
// rectangles (editor units), which merge into at most eight dirty regions; once per timer step
// the view manager has each region drawn through the root's tree into the window's drawing
// context, then the overlays over it, around the modal rectangle, snapped to device pixels.
// It also keeps the overlay list (at most 128 controls drawn over the tree, by priority), the
// drawing clip, the modal rectangle and the graphics gamma index.
//
// The view manager owns one and hands it what a call needs (the root's bounds, the context, the
// root, the scale); the pass keeps no pointer to either.
//
//   pass.invalidate(control->bounds(), &root->bounds());   // merged into a slot
//   pass.drawDirtyRegions(*context, *root, scale);          // every slot drawn and freed
//
// Merging: a rectangle inside a slot changes nothing; one close to a slot (their bounding box
// wastes less than 500 square units) or covering it joins it, and the grown region is merged
// again; far ones take free slots while there are some, else the slot that grows least takes
// them. After close() (the editor's teardown) invalidations and draws do nothing.
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <optional>

#include "AM_GraphicsTypes.h"

class AM_Context;
class AM_FrameBatch;
class AM_ViewControl;

class AM_ViewDrawPass {
 public:
  static constexpr std::int32_t kDirtySlots = 8;
  static constexpr std::int32_t kOverlayCapacity = 128;
  static constexpr std::int32_t kGammaCount = 5;
  static constexpr std::int32_t kNeutralGamma = 2;

  AM_ViewDrawPass();
  // The dirty regions go (the teardown's last step).
  void close() { mSlots.reset(); }
  // The overlay list goes (before the tree it points into).
  void clearOverlays();

  // --- dirty regions (editor units) ---
  // Cut to the root's bounds (when given) and to a positive-width drawing clip; a rectangle
  // thinner than one unit after that is dropped.
  void invalidate(AM_Rect rect, const AM_Rect* rootBounds);
  // Slot i (0-7; free when its area is below 1) and the number of used slots.
  AM_Rect slot(std::int32_t index) const;
  std::int32_t usedSlots() const;
  // The union of the used slots, which are emptied; false when there was none.
  bool takeInvalidRegion(AM_Rect& out);
  // Whether the slots exist (false after close).
  bool isOpen() const { return mSlots != nullptr; }
  // Every slot freed (the start-up's fit, whose regions the first full draw covers).
  void emptySlots() {
    if (!mSlots) return;
    for (std::int32_t s = 0; s < kDirtySlots; ++s) mSlots[s] = AM_Rect{};
  }
  // Whether anything was invalidated since the editor started.
  bool hasInvalidated() const { return mDirty; }

  // Copies the rectangle (null: cleared). A positive-width clip cuts every invalidation.
  void setDrawClip(const AM_Rect* clip) { mDrawClip = clip ? *clip : AM_Rect{}; }
  // Copies the rectangle (null: cleared). A positive-width modal rectangle is never drawn over.
  void setModalRect(const AM_Rect* rect) { mModalRect = rect ? *rect : AM_Rect{}; }
  const AM_Rect& modalRect() const { return mModalRect; }
  // Whether the point lies in the modal rectangle, edges included (never for a cleared one).
  bool insideModalRect(const AM_Point& point) const;

  // --- drawing (between the context's beginDraw and the end of the editor's draw) ---
  // Every used slot, starting after the slot the last pass ended with; each is freed. With the
  // step's frames: the composites they were left are done before a part is cleared or drawn
  // over by overlays, and parts drawn while composites are under way are shown at the end.
  void drawDirtyRegions(AM_Context& context, AM_ViewControl& root, float scale,
                        AM_FrameBatch* frames = nullptr);
  // One region: whole device pixels with a pixel of margin, within the root, around the modal
  // rectangle.
  void drawRegion(AM_Context& context, AM_ViewControl& root, float scale, const AM_Rect& region,
                  AM_FrameBatch* frames = nullptr);

  // --- overlays ---
  // On: inserted before the first entry of a higher priority (refused, logged, when the list is
  // full; the last entry falls off, logged, when it was full before); off: only removed. The
  // control's wireEvent hears of both with the list, the auxiliary block and the argument.
  void setOverlay(AM_ViewControl* control, bool on, std::int32_t argument);
  bool removeOverlay(AM_ViewControl* control);
  std::int32_t overlayIndex(const AM_ViewControl* control) const;
  std::int32_t overlayCount() const;
  AM_ViewControl* overlayAt(std::int32_t index) const;
  // Nests; answers whether overlays changed between shown and hidden (the editor then redraws).
  bool suspendOverlays(bool suspended);
  // A new description starts with the overlays shown.
  void resetOverlaySuspensions() { mOverlaySuspendCount = 0; }
  std::int32_t overlaySuspendCount() const { return mOverlaySuspendCount; }
  // Whether an overlay meeting the rectangle covers it wholly (false while suspended).
  bool overlaysCoverRect(const AM_Rect& rect) const;

  // --- graphics gamma ---
  // "brighter", "bright", "neutral", "dark", "darker"; "neutral" for an index out of range.
  static const char* gammaName(std::int32_t index);
  // The index of a stored gamma name, or of a stored number 0-4; nothing for other texts.
  static std::optional<std::int32_t> gammaIndexOf(const char* text);
  std::int32_t gamma() const { return mGamma; }
  void setGamma(std::int32_t index) { mGamma = index; }

 private:
  static constexpr std::int32_t kMaxPresents = 4 * kDirtySlots;
  void mergeDirtyRect(AM_Rect rect);
  void drawRegionParts(AM_Context& context, AM_ViewControl& root, float scale,
                       const AM_Rect& region, AM_FrameBatch* frames);
  // Every composite done, then the parts kept and also (when given) shown, in order.
  void presentParts(AM_Context& context, AM_FrameBatch* frames, const AM_Rect* also);
  // Clipped to it: the tree unless an overlay covers it, the overlays, the copy to the window.
  void drawPart(AM_Context& context, AM_ViewControl& root, const AM_Rect& part, bool askOverlays,
                AM_FrameBatch* frames);

  std::unique_ptr<AM_Rect[]> mSlots;  // kDirtySlots, null after close
  bool mDirty = false;
  std::int32_t mNextSlot = 0;
  AM_Rect mPresents[kMaxPresents]{};  // parts drawn, shown at the end of the pass
  std::int32_t mPresentCount = 0;
  AM_Rect mDrawClip{}, mModalRect{};
  std::unique_ptr<AM_ViewControl*[]> mOverlays;  // made on first use
  std::unique_ptr<void*[]> mOverlayAux;          // for the overlay controls
  std::int32_t mOverlaySuspendCount = 0;
  std::int32_t mGamma = kNeutralGamma;
};
