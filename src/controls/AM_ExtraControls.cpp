/*
 * Passes one call on to four classes, each of which registers its own control types.
 */
#include "AM_ExtraControls.h"

#include "AM_View_EncoderRGB.h"
#include "AM_View_Hotspot.h"
#include "AM_View_RadiusDial.h"
#include "AM_View_Rec_Knob.h"

void addExtraControlCreators() {
  AM_View_Rec_Knob::addCreators();
  AM_View_RadiusDial::addCreators();
  AM_View_EncoderRGB::addCreators();
  AM_View_Hotspot::addCreators();
}
