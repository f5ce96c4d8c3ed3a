#pragma once
// The patching library's control types, for the controls registrar.
//
// Thread: [editor], before the first view manager registers its vocabulary.
#include <span>

#include "AM_ControlTraits.h"

std::span<const AM_ControlRegistration> patchingControlRows();
void registerPatchingControlTypes();
