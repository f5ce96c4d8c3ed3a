#pragma once
// MM_MidiModule: a link of a chain of MIDI modules. handleMidiEvent turns an AM_MidiEvent into a
// call of one typed operation (note, control, all-notes-off, sustain, and three further
// operations); each operation passes its arguments on to the next module unless a subclass
// overrides it. Events of other types go to the next module's handleMidiEvent. MM_Null ends
// every chain: it handles nothing and refuses a next module.
//
//   class Arp : public MM_MidiModule { void note(const MM_Note& n) override; };
//   Arp arp;                      // its next module is the process-wide null module
//   arp.handleMidiEvent(event);   // true when handled
//
// Event types: 0 note (first value the key, second the velocity), 1 to 4 controllers (see
// ControlEvent), 6 all notes off, 8 sustain, 11 and 12 the two further operations.
//
// Thread: a chain is used by one thread at a time (the MIDI thread); MM_Null is stateless.
#include <cstdint>

#include "AM_MidiEvent.h"
#include "ControlEvent.h"

// The note handed to the note operation.
struct MM_Note {
  std::int32_t channel = 0;
  std::int32_t key = 0;
  float velocity = 0.f;  // as received in the event's second value
};

class MM_MidiModule {
 public:
  MM_MidiModule();
  virtual ~MM_MidiModule() = default;
  MM_MidiModule(const MM_MidiModule&) = delete;
  MM_MidiModule& operator=(const MM_MidiModule&) = delete;

  // The dispatch described above; true when the event was handled here or further down.
  virtual bool handleMidiEvent(const AM_MidiEvent& event);
  // A null module stands for "no next module".
  virtual void setNext(MM_MidiModule* next);
  MM_MidiModule* next() const { return mNext; }

  // Each passes its arguments to the next module.
  virtual void note(MM_Note note);
  virtual void control(ControlEvent event);
  virtual void allNotesOff();
  virtual void sustain(float value);
  virtual void twoValues(float first, float second);
  virtual void valueAndInteger(float value, std::int32_t integer);
  virtual void operation10();
  virtual void operation11();

  // The process-wide null module (its next module is itself).
  static MM_MidiModule& null();

 protected:
  explicit MM_MidiModule(MM_MidiModule* next) : mNext(next) {}
  MM_MidiModule* mNext;
};

class MM_Null : public MM_MidiModule {
 public:
  MM_Null() : MM_MidiModule(this) {}
  bool handleMidiEvent(const AM_MidiEvent&) override { return false; }
  // Fails with the assertion "Can't setNext on null object!".
  void setNext(MM_MidiModule* next) override;
  void note(MM_Note) override {}
  void control(ControlEvent) override {}
  void allNotesOff() override {}
  void sustain(float) override {}
  void twoValues(float, float) override {}
  void valueAndInteger(float, std::int32_t) override {}
  void operation10() override {}
  void operation11() override {}
};
