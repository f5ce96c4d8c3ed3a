// Fuzzes the render host's inputs: the same bytes as a standard MIDI file (read through libsmf)
// and as a note list.
#include <cstdint>
#include <string>
#include <string_view>

#include "HostEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  std::string error;
  HostEvents midi;
  if (readMidiBytes(bytes, size, "input", 48000.0, midi, error))
    for (std::size_t i = 1; i < midi.events.size(); ++i)
      if (midi.events[i - 1].frame > midi.events[i].frame) __builtin_trap();
  HostEvents notes;
  parseNoteList(std::string_view(bytes, size), 48000.0, notes, error);
  return 0;
}
