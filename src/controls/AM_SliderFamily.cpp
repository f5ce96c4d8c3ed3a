/*
 * Registers three control types by name, create function and class size. AM_View_FaderBox goes in
 * as "FaderBox16", so the class name does not always give the type name.
 */
#include "AM_SliderFamily.h"

#include "AM_View_ControlsRegistrar.h"
#include "AM_View_FaderBox.h"
#include "AM_View_LayerSelector.h"
#include "AM_View_Slider.h"

void addSliderFamilyCreators() {
  AM_View_ControlsRegistrar::addCreator("Slider", &AM_View_Slider::create, sizeof(AM_View_Slider));
  AM_View_ControlsRegistrar::addCreator("FaderBox16", &AM_View_FaderBox::create,
                                        sizeof(AM_View_FaderBox));
  AM_View_ControlsRegistrar::addCreator("LayerSelector", &AM_View_LayerSelector::create,
                                        sizeof(AM_View_LayerSelector));
}
