#pragma once
// A name handed from the audio thread to the host's thread, where the host may be called about
// it: the writer never waits, the reader takes the newest name posted since it last took one.
// The name travels in atomic bytes under a sequence count that is odd while the writer writes;
// a reader that sees the count change under it reads again.
//
//   names.post("0:3 Bells");        // [audio] on a MIDI program change
//   char name[AM_NameHandOver::kCapacity];
//   if (names.take(name)) ...        // [host] on its next call
//
// Thread: post from one thread at a time (the audio thread), take from one thread at a time.
// Neither allocates or locks.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace AM_Formats {

class AM_NameHandOver {
 public:
  static constexpr std::size_t kCapacity = 64;

  // [audio] Leaves the name, cut to kCapacity - 1 bytes (the reader cuts it on a character).
  void post(const char* name);
  // [host] The newest name posted since the last take, terminated; false when there is none.
  bool take(char (&out)[kCapacity]);

 private:
  std::atomic<std::uint32_t> mSequence{0};
  std::atomic<bool> mPosted{false};
  std::atomic<char> mText[kCapacity] = {};
};

}  // namespace AM_Formats
