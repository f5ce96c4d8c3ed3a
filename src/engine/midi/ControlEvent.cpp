/*
 * Translates MIDI events into control events and stores these as words. The words are assembled by
 * shifts, so the byte order is the same on any machine. Channel and second value are not stored,
 * so reading leaves them as they were.
 */
#include "ControlEvent.h"

#include <cstring>

namespace {

void putWord(std::ostream& out, std::uint32_t word) {
  const char bytes[4] = {char(word & 0xFF), char((word >> 8) & 0xFF), char((word >> 16) & 0xFF),
                         char((word >> 24) & 0xFF)};
  out.write(bytes, 4);
}

bool getWord(std::istream& in, std::uint32_t& word) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  word = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
         (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
  return true;
}

}  // namespace

bool ControlEvent::fromMidiEvent(const AM_MidiEvent& event, ControlEvent& out) {
  std::int32_t number = 0;
  switch (event.type) {
    case 1:
      number = std::int32_t(event.value1);
      break;
    case 2:
      number = kPitchBend;
      break;
    case 3:
      number = kModWheel;
      break;
    case 4:
      // Key 60 gives 1160, well clear of the controller numbers 1 to 127.
      number = std::int32_t(event.value1) + kPressureBase;
      break;
    default:
      return false;
  }
  out = ControlEvent(event.id, number, event.value2, 0.f);
  return true;
}

void ControlEvent::writeTo(std::ostream& out) const {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  putWord(out, std::uint32_t(kMarker));
  putWord(out, std::uint32_t(controller));
  putWord(out, bits);
}

void ControlEvent::readFrom(std::istream& in) {
  std::uint32_t first = 0;
  if (!getWord(in, first)) return;
  // The first word decides the form: 864, 7, bits and the older 7, bits both yield controller 7.
  // Locals hold the words until the last one has arrived.
  std::uint32_t number = first;
  if (std::int32_t(first) == kMarker && !getWord(in, number)) return;
  std::uint32_t bits = 0;
  if (!getWord(in, bits)) return;
  controller = std::int32_t(number);
  std::memcpy(&value, &bits, 4);
}
