#pragma once
// The standard controls' list: one call at start-up (the headless driver, the editor) puts each
// type this library implements into the controls registrar's creator table, so GUI descriptions
// naming them create them, and the design menu lists them in their traits' order. Calling it
// again is harmless (a name added again keeps one creator).
//
// The list in AM_StandardControls.cpp is the one place a control type is registered. A new
// control is its class with an AM_ControlTraits (see AM_ControlTraits.h) and one row there:
//
//   controlRow<AM_View_CurveEditor>(),
//
// Its traits give the type its place in the design menu, its default size and its caption; the
// view framework's containers are listed in AM_ViewControlTypes.
//
// Thread: [editor].
#include <span>

#include "AM_ControlTraits.h"

// The list (made on first use, kept for the process).
std::span<const AM_ControlRegistration> standardControlRows();
// Puts the list into the creator table.
void registerStandardControlTypes();
