#pragma once
// AM_MidiEvent: one MIDI event as the engine hands it down its MIDI event chain.
//
// type: 0 note (value1 key, value2 velocity 0 to 1, a velocity of 0 or below is a note-off),
// 1 controller, 2 pitch bend, 3 controller 1, 4 pressure, 6 controller 123, 8 controller 64,
// 16 and 17 the assignable controls, 18 a neutralised event that no module handles. id is the
// channel, or the key for key-addressed events. time is the frame within the current chunk.
//
// Thread: plain data, copied by value.
#include <cstdint>

struct AM_MidiEvent {
  std::int32_t type = 0;
  std::int32_t id = 0;
  float value1 = 0.f;
  float value2 = 0.f;
  std::int32_t time = 0;
};
