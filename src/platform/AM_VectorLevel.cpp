/*
 * Chooses the wide level when the processor reports both AVX2 and FMA, unless the environment
 * variable holds it to the baseline.
 */
#include "AM_VectorLevel.h"

#include <cstdlib>
#include <cstring>

namespace AM_Platform {

VectorLevel vectorLevel() {
  const char* forced = std::getenv("TROMMELUX_SIMD");
  if (forced && std::strcmp(forced, "sse2") == 0) return VectorLevel::kSse2;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return VectorLevel::kAvx2;
#endif
  return VectorLevel::kSse2;
}

}  // namespace AM_Platform
