#pragma once
// AM_View_GraphicsPlotter ("GraphicsScene"): draws a small scene that a data-block parameter
// describes: up to 16 placed copies of the control's graphics ("Graphic 1" … "Graphic 20"),
// each at a centre, scale and opacity given by the block, over the "Background" colour.
//
//   CONTROL type='GraphicsScene' name='Scene' bounds='10 10 100 103' parent='root'
//   PARAMETER control='Scene' port='Scene' module='Orb' parameter='Scn'
//
// The scene block (little-endian), the contract with whoever writes it:
//   entry i (0..15) at 20·i: float x, float y (the centre as fractions of the control's width
//   and height, 0 left / top), int32 graphic slot 0..19, float opacity, float scale of the
//   graphic's natural size; uint64 count at 320 (0..16); byte "changed" at 328.
// The writer fills the entries and the count, then sets "changed" to a non-zero value with an
// atomic byte store; the plotter takes it back to 0 with an atomic exchange on its timer tick
// and redraws when it was set, so a change made while the plotter draws is picked up by the next
// tick. Counts above 16 draw the first 16; entries with a slot outside 0..19, an empty slot, or
// a position, scale or opacity that is no finite number are skipped.
//
// Thread: [editor]; the block is engine memory read in place without a lock.
#include <cstdint>

#include "AM_ViewControl.h"

class AM_View_GraphicsPlotter : public AM_ViewControl {
 public:
  static constexpr std::int32_t kScenePort = 0;
  static constexpr std::int32_t kBackground = 0;
  static constexpr std::int32_t kMaxEntries = 16;
  static constexpr std::int32_t kGraphicSlots = 20;
  static constexpr std::size_t kEntryBytes = 20;
  static constexpr std::size_t kCountOffset = 320;
  static constexpr std::size_t kChangedOffset = 328;
  static constexpr std::size_t kBlockBytes = kChangedOffset + 1;

  static const AM_ControlTraits kTraits;

  AM_View_GraphicsPlotter(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void timer() override;
  void draw(AM_Context* context) override;

  // The entries the last draw painted.
  std::int32_t entriesDrawn() const { return mEntriesDrawn; }

 private:
  // The block when the port is connected and the parameter holds a whole scene; else null.
  unsigned char* sceneBlock() const;

  std::int32_t mEntriesDrawn = 0;
};
