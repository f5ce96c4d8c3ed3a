#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "AM_DenormalScope.h"

namespace denormal_scope_test_cpp {
namespace {

namespace {

// A product of two normal floats that is a denormal, and a denormal fed into arithmetic;
// volatile keeps the compiler from folding them.
float denormalProduct() {
  volatile float a = 1e-30f;
  volatile float b = 1e-10f;
  return a * b;
}
float denormalInput() {
  volatile float d = 0.f;
  // Bit pattern 1: the smallest denormal, built without arithmetic.
  const std::uint32_t bits = 1;
  float value;
  std::memcpy(&value, &bits, 4);
  d = value;
  volatile float one = 1.f;
  return d * one;
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
TEST(DenormalScope, FlushesWhileItLivesAndRestoresTheCallersMode) {
  ASSERT_EQ(std::fpclassify(denormalProduct()), FP_SUBNORMAL) << "the test's own mode flushes";
  {
    AM_STD::DenormalScope flush;
    EXPECT_EQ(denormalProduct(), 0.f);
    EXPECT_EQ(denormalInput(), 0.f);
    {
      AM_STD::DenormalScope nested;
      EXPECT_EQ(denormalProduct(), 0.f);
    }
    EXPECT_EQ(denormalProduct(), 0.f) << "an inner scope restores the outer one's mode";
  }
  EXPECT_EQ(std::fpclassify(denormalProduct()), FP_SUBNORMAL);
  EXPECT_EQ(std::fpclassify(denormalInput()), FP_SUBNORMAL);
}
#endif

}  // namespace
}  // namespace denormal_scope_test_cpp
