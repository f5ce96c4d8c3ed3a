#pragma once
// The preset browser's controls list: one call at start-up (the editor, the headless driver)
// puts each type this library implements into the controls registrar's creator table; calling
// it again is harmless. The list in AM_BrowserControls.cpp is the one place a type of this
// library is registered (see AM_ControlTraits.h for a control's declaration).
//
// Thread: [editor].
#include <span>

#include "AM_ControlTraits.h"

// The list (made on first use, kept for the process).
std::span<const AM_ControlRegistration> browserControlRows();
// Puts the list into the creator table.
void registerBrowserControlTypes();
