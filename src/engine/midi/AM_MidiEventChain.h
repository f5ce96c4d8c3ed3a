#pragma once
// AM_MidiEventChain: a link of the engine's MIDI event chain.
//
// Every module that takes MIDI events (module flag 0x20000) is linked into one chain in tree
// order, headed by the engine (AM_AudioObject::linkMidiEventChain). The engine dispatches each
// event of a chunk to the first link; dispatch runs the link's own handler and passes the event
// on, so every member sees it in chain order.
//
// Thread: [audio] for dispatch and handling; the chain is linked at engage on the creating thread.
#include <cstdint>

#include "AM_MidiEvent.h"

class AM_MidiEventChain {
 public:
  virtual ~AM_MidiEventChain() = default;

  // [audio] The link's own reaction to an event; source is -1 for events from the engine.
  virtual void handleMidiEvent(const AM_MidiEvent& event, std::int32_t source) {
    (void)event;
    (void)source;
  }
  // [audio] Handles the event, then passes it on.
  virtual void dispatchMidiEvent(const AM_MidiEvent& event, std::int32_t source) {
    handleMidiEvent(event, source);
    passOnMidiEvent(event, source);
  }
  // [audio] Hands the event to the next link, when there is one.
  virtual void passOnMidiEvent(const AM_MidiEvent& event, std::int32_t source) {
    if (mNextMidiLink) mNextMidiLink->dispatchMidiEvent(event, source);
  }

  AM_MidiEventChain* nextMidiLink() const { return mNextMidiLink; }
  void setNextMidiLink(AM_MidiEventChain* next) { mNextMidiLink = next; }

 private:
  AM_MidiEventChain* mNextMidiLink = nullptr;  // not owned
};
