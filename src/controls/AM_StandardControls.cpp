#include "AM_StandardControls.h"

#include "AM_View_Grid.h"
#include "AM_View_Keyboard.h"
#include "AM_View_MetaXY.h"
#include "AM_View_Meter.h"
#include "AM_View_RangeSlider.h"
#include "AM_View_SnapshotDial.h"
#include "AM_View_XY.h"

// Each control family adds its creators here, one line per family.
void registerStandardControlTypes() {
  AM_View_Meter::addCreators();
  AM_View_Grid::addCreators();
  AM_View_Keyboard::addCreators();
  AM_View_RangeSlider::addCreators();
  AM_View_SnapshotDial::addCreators();
  AM_View_XY::addCreators();
  AM_View_MetaXY::addCreators();
}
