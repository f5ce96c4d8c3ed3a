#pragma once
// AM_VectorLevel: which vector extensions signal code may use, chosen at run time. The libraries
// are built for the x86-64 baseline (SSE2), so that a plug-in loads on any x86-64 processor;
// a loop compiled a second time for x86-64-v3 (AVX2 and FMA, through the target attribute of
// that one function) runs only where this answers kAvx2.
//
//   if (AM_Platform::vectorLevel() == AM_Platform::VectorLevel::kAvx2) wideLoop(); else
//   plainLoop();
//
// The environment variable TROMMELUX_SIMD=sse2 keeps everything at the baseline (the tests
// compare the two paths; a user may rule out a fault of the wider one).
// Thread: [any]; reads the environment, so call it at set-up, not per sample.
#include <cstdint>

namespace AM_Platform {

enum class VectorLevel : std::uint8_t {
  kSse2,  // the x86-64 baseline (and any other processor)
  kAvx2,  // x86-64-v3: AVX2 and FMA
};

VectorLevel vectorLevel();

}  // namespace AM_Platform
