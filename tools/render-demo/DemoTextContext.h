#pragma once
// DemoTextContext: a memory drawing context with a fixed-width test font, so that the demo
// scenes can show text without a font engine. Glyphs are 3 x 5 cells of font units (a unit is a
// sixth of the font size) on an advance of 4 units; each lit cell is filled as a square through
// the context's own rasteriser. Letters are shown in capitals; characters the font lacks show as
// a block.
//
// Thread: [any] thread that owns the context.
#include "AM_MemoryContext.h"

class DemoTextContext : public AM_MemoryContext {
 public:
  using AM_MemoryContext::AM_MemoryContext;

  // Width in pixels: characters x advance x scale.
  float measureText(const char* text) override;
  // One line: fitted to the width with fitTextMiddle, aligned left, centred or right, with the
  // baseline one font size below the top (or, vertically centred, half a font size below the
  // middle).
  void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                bool verticalCentre) override;

 private:
  float unit() const { return mFontSize / 6.0f; }
};
