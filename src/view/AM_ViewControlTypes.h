#pragma once
// The control types the view framework itself makes: the containers every panel is built from
// ("Pane" and its collapsible and rounded forms, "Surface", "Rack", the two layout containers).
// Every view manager adds them to the creator table when it registers its vocabulary; the
// standard controls have their own list (src/controls/AM_StandardControls.cpp). A new container
// type is one row here (AM_ControlTraits.h).
//
// Thread: [editor].
#include <span>

#include "AM_ControlTraits.h"

// The list (made on first use, kept for the process).
std::span<const AM_ControlRegistration> viewControlRows();
// Puts the list into the creator table.
void registerViewControlTypes();
