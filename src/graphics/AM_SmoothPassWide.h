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
// pixels. Thread: [any] (no shared state; the running values of a vertical pass are the
// caller's).
#include <cstdint>

namespace AM_SmoothPassWide {

// A sideways pass over whole groups of eight rows from the first.
std::int32_t runRows(std::uint8_t* buffer, std::int32_t width, std::int32_t stride,
                     std::int32_t height, bool rightward, float k0, float dk);

// A vertical pass over whole groups of eight columns from the first, a band of rows at a time:
// the running values go from one call to the next in `running` (32 floats per group, 0 at the
// start of the pass) and `resting` (one flag per group, 1 at the start). Calls over the
// positions 0 to height - 1 in order give the bytes of one call over all of them. Position i is
// row i downward, row height - 1 - i upward.
struct ColumnBand {
  bool downward;
  float k0, dk;
  std::int32_t first, count;  // the positions of this band
};
std::int32_t runColumns(std::uint8_t* buffer, std::int32_t width, std::int32_t stride,
                        std::int32_t height, const ColumnBand& band, float* running,
                        std::uint8_t* resting);

}  // namespace AM_SmoothPassWide
