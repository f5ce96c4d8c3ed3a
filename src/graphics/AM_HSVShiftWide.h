#pragma once
// The hue, saturation and value shift of the context's colour changes (AM_ContextFilters.cpp) on
// eight pixels at once in 256-bit vectors, compiled for AVX2 and run only where
// AM_Platform::vectorLevel() answers kAvx2. Each lane takes exactly the float steps of the
// four-pixel SSE2 form, in the same order and without fused multiply-adds, so both give the same
// bytes.
//
// `pixels` points at eight premultiplied 32-bit pixels (any alignment), changed in place; `hue`
// is in degrees, 0 <= hue < 360, `saturation` and `value` are finite. Answers whether it changed
// them: false only in builds for processors other than x86, which have no such form (the caller
// then takes the four-pixel one). Call it only where the vector level is kAvx2. Thread: [any]
// (no shared state).
#include <cstdint>

namespace AM_HSVShiftWide {

bool shiftEight(std::uint8_t* pixels, float hue, float saturation, float value);

}  // namespace AM_HSVShiftWide
