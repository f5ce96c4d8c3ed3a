/*
 * Logs receipt of the MIDI-assign notice, with an empty name while mHost is null.
 */
#include "AM_PreferencesObject.h"

#include "AM_DebugLog.h"

void AM_PreferencesObject::receive(AM_Object*, std::int32_t code, std::int32_t, void*) {
  if (code == kMidiAssignsChanged)
    AM_STD::debugPrintf("got the message! Host= %s", mHost ? mHost->name() : "");
}
