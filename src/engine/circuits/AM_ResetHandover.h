#pragma once
// AM_ResetHandover: a reset asked for on one thread and carried out on the audio thread.
//
// An engine reset (AM_AudioObject::reset) may come from the host's thread while the audio thread
// is inside a module's procedure. A module that clears its per-voice state right there would race
// with the procedure; instead it asks for the reset here, and each voice takes the request over at
// its own next call on the audio thread. Requests are never lost: two requests before a voice's
// next call make one reset, a request during a call makes the next call reset.
//
//   class Env : public AM_AudioObject {
//     struct Voice { std::uint32_t resetTaken; ... };
//     void reset() override { mReset.request(); }                     // [any]
//     void setupProcessRecord(AM_ProcessInfo*) override {
//       voice0->resetTaken = mReset.current();                        // a fresh voice is reset
//     }
//     static void procedure(...) {                                    // [audio]
//       if (self->mReset.take(voice->resetTaken)) clearVoice(*voice);
//     }
//     AM_ResetHandover mReset;
//   };
//
// A module-wide part of a reset (a counter of the module itself) is taken the same way with a
// word of the module that only the audio thread touches.
//
// Thread: request and current [any]; take [audio], one caller per taken word.
#include <atomic>
#include <cstdint>

class AM_ResetHandover {
 public:
  // [any] Every taken word answers true once at its next take.
  void request() { mGeneration.fetch_add(1, std::memory_order_acq_rel); }
  // [any] The present request count: a word set to it has taken every request so far.
  std::uint32_t current() const { return mGeneration.load(std::memory_order_acquire); }
  // [audio] True when a request came since the word last took one; the word then takes it.
  bool take(std::uint32_t& taken) const {
    const std::uint32_t now = current();
    if (taken == now) return false;
    taken = now;
    return true;
  }

 private:
  std::atomic<std::uint32_t> mGeneration{1};
};
