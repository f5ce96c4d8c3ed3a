/*
 * Paints a jack's face back to front and writes its setup lines with the cable colour taken out of
 * its slot for the duration.
 */
#include "AM_WireJack.h"

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Graphic.h"

void AM_WireJack::writeSetupLines(std::string* out) {
  // Held here because the slot is emptied for the base call; without the restore, writing the
  // setup would cost the jack its cable colour.
  AM_Colour* cable = mColourSlots ? mColourSlots[mSlots.wire] : nullptr;
  if (mColourSlots) mColourSlots[mSlots.wire] = nullptr;
  AM_ViewControl::writeSetupLines(out);
  if (mColourSlots) mColourSlots[mSlots.wire] = cable;
}

void AM_WireJack::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& r = bounds();
  if (AM_Graphic* plug = getGraphic(0)) plug->paint(context, r, 1.0f);
  if (AM_Colour* ring = getColour(mSlots.ring)) {
    context->setPaintColour(ring);
    context->fillRect(r);
  }
  if (AM_Colour* inner = getColour(mSlots.inner)) {
    context->setPaintColour(inner);
    context->strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
  }
}
