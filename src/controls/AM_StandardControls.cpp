/*
 * Gathers the standard control classes into one table and hands that table to the registration
 * code. standardControlRows makes a row per class through controlRow, and
 * registerStandardControlTypes passes the result to registerControlRows, so code that reads the
 * list and the registration itself work from the same rows. The table is the only state held here.
 */
#include "AM_StandardControls.h"

#include "AM_CompositeView.h"
#include "AM_ControlTraits.h"
#include "AM_LayoutSpacer.h"
#include "AM_StateButton.h"
#include "AM_ViewGraphicControl.h"
#include "AM_ViewLight.h"
#include "AM_View_BumpFilter.h"
#include "AM_View_Button.h"
#include "AM_View_ColourView.h"
#include "AM_View_ControlLink.h"
#include "AM_View_Display.h"
#include "AM_View_EditMenus.h"
#include "AM_View_EncoderRGB.h"
#include "AM_View_FaderBox.h"
#include "AM_View_GSwitch.h"
#include "AM_View_Grid.h"
#include "AM_View_Header.h"
#include "AM_View_Hotspot.h"
#include "AM_View_InfoDisplay.h"
#include "AM_View_Keyboard.h"
#include "AM_View_Knob.h"
#include "AM_View_KnobInt.h"
#include "AM_View_Label.h"
#include "AM_View_LayerSelector.h"
#include "AM_View_MetaXY.h"
#include "AM_View_Meter.h"
#include "AM_View_MidiLearnPane.h"
#include "AM_View_MultiXY.h"
#include "AM_View_NodeView.h"
#include "AM_View_PNoise.h"
#include "AM_View_Palette.h"
#include "AM_View_PreferencesMenu.h"
#include "AM_View_Radio.h"
#include "AM_View_RadiusDial.h"
#include "AM_View_RangeSlider.h"
#include "AM_View_Rec_Knob.h"
#include "AM_View_Shadow.h"
#include "AM_View_ShapeView.h"
#include "AM_View_Slider.h"
#include "AM_View_SnapshotDial.h"
#include "AM_View_StandardFilter.h"
#include "AM_View_TextInput.h"
#include "AM_View_TreeGraph.h"
#include "AM_View_ValueDisplay.h"
#include "AM_View_XY.h"

std::span<const AM_ControlRegistration> standardControlRows() {
  // A static local is built at the first call and not again, and the language guards that first
  // call against a second thread. The array takes its length from the rows, so adding one needs no
  // count changed, only the header that declares the class. AM_View_MetaRange and
  // AM_View_KeyboardV2 have no include named after them above.
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_Label>(),
      controlRow<AM_View_Knob>(),
      controlRow<AM_View_KnobInt>(),
      controlRow<AM_View_Rec_Knob>(),
      controlRow<AM_View_RadiusDial>(),
      controlRow<AM_View_EncoderRGB>(),
      controlRow<AM_View_Slider>(),
      controlRow<AM_View_RangeSlider>(),
      controlRow<AM_View_FaderBox>(),
      controlRow<AM_View_LayerSelector>(),
      controlRow<AM_View_Button>(),
      controlRow<AM_View_Radio>(),
      controlRow<AM_View_GSwitch>(),
      controlRow<AM_View_Hotspot>(),
      controlRow<AM_View_ControlLink>(),
      controlRow<AM_View_XY>(),
      controlRow<AM_View_MetaRange>(),
      controlRow<AM_View_MetaXY>(),
      controlRow<AM_View_MultiXY>(),
      controlRow<AM_View_SnapshotDial>(),
      controlRow<AM_View_Keyboard>(),
      controlRow<AM_View_KeyboardV2>(),
      controlRow<AM_View_Meter>(),
      controlRow<AM_View_Grid>(),
      controlRow<AM_View_Display>(),
      controlRow<AM_View_ValueDisplay>(),
      controlRow<AM_View_InfoDisplay>(),
      controlRow<AM_View_TextInput>(),
      controlRow<AM_View_Header>(),
      controlRow<AM_View_EditMenus>(),
      controlRow<AM_View_ColourView>(),
      controlRow<AM_View_PreferencesMenu>(),
      controlRow<AM_View_MidiLearnPane>(),
      controlRow<AM_Layout::Spacer>(),
      controlRow<AM_StateButton::Control>(),
      controlRow<AM_View_Palette>(),
      controlRow<AM_ViewLight>(),
      controlRow<AM_View_TreeGraph>(),
      controlRow<AM_CompositeView>(),
      controlRow<AM_View_StandardFilter>(),
      controlRow<AM_View_BumpFilter>(),
      controlRow<AM_View_Shadow>(),
      controlRow<AM_View_PNoise>(),
      controlRow<AM_View_ShapeView>(),
      controlRow<AM_View_NodeView>(),
      controlRow<AM_ViewGraphicControl>(),
  };
  // The span carries the array's length but does not own the rows; it stays valid after the return
  // because the array is static.
  return rows;
}

// Fetching the list here also builds it if nobody has asked for it before, so no earlier call is
// needed.
void registerStandardControlTypes() { registerControlRows(standardControlRows()); }
