#pragma once
// AM_PreferencesObject: what the engine's and the editor's preference stores (AM_PreferencesAudio,
// AM_PreferencesView) share as objects of the message hub: the name "Preferences", under which
// the InterCom reaches them, and the answer to the notice that the MIDI-assign map changed.
//
// Thread: as the store that derives from it.
#include <cstdint>

#include "AM_Object.h"

class AM_PreferencesObject : public AM_Object {
 public:
  // The notice AM_PreferencesAudio::sendUpdateMessage sends through the InterCom's host once
  // the MIDI-assign map changed.
  static constexpr std::int32_t kMidiAssignsChanged = 191;

  // kMidiAssignsChanged logs "got the message! Host= <host name>"; other codes are ignored.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  const char* getName() const override { return "Preferences"; }
};
