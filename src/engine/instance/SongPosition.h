#pragma once
// SongPosition: the engine's swing clock.
//
// Before each chunk (at most 64 frames) the engine advances the song position held in the render
// record by the chunk's duration at the host tempo, and derives from the core's swing settings
// ("SBase" division, "Swing" amount, "STrig" trigger) a swung step phase and a swung tempo that
// tempo-synced modules read. The same step raises the swing light ("SLite") on the swung half of
// each step pair and flags a bar line that falls inside the chunk.
//
//   SongPosition::advance(*info, frames);   // once per chunk, before the root circuit runs
//
// The engine carries info.chunkEnd into the next chunk's songPosition and sets the bar start and
// the control countdown.
//
// Units: positions and advances in quarter notes, tempi in beats per minute, phases in [0, 1),
// frames as counted by the host, the countdown in 16-frame units.
// Thread: [audio]; works on the record it is given only.
#include <cstdint>

struct AM_ProcessInfo;

class SongPosition {
 public:
  // Swing-clock divisions ("SBase" values 0 to 23) in notes per quarter note.
  static double notesPerQuarter(std::int32_t swingBase);

  // Advances the record by one chunk of the given frame count.
  static void advance(AM_ProcessInfo& info, std::int32_t frames);
};
