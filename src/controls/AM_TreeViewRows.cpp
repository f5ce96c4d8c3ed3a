/*
 * Paints a tree row's cell, its graphic and the mark of a moved row. The functions keep no state
 * between calls: geometry and colours come from the caller, and the paint colour they set in the
 * context is not put back.
 */
#include "AM_TreeViewRows.h"

#include <cmath>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"

const char kTreeViewColourNames[5][32] = {"BackGround", "Border", "Text", "Cell back",
                                          "Cell selected"};

void drawTreeRowCell(AM_Context* context, AM_Colour* cell, AM_Colour* border, const AM_Rect& row) {
  if (cell) {
    context->setPaintColour(cell);
    context->fillRect(row);
  }
  if (!border) return;
  context->setPaintColour(border);
  // Half a pixel inward keeps both one-pixel lines inside the row, clear of its neighbours.
  context->drawLine({row.x, row.y + 0.5f}, {row.x + row.width, row.y + 0.5f}, 1.0f);
  context->setPaintRGBA32(0x000000FF);
  context->drawLine({row.x, row.y + row.height - 0.5f},
                    {row.x + row.width, row.y + row.height - 0.5f}, 1.0f);
}

float drawTreeRowGraphic(AM_Context* context, AM_Graphic* graphic, const AM_Rect& r,
                         const char* missing) {
  if (!graphic) {
    AM_STD::debugPrintf(missing);
    return 0.0f;
  }
  const float gw = graphic->getWidth(), gh = graphic->getHeight();
  graphic->paint(context, {r.x, r.y + (r.height - gh) * 0.5f, gw, gh}, 0.0f);
  return gw;
}

void drawTreeDropMark(AM_Context* context, const AM_Rect& bounds, float header, float rowHeight,
                      float dropY) {
  context->setPaintRGBA32(0xFFFFFF40);
  context->fillRect({bounds.x, dropY - rowHeight * 0.5f, bounds.width, rowHeight});
  // Snaps to the nearest row boundary: with bounds.y 0, header 24, rows of 40 and dropY 130, 2.65
  // rounds to 3 and the line lies at 144.
  const float line =
      bounds.y + header + rowHeight * std::round((dropY - bounds.y - header) / rowHeight);
  context->setPaintRGBA32(0x000000FF);
  context->drawLine({bounds.x, line}, {bounds.x + bounds.width, line}, 2.0f);
}
