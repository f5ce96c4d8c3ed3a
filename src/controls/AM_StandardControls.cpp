#include "AM_StandardControls.h"

#include "AM_SliderFamily.h"

// Each control family adds its creators here, one line per family.
void registerStandardControlTypes() { addSliderFamilyCreators(); }
