/*
 * Stores MIDI events as fixed words, orders them by time and rounds the floats of notes. The
 * writer and the reader each spell out the same word order, so a change to one needs the same
 * change in the other. Both sort paths compare times through one unsigned conversion and keep ties
 * in arrival order, so they give the same result.
 */
#include "AM_MidiEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

void writeWord(std::ostream& out, const void* word) {
  out.write(static_cast<const char*>(word), 4);
}

// A negative time sorts behind the non-negative ones: -1 compares as 4294967295.
std::uint32_t unsignedTime(const AM_MidiEvent& event) { return std::uint32_t(event.time); }

}  // namespace

std::int32_t AM_MidiEvent::getSerializedSize() const {
  std::ostringstream out(std::ios::binary);
  writeTo(out);
  return std::int32_t(out.tellp());
}

void AM_MidiEvent::writeTo(std::ostream& out) const {
  const std::int32_t marker = kMarker;
  writeWord(out, &marker);
  writeWord(out, &type);
  writeWord(out, &id);
  writeWord(out, &value1);
  writeWord(out, &value2);
  writeWord(out, &time);
}

void AM_MidiEvent::readFrom(std::istream& in) {
  std::int32_t marker = 0;
  if (!in.read(reinterpret_cast<char*>(&marker), 4) || marker != kMarker) return;
  // All five words are read before any is taken, so a short stream leaves no half-written
  // event behind.
  char words[20];
  if (!in.read(words, sizeof words)) return;
  std::memcpy(&type, words, 4);
  std::memcpy(&id, words + 4, 4);
  std::memcpy(&value1, words + 8, 4);
  std::memcpy(&value2, words + 12, 4);
  std::memcpy(&time, words + 16, 4);
}

void sortMidiEvents(AM_MidiEvent* events, std::int32_t count, AM_MidiEvent* scratch) {
  if (!events || count < 2) return;
  if (!scratch) {
    for (std::int32_t i = 1; i < count; ++i) {
      if (unsignedTime(events[i - 1]) <= unsignedTime(events[i])) continue;
      const AM_MidiEvent moving = events[i];
      std::int32_t j = i;
      // The strict comparison stops at an equal time, so the moved event stays behind events that
      // arrived earlier.
      while (j > 0 && unsignedTime(events[j - 1]) > unsignedTime(moving)) {
        events[j] = events[j - 1];
        --j;
      }
      events[j] = moving;
    }
    return;
  }
  // Bottom-up merge sort; taking from the left run on ties keeps arrival order.
  AM_MidiEvent* from = events;
  AM_MidiEvent* to = scratch;
  for (std::int32_t width = 1; width < count; width *= 2) {
    for (std::int32_t left = 0; left < count; left += 2 * width) {
      // Clamping to count covers short runs: with 5 events and width 2, the run at 4 has middle
      // and right both 5 and is merely copied, which the next pass needs because it reads from the
      // other array.
      const std::int32_t middle = left + width < count ? left + width : count;
      const std::int32_t right = left + 2 * width < count ? left + 2 * width : count;
      std::int32_t a = left;
      std::int32_t b = middle;
      std::int32_t k = left;
      while (a < middle && b < right)
        to[k++] = unsignedTime(from[b]) < unsignedTime(from[a]) ? from[b++] : from[a++];
      while (a < middle) to[k++] = from[a++];
      while (b < right) to[k++] = from[b++];
    }
    AM_MidiEvent* swap = from;
    from = to;
    to = swap;
  }
  // An odd number of passes ends in scratch: 5 events take widths 1, 2 and 4, so the result is
  // copied back.
  if (from != events)
    for (std::int32_t i = 0; i < count; ++i) events[i] = from[i];
}

std::int32_t midiKey(float value1) {
  // Compared as floats first: converting a float outside the int range is undefined.
  if (!(value1 >= -0.5f && value1 < 127.5f)) return -1;
  return std::int32_t(std::floor(value1 + 0.5f));
}

std::int32_t midiVelocity(float value2) {
  // The negated test also catches NaN, for which every ordered comparison is false.
  if (!(value2 > 0.f)) return 0;
  if (value2 >= 127.f) return 127;
  // A value of 0.2 rounds to 0, which would turn the note into a note-off, so it is raised to 1.
  return std::max(std::int32_t(std::floor(value2 + 0.5f)), std::int32_t(1));
}
