#pragma once
// ControlEvent: a controller event as the MIDI modules (MM_MidiModule) hand it to their control
// operation, made from a controller, pitch-bend, modulation-wheel or pressure event, and its
// serialised form.
//
// Controller numbers made from MIDI events: a controller its own number, pitch bend -1, the
// modulation wheel 1, pressure the event's first value + 1100 (channel pressure, first value
// -1, gives 1099; polyphonic pressure key + 1100).
//
// Serialised form: 4-byte little-endian words, the marker 864, the controller number and the
// value (float bits). Reading also accepts the older form without the marker: when the first
// word is not 864 it is the controller number and the value follows.
//
// Thread: a record is used by one thread at a time.
#include <cstdint>

#include "AM_MidiEvent.h"
#include "AM_Serializable.h"

class ControlEvent : public AM_Serializable {
 public:
  static constexpr std::int32_t kMarker = 864;
  static constexpr std::int32_t kPitchBend = -1;
  static constexpr std::int32_t kModWheel = 1;
  static constexpr std::int32_t kPressureBase = 1100;

  ControlEvent() = default;
  ControlEvent(std::int32_t inChannel, std::int32_t inController, float inValue,
               float inValue2 = 0.f)
      : channel(inChannel), controller(inController), value(inValue), value2(inValue2) {}
  ControlEvent(const ControlEvent&) = default;
  ControlEvent& operator=(const ControlEvent&) = default;
  ~ControlEvent() override = default;

  // The event of a MIDI event of type 1 to 4 (channel = the event's id); false for other types.
  static bool fromMidiEvent(const AM_MidiEvent& event, ControlEvent& out);

  // 12: marker, controller, value.
  std::int32_t getSerializedSize() const override { return 12; }
  void writeTo(std::ostream& out) const override;
  // Takes the controller and value only when the stream holds all their words; a stream that
  // runs dry is left failed and the event keeps its values.
  void readFrom(std::istream& in) override;

  std::int32_t channel = 0;
  std::int32_t controller = 0;
  float value = 0.f;
  float value2 = 0.f;
};
