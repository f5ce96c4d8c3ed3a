#pragma once
// The recursive smoothing pass of the context's smear filters (AM_ContextFilters.cpp) on 256-bit
// vectors, compiled for AVX2 and run only where AM_Platform::vectorLevel() answers kAvx2. Each
// pixel takes exactly the steps of the SSE2 pass, in the same order and without fused
// multiply-adds, so both give the same bytes: running += (byte - running) x (k0 + i x dk), stored
// truncated with every colour limited to its alpha.
//
// The sideways passes run eight rows side by side, the vertical ones eight neighbouring columns
// (32 bytes). Each answers how many lines it did (rows or columns from the first); the caller
// runs the baseline pass over the rest. Buffers are premultiplied 32-bit pixels, `stride` in
// pixels. Thread: [any] (no shared state).
#include <cstdint>

namespace AM_SmoothPassWide {

enum class Direction : std::uint8_t { kRightward, kLeftward, kDownward, kUpward };

std::int32_t run(std::uint8_t* buffer, std::int32_t width, std::int32_t stride, std::int32_t height,
                 Direction direction, float k0, float dk);

}  // namespace AM_SmoothPassWide
