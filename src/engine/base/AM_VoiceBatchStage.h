#pragma once
// AM_VoiceBatchStage: a module of a voice circuit that can render the circuit's voices side by
// side. The circuit runs its children voice by voice; a module whose work per sample is the same
// for every voice (an oscillator bank, a voice mixer) splits its procedure in three so that it
// can compute several voices in the lanes of one vector:
//
//   per voice span, in the voice's turn:    prepareVoice  (everything that reads the chunk's
//                                           modulation rows, parameters and events, and writes
//                                           the module's rows and flags, as the procedure would)
//   once, after the last voice:             renderPrepared (the samples of every prepared span)
//   per voice span, in the same order:      finishVoice   (the span's audio into the channels)
//
// The circuit takes this way for a chunk only when every child from the first such module on is
// one too; the others (modulation sources before it) run as they always do. What a module hands
// on in finishVoice must be what its procedure would have written, so that a chunk sounds the
// same whichever way it was rendered. finishVoice reads no parameters (the circuit's
// modulation of them is undone by then): what it needs, prepareVoice keeps in the voice's data.
//
// Offsets and counts as for a process procedure (16-frame units of the chunk); entry is the
// circuit's entry for the module, copied for the voice (its data block and voice set).
// Thread: [audio], from the circuit's procedure.
#include <cstdint>

#include "CircuitEntry.h"

struct AM_ProcessInfo;

class AM_VoiceBatchStage {
 public:
  virtual void prepareVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                            AM_ProcessInfo& info) = 0;
  virtual void renderPrepared(AM_ProcessInfo& info) = 0;
  virtual void finishVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                           AM_ProcessInfo& info) = 0;

 protected:
  ~AM_VoiceBatchStage() = default;
};
