#pragma once
// Silence for the host's output channels that the engine does not render into.
//
// Thread: [audio]. Allocates nothing.
#include <cstdint>

struct AM_ProcessInfo;
struct ProcessDescription;

namespace AM_Formats {

// Writes frames zeros to each of the host's count output channels that none of the engine's
// rendered outputs (the first channelsPerBus × output buses of the record) points at: a host
// that hands more channels than the product renders (a 5.1 bus, a mono arrangement on a stereo
// pin pair) must not read back what it left in them. Returns the silenced channels as a bit
// mask (channel 63 and beyond are silenced but not in the mask).
std::uint64_t silenceUnrenderedOutputs(float* const* host, std::int32_t count, std::int32_t frames,
                                       const AM_ProcessInfo& info, const ProcessDescription& d);

}  // namespace AM_Formats
