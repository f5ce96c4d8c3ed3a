/*
 * Exercises a delay line that writes each input into a ring and returns an older sample. A sample
 * comes back delay + 1 calls after it went in, and the ring reads as silence until then. The ring
 * size must be a power of two, and the delay may run from 0 to size - 1. Allocation comes before
 * setDelay, whose limit depends on the size.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AM_SampleDelay.h"
#include "LogCapture.h"

namespace sample_delay_test_cpp {
namespace {

TEST(SampleDelay, AFreshLineDelaysByItsWholeRing) {
  AM_SampleDelay line;
  ASSERT_TRUE(line.allocate(4096));
  EXPECT_EQ(line.delayLength(), 4095);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(line.process(float(i + 1)), 0.0f) << i;
  EXPECT_EQ(line.process(-1.0f), 1.0f);  // output 4097 is the first input
  EXPECT_EQ(line.process(-2.0f), 2.0f);
}

TEST(SampleDelay, ABlockComesOutShiftedByTheDelayPlusOne) {
  struct Case {
    std::int32_t size, delay;
  } cases[] = {{8, 0}, {8, 3}, {16, 15}, {1, 0}};
  for (const auto& c : cases) {
    AM_SampleDelay line;
    ASSERT_TRUE(line.allocate(c.size));
    line.setDelay(c.delay);
    std::vector<float> out;
    for (int i = 1; i <= 40; ++i) out.push_back(line.process(float(i)));
    for (int i = 0; i < 40; ++i) {
      // With delay 3, i = 4 is the first output that is not silent: 4 - 4 >= 0, and the value is 4
      // - 3 = 1, the first input.
      const float expected = i - (c.delay + 1) >= 0 ? float(i - c.delay) : 0.0f;
      EXPECT_EQ(out[i], expected) << "size " << c.size << " delay " << c.delay << " at " << i;
    }
  }
}

TEST(SampleDelay, OutOfRangeSettingsAreClampedAndReported) {
  trx_test::LogCapture log;
  AM_SampleDelay line;
  ASSERT_TRUE(line.allocate(4096));
  line.setDelay(5000);
  EXPECT_EQ(line.delayLength(), 4095);
  line.setDelay(-3);
  EXPECT_EQ(line.delayLength(), 0);
  EXPECT_EQ(log.text(),
            "ALERT! sampleDelay::set(): inLen (5000) >= mask (4095)\n"
            "ALERT! sampleDelay::set(): inLen (-3) < 0\n");
}

TEST(SampleDelay, SizesThatAreNoPowerOfTwoAreRefused) {
  trx_test::LogCapture log;
  AM_SampleDelay line;
  ASSERT_TRUE(line.allocate(4));
  line.setDelay(1);
  line.process(7.0f);
  for (std::int32_t bad : {0, -4, 3, 4095, AM_SampleDelay::kMaxSize + 1}) {
    EXPECT_FALSE(line.allocate(bad)) << bad;
  }
  EXPECT_TRUE(log.contains("ALERT! sampleDelay::allocate(): size (0) is not a power of two"));
  // The line kept its ring and its samples.
  EXPECT_EQ(line.size(), 4);
  // Delay 1 means two calls: 7 went in before the refused sizes, 8 still gets silence, and 9
  // brings the 7 back.
  EXPECT_EQ(line.process(8.0f), 0.0f);
  EXPECT_EQ(line.process(9.0f), 7.0f);
}

TEST(SampleDelay, FreeingAndMovingKeepOneOwner) {
  AM_SampleDelay line;
  EXPECT_EQ(line.process(1.0f), 0.0f);  // nothing allocated: silence, no fault
  ASSERT_TRUE(line.allocate(2));
  ASSERT_TRUE(line.allocate(8));  // the first ring is returned, not lost
  line.setDelay(0);
  line.process(5.0f);
  AM_SampleDelay moved = std::move(line);
  EXPECT_FALSE(line.isAllocated());
  // The 5 went in through the old object, so the move must carry over the samples and the position
  // as well as the ring.
  EXPECT_EQ(moved.process(6.0f), 5.0f);
  moved.free();
  EXPECT_FALSE(moved.isAllocated());
  EXPECT_EQ(moved.process(1.0f), 0.0f);
  moved.free();  // twice is harmless
}

}  // namespace
}  // namespace sample_delay_test_cpp
