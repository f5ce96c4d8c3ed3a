#include "AM_StandardControls.h"

#include "AM_DisplayControls.h"

// Each control family adds its creators here, one line per family.
void registerStandardControlTypes() { AM_DisplayControls::addCreators(); }
