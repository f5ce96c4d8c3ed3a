#include "AM_EditorControlTypes.h"

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"

// One line per GUI library.
void registerEditorControlTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}
