#pragma once
// The value bar of the slider family (slider and fader box): a filled bar inside an area that
// starts at the value's zero line, so a bipolar range grows from the middle and a range that
// lies wholly above zero fills from its start. The bar is kept inside the area.
//
// Thread: [editor].
#include "AM_GraphicsTypes.h"

class AM_Colour;
class AM_Context;

// The slider family's frame: the background colour fills the bounds, the border colour strokes
// them inset by half a pixel (either may be null).
void drawSliderFrame(AM_Context* context, const AM_Rect& bounds, AM_Colour* background,
                     AM_Colour* border);

// Fills the bar of value within [minimum, maximum] inside area with the context's paint:
// vertical bars grow upwards for positive values, horizontal ones to the right. With
// atLeastOnePixel a bar shorter than a pixel is widened to one pixel around its middle (a
// highlighted cell at zero still shows). Nothing for an empty range or a non-finite value.
void drawSliderValueBar(AM_Context* context, const AM_Rect& area, float value, float minimum,
                        float maximum, bool vertical, bool atLeastOnePixel);
