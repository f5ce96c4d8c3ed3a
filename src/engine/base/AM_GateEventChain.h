#pragma once
// AM_GateEventChain: a link of the engine's gate event chain.
//
// The voice circuit sends each voice's gate changes down this chain to the per-voice modules
// (module flag 0x40000), linked in tree order (AM_AudioObject::linkGateEventChain). Gate values:
// 0 release, 1 note start, 2 fast release, 3 continuous (legato retrigger). The values travel by
// address so that a link may change them for the links behind it.
//
// Thread: [audio].
#include <cstdint>

struct AM_ProcessInfo;

class AM_GateEventChain {
 public:
  virtual ~AM_GateEventChain() = default;

  // [audio] The link's own reaction (voice index, gate value, level 0 to 1, pitch as key).
  virtual void handleGateEvent(std::int32_t& voice, std::int32_t& gate, float& level, float& pitch,
                               AM_ProcessInfo* info) {
    (void)voice;
    (void)gate;
    (void)level;
    (void)pitch;
    (void)info;
  }
  // [audio] Handles the event, then passes it on.
  virtual void dispatchGateEvent(std::int32_t& voice, std::int32_t& gate, float& level,
                                 float& pitch, AM_ProcessInfo* info) {
    handleGateEvent(voice, gate, level, pitch, info);
    passOnGateEvent(voice, gate, level, pitch, info);
  }
  // [audio] Hands the event to the next link, when there is one.
  virtual void passOnGateEvent(std::int32_t& voice, std::int32_t& gate, float& level, float& pitch,
                               AM_ProcessInfo* info) {
    if (mNextGateLink) mNextGateLink->dispatchGateEvent(voice, gate, level, pitch, info);
  }

  AM_GateEventChain* nextGateLink() const { return mNextGateLink; }
  void setNextGateLink(AM_GateEventChain* next) { mNextGateLink = next; }

 private:
  AM_GateEventChain* mNextGateLink = nullptr;  // not owned
};
