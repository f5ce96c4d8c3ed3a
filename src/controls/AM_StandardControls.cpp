#include "AM_StandardControls.h"

#include "AM_DisplayControls.h"
#include "AM_ExtraControls.h"
#include "AM_SliderFamily.h"
#include "AM_View_Button.h"
#include "AM_View_ColourView.h"
#include "AM_View_ControlLink.h"
#include "AM_View_EditMenus.h"
#include "AM_View_GSwitch.h"
#include "AM_View_Grid.h"
#include "AM_View_Keyboard.h"
#include "AM_View_Knob.h"
#include "AM_View_Label.h"
#include "AM_View_MetaXY.h"
#include "AM_View_Meter.h"
#include "AM_View_MidiLearnPane.h"
#include "AM_View_MultiXY.h"
#include "AM_View_PreferencesMenu.h"
#include "AM_View_RangeSlider.h"
#include "AM_View_SnapshotDial.h"
#include "AM_View_XY.h"

// Each control family adds its creators here, one line per family.
void registerStandardControlTypes() {
  AM_View_Label::addCreators();
  AM_View_Knob::addCreators();
  addSliderFamilyCreators();
  AM_View_Button::addCreators();
  AM_View_EditMenus::addCreators();
  AM_View_ColourView::addCreators();
  AM_DisplayControls::addCreators();
  AM_View_Meter::addCreators();
  AM_View_Grid::addCreators();
  AM_View_Keyboard::addCreators();
  AM_View_RangeSlider::addCreators();
  AM_View_SnapshotDial::addCreators();
  AM_View_XY::addCreators();
  AM_View_MetaXY::addCreators();
  AM_View_MultiXY::addCreators();
  AM_View_ControlLink::addCreators();
  addExtraControlCreators();
  AM_View_PreferencesMenu::addCreators();
  AM_View_GSwitch::addCreators();
  AM_View_MidiLearnPane::addCreators();
}
