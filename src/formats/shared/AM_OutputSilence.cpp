/*
 * Zeroes the host's output buffers that the engine does not render into, matching them by pointer
 * rather than by channel number.
 */
#include "AM_OutputSilence.h"

#include <algorithm>
#include <cstring>

#include "AM_ProcessInfo.h"
#include "ProcessDescription.h"

namespace AM_Formats {

std::uint64_t silenceUnrenderedOutputs(float* const* host, std::int32_t count, std::int32_t frames,
                                       const AM_ProcessInfo& info, const ProcessDescription& d) {
  if (!host || count <= 0 || frames <= 0) return 0;
  // Counts below 1 are taken as 1: 2 channels on 3 buses search the first 6 outputs, and the
  // search never passes 16.
  const std::int32_t rendered =
      std::clamp(std::max(d.channelsPerBus, 1) * std::max(d.outputBusses, 1), 1, 16);
  std::uint64_t silenced = 0;
  for (std::int32_t c = 0; c < count; ++c) {
    float* out = host[c];
    if (!out) continue;
    const bool written =
        std::find(info.outputs, info.outputs + rendered, out) != info.outputs + rendered;
    if (written) continue;
    std::memset(out, 0, sizeof(float) * std::size_t(frames));
    // Shifting a 64-bit value by 64 or more is undefined, hence the test.
    if (c < 64) silenced |= std::uint64_t(1) << c;
  }
  return silenced;
}

}  // namespace AM_Formats
