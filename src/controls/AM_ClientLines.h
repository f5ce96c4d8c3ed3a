#pragma once
// appendClientLines: the description lines of a control's ties to its clients (the palette's and
// the range slider's), one line per filled slot, which the owner's setProperty reads back:
//
//   PROPERTY control='Zoom' name='client' id='0' value='Wave'
//
// Each line is also logged ("Name <slot> <client>"). Client is the owner's client interface; a
// slot whose client is no control writes nothing.
//
// Thread: [editor].
#include <cstddef>
#include <string>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_PropertyLine.h"
#include "AM_ViewControl.h"

template <class Client, std::size_t N>
void appendClientLines(std::string* out, const char* owner, Client* const (&slots)[N]) {
  for (std::size_t slot = 0; slot < N; ++slot) {
    const auto* tied = dynamic_cast<const AM_ViewControl*>(slots[slot]);
    if (!tied) continue;
    AM_STD::debugPrintf("Name %d %s", int(slot), tied->getName());
    appendPropertyLine(*out, owner, "client", int(slot), "%s", tied->getName());
  }
}
