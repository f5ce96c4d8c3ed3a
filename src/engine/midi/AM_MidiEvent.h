#pragma once
// AM_MidiEvent: one MIDI event as the engine hands it down its MIDI event chain, and its
// 24-byte binary form.
//
// type: 0 note (value1 key 0 to 127, value2 the MIDI velocity 1 to 127 as received; 0 or below
// is a note-off), 1 controller, 2 pitch bend, 3 controller 1, 4 pressure, 6 controller 123,
// 8 controller 64, 16 and 17 the assignable controls, 18 a neutralised event that no module
// handles. id is the channel, or the key for key-addressed events. time is the frame within the
// current block. The engine's intake refuses values that are not finite numbers; midiKey and
// midiVelocity turn the floats of a note into whole numbers for any float.
//
// The binary form is six 32-bit words in the machine's byte order (little-endian here): the
// marker 999, type, id, value1 and value2 (float bit patterns) and time:
//   AM_MidiEvent note(0, 60, 60.f, 0.5f, 17);
//   note.writeTo(out);     // 24 bytes
//   event.readFrom(in);    // takes the event only when the marker and all five words arrive
//
// Before dispatch the engine orders its events by time with sortMidiEvents.
//
// Thread: a record is copied by value; reading, writing and sorting are [any] (the sort is
// called on the audio thread and neither allocates nor locks).
#include <cstdint>
#include <istream>
#include <ostream>

#include "AM_Serializable.h"

class AM_MidiEvent : public AM_Serializable {
 public:
  // The first word of the binary form.
  static constexpr std::int32_t kMarker = 999;
  // Bytes of the binary form.
  static constexpr std::int32_t kSerializedSize = 24;

  AM_MidiEvent() = default;
  AM_MidiEvent(std::int32_t inType, std::int32_t inId, float inValue1, float inValue2,
               std::int32_t inTime)
      : type(inType), id(inId), value1(inValue1), value2(inValue2), time(inTime) {}
  AM_MidiEvent(const AM_MidiEvent&) = default;
  AM_MidiEvent& operator=(const AM_MidiEvent&) = default;
  ~AM_MidiEvent() override = default;

  // Writes the binary form into a memory stream and answers its length (24).
  std::int32_t getSerializedSize() const override;
  // Writes the marker and the five values, 4 bytes each.
  void writeTo(std::ostream& out) const override;
  // Reads one word; when it is not the marker nothing more is read and the event stays as it
  // was. Otherwise reads the five values and takes them all at once; when the stream runs dry
  // before the last one, it is left failed and the event keeps its previous values.
  void readFrom(std::istream& in) override;

  bool operator==(const AM_MidiEvent& other) const {
    return type == other.type && id == other.id && value1 == other.value1 &&
           value2 == other.value2 && time == other.time;
  }

  std::int32_t type = 0;
  std::int32_t id = 0;
  float value1 = 0.f;
  float value2 = 0.f;
  std::int32_t time = 0;  // frames; ordered as an unsigned number
};
static_assert(sizeof(AM_MidiEvent) == 32, "an event record is 32 bytes");

// [any] Orders events by time, compared as unsigned 32-bit numbers, keeping the arrival order of
// events with equal times. With scratch (room for count events) it merges in O(n log n);
// without, it inserts in place, which is linear for events that arrive nearly in order.
// Allocates nothing.
void sortMidiEvents(AM_MidiEvent* events, std::int32_t count, AM_MidiEvent* scratch = nullptr);

// The key of a note event's value1, rounded to the nearest whole number, or -1 when it is no key
// 0 to 127 (also for an infinity or NaN).
std::int32_t midiKey(float value1);
// The velocity of a note event's value2: 0 (a note-off) for values of 0 and below (and NaN),
// otherwise rounded to the nearest whole velocity and held to 1 to 127.
std::int32_t midiVelocity(float value2);
