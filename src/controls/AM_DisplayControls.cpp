/*
 * Registers seven control types, each as a type name, the class's create function and the size of
 * the class. The calls do not depend on each other, and the same seven classes also have rows in
 * standardControlRows.
 */
#include "AM_DisplayControls.h"

#include "AM_LayoutSpacer.h"
#include "AM_StateButton.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Display.h"
#include "AM_View_Header.h"
#include "AM_View_InfoDisplay.h"
#include "AM_View_TextInput.h"
#include "AM_View_ValueDisplay.h"

namespace AM_DisplayControls {

void addCreators() {
  AM_View_ControlsRegistrar::addCreator("InfoDisplay", &AM_View_InfoDisplay::create,
                                        sizeof(AM_View_InfoDisplay));
  AM_View_ControlsRegistrar::addCreator("Display", &AM_View_Display::create,
                                        sizeof(AM_View_Display));
  // Spacer::kTraits holds this name as a separate literal, so a rename has to change both.
  AM_View_ControlsRegistrar::addCreator("Layout-Spacer", &AM_Layout::Spacer::create,
                                        sizeof(AM_Layout::Spacer));
  AM_View_ControlsRegistrar::addCreator("ValueDisplay", &AM_View_ValueDisplay::create,
                                        sizeof(AM_View_ValueDisplay));
  AM_View_ControlsRegistrar::addCreator("TextInput", &AM_View_TextInput::create,
                                        sizeof(AM_View_TextInput));
  AM_View_ControlsRegistrar::addCreator("Header", &AM_View_Header::create, sizeof(AM_View_Header));
  // The class is called Control inside its namespace; the registered name matches the typeName in
  // its traits.
  AM_View_ControlsRegistrar::addCreator("StateButton", &AM_StateButton::Control::create,
                                        sizeof(AM_StateButton::Control));
}

}  // namespace AM_DisplayControls
