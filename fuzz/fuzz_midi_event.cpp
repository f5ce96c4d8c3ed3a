// Fuzzes the reader of the 24-byte MIDI event form: events are read from arbitrary bytes until
// the stream runs dry; a failed read must leave the event as it was, everything read must write
// back to the same 24 bytes, and the sort must order the events stably by unsigned time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AM_MidiEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes, std::ios::binary);
  std::vector<AM_MidiEvent> events;
  while (events.size() < 4096) {
    AM_MidiEvent event(-1, -2, 0.f, 0.f, -3);
    const std::streamoff start = in.tellg();
    event.readFrom(in);
    if (!in) {
      if (!(event == AM_MidiEvent(-1, -2, 0.f, 0.f, -3))) std::abort();
      break;
    }
    const std::streamoff end = in.tellg();
    if (end - start == 4) continue;  // not a marker: only that word was taken
    if (end - start != AM_MidiEvent::kSerializedSize) std::abort();
    std::ostringstream out(std::ios::binary);
    event.writeTo(out);
    if (out.str() != bytes.substr(std::size_t(start), AM_MidiEvent::kSerializedSize)) std::abort();
    event.id = std::int32_t(events.size());  // arrival order, for the stability check
    events.push_back(event);
  }
  std::vector<AM_MidiEvent> scratch(events.size());
  std::vector<AM_MidiEvent> inserted = events;
  sortMidiEvents(events.data(), std::int32_t(events.size()), scratch.data());
  sortMidiEvents(inserted.data(), std::int32_t(inserted.size()));
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].id != inserted[i].id) std::abort();
    if (i == 0) continue;
    const auto a = std::uint32_t(events[i - 1].time);
    const auto b = std::uint32_t(events[i].time);
    if (a > b || (a == b && events[i - 1].id > events[i].id)) std::abort();
  }
  return 0;
}
