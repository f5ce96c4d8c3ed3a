#include "AM_DisplayControls.h"

#include "AM_LayoutSpacer.h"
#include "AM_View_ControlsRegistrar.h"

namespace AM_DisplayControls {

void addCreators() {
  AM_View_ControlsRegistrar::addCreator("Layout-Spacer", &AM_Layout::Spacer::create,
                                        sizeof(AM_Layout::Spacer));
}

}  // namespace AM_DisplayControls
