/*
 * Sorts incoming MIDI events by type and calls the matching operation of a module. The base
 * operations forward to the next module, so a subclass overrides those it reacts to and the rest
 * travel down the chain. Event types without an operation here go on as events, and the answer
 * then comes from further down.
 */
#include "MM_MidiModule.h"

#include "AM_DebugLog.h"

MM_MidiModule& MM_MidiModule::null() {
  static MM_Null instance;
  return instance;
}

MM_MidiModule::MM_MidiModule() : mNext(&null()) {}

// Null is replaced by the null object, so mNext can be called without a check.
void MM_MidiModule::setNext(MM_MidiModule* next) { mNext = next ? next : &null(); }

bool MM_MidiModule::handleMidiEvent(const AM_MidiEvent& event) {
  switch (event.type) {
    case 0: {
      // Keys above 127 (and values that are not numbers) are ignored; negative ones are passed
      // on with a log line.
      if (!(event.value1 <= 127.f)) return true;
      // The conversion cuts towards zero instead of rounding: 60.9 becomes key 60, and -0.5
      // becomes key 0 without a log line.
      const auto key = std::int32_t(event.value1);
      if (key < 0) AM_STD::debugPrintf("key %d not in range 0-127", key);
      note(MM_Note{event.id, key, event.value2});
      return true;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      ControlEvent control_;
      // The result needs no check, since types 1 to 4 are exactly those it converts.
      ControlEvent::fromMidiEvent(event, control_);
      control(control_);
      return true;
    }
    case 6:
      allNotesOff();
      // The event itself also travels on, so later modules receive it even if an override of
      // allNotesOff does not forward.
      mNext->handleMidiEvent(event);
      return true;
    case 8:
      sustain(event.value2);
      return true;
    case 11:
      twoValues(event.value1, event.value2);
      return true;
    case 12:
      valueAndInteger(event.value1, std::int32_t(event.value2));
      return true;
    default: {
      const AM_MidiEvent copy(event.type, event.id, event.value1, event.value2, event.time);
      return mNext->handleMidiEvent(copy);
    }
  }
}

void MM_MidiModule::note(MM_Note note) { mNext->note(note); }
void MM_MidiModule::control(ControlEvent event) { mNext->control(event); }
void MM_MidiModule::allNotesOff() { mNext->allNotesOff(); }
void MM_MidiModule::sustain(float value) { mNext->sustain(value); }
void MM_MidiModule::twoValues(float first, float second) { mNext->twoValues(first, second); }
void MM_MidiModule::valueAndInteger(float value, std::int32_t integer) {
  mNext->valueAndInteger(value, integer);
}
void MM_MidiModule::operation10() { mNext->operation10(); }
void MM_MidiModule::operation11() { mNext->operation11(); }

void MM_Null::setNext(MM_MidiModule* next) {
  (void)next;
  // The instance is shared by modules without a successor, so a link set here would affect them
  // all.
  AM_ASSERT(false, "Can't setNext on null object!");
}
