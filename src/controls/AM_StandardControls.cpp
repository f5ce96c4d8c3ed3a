#include "AM_StandardControls.h"

// Each control family adds its creators here, one line per family.
void registerStandardControlTypes() {
}
