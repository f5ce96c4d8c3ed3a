#pragma once
// The floating-point control word (MXCSR on x86) as the checking host sets and reads it around
// its calls, and the host callbacks that change it on purpose while a plug-in renders: a host
// may run code of its own with another mode in the middle of a plug-in's audio call.
#include <cstdint>

namespace trx_check::fpu {

// The mode a host starts with: every exception masked, round to nearest, flush-to-zero and
// denormals-are-zero off.
constexpr std::uint32_t kHostMode = 0x1F80;
constexpr std::uint32_t kFlushBits = 0x8040;
// The six exception flags are sticky status, set by any arithmetic, not part of the mode.
constexpr std::uint32_t kStatusBits = 0x003F;

std::uint32_t read();
void write(std::uint32_t mode);

// While armed (on this thread), every host callback flips the flush bits; counts the flips.
void armCallbackFlips(bool armed);
std::int64_t callbackFlips();
// Called by each format's host-side callback code.
void hostCallback();

}  // namespace trx_check::fpu
