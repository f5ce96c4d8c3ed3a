#include "AM_StandardControls.h"

#include "AM_ExtraControls.h"
#include "AM_SliderFamily.h"
#include "AM_View_Button.h"
#include "AM_View_ColourView.h"
#include "AM_View_EditMenus.h"
#include "AM_View_Knob.h"
#include "AM_View_Label.h"

// Each control family adds its creators here, one line per family.
void registerStandardControlTypes() {
  AM_View_Label::addCreators();
  AM_View_Knob::addCreators();
  addSliderFamilyCreators();
  AM_View_Button::addCreators();
  AM_View_EditMenus::addCreators();
  AM_View_ColourView::addCreators();
  addExtraControlCreators();
}
