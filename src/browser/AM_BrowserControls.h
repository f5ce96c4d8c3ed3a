#pragma once
// The preset browser's control list: one call at start-up (an editor that shows the browser, the
// headless driver) puts each control type of this library into the controls registrar's creator
// table; calling it again is harmless.
//
// Thread: [editor].
#include <span>

#include "AM_ControlTraits.h"

std::span<const AM_ControlRegistration> browserControlRows();
void registerBrowserControlTypes();
