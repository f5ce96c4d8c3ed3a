#pragma once
// What the two tree views share (AM_View_TreeGraph lists the editor's controls, AM_View_NodeView
// the layers of a stack graphic): the paint modes a press starts, their five colour slots, a
// row's cell and the insertion mark of a row being moved.
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_Colour;
class AM_Context;

struct AM_TreeViewModes {
  // What a press started; a drag over more rows does the same to them.
  static constexpr std::int32_t k_TreeViewPaintMode_Hide = 0;
  static constexpr std::int32_t k_TreeViewPaintMode_Show = 1;
  static constexpr std::int32_t k_TreeViewPaintMode_Select = 2;
  static constexpr std::int32_t k_TreeViewPaintMode_Deselect = 3;
  static constexpr std::int32_t k_TreeViewPaintMode_Move = 4;
  // Colour slots (kTreeViewColourNames).
  static constexpr std::int32_t kColourBackground = 0;
  static constexpr std::int32_t kColourBorder = 1;
  static constexpr std::int32_t kColourText = 2;
  static constexpr std::int32_t kColourCellBack = 3;
  static constexpr std::int32_t kColourCellSelected = 4;
};

extern const char kTreeViewColourNames[5][32];

// A row's cell in its colour (none: not filled) and, with a border colour, a line in it along the
// row's top and a black one along its bottom.
void drawTreeRowCell(AM_Context* context, AM_Colour* cell, AM_Colour* border, const AM_Rect& row);

// A row being moved: a light band one row high at the pointer's y and a black line at the row
// boundary nearest to it.
void drawTreeDropMark(AM_Context* context, const AM_Rect& bounds, float header, float rowHeight,
                      float dropY);
