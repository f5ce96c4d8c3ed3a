#pragma once
// AM_GateEventChain: a link of the engine's gate event chain.
//
// The voice circuit sends each voice's gate changes down this chain to the per-voice modules
// (module flag 0x40000), linked in tree order (AM_AudioObject::linkGateEventChain). The event
// travels by value: every link sees what the voice circuit sent, whatever the links before it
// did with their copy.
//
//   void MyModule::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
//     if (event.gate == AM_GateEvent::kStart) restartVoice(event.voice, event.level);
//   }
//
// Units: level 0 to 1 (the velocity of a note start, 0 otherwise); pitch as a key number.
// Thread: [audio].
#include <cstdint>

struct AM_ProcessInfo;

struct AM_GateEvent {
  // Gate values.
  static constexpr std::int32_t kRelease = 0;      // key released
  static constexpr std::int32_t kStart = 1;        // a new note
  static constexpr std::int32_t kFastRelease = 2;  // the voice is taken away
  static constexpr std::int32_t kContinue = 3;     // a sounding voice retriggered without restart

  std::int32_t voice = 0;
  std::int32_t gate = kRelease;
  float level = 0.f;
  float pitch = 0.f;
};

class AM_GateEventChain {
 public:
  virtual ~AM_GateEventChain() = default;

  // [audio] The link's own reaction.
  virtual void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
    (void)event;
    (void)info;
  }
  // [audio] Handles the event, then passes it on.
  virtual void dispatchGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
    handleGateEvent(event, info);
    passOnGateEvent(event, info);
  }
  // [audio] Hands the event to the next link, when there is one.
  virtual void passOnGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
    if (mNextGateLink) mNextGateLink->dispatchGateEvent(event, info);
  }

  AM_GateEventChain* nextGateLink() const { return mNextGateLink; }
  void setNextGateLink(AM_GateEventChain* next) { mNextGateLink = next; }

 private:
  AM_GateEventChain* mNextGateLink = nullptr;  // not owned
};
