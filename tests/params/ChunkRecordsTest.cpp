/*
 * Checks how records packed one after another in a byte buffer are found again by index. A
 * three-record block is built with append and then looked up as it stands, in the other byte
 * order, damaged or cut short. A look-up may write to the buffer, because it swaps a foreign
 * record in place, so a test that needs the unswapped bytes builds a new block. The last tests
 * cover a null buffer and run a Walker beside plain find on equal copies, comparing offsets,
 * sizes, log text and bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AM_ChunkRecords.h"
#include "LogCapture.h"

namespace chunk_records_test_cpp {
namespace {

namespace {

// Each record takes 16 header bytes plus its data, without padding, so the records start at 0, 24
// and 45 and the block ends at 61. The 5 bytes of "text" include its terminating zero.
std::vector<std::uint8_t> threeRecords() {
  std::vector<std::uint8_t> block;
  const std::uint32_t words[2] = {0x01020304, 0x0A0B0C0D};
  AM_ChunkRecords::append(block, 8, 0.f, 1.f, words);
  AM_ChunkRecords::append(block, 5, -1.f, 2.f, "text");
  AM_ChunkRecords::append(block, 0, 0.f, 0.f, nullptr);
  return block;
}

// The same records as written on a machine of the other byte order.
std::vector<std::uint8_t> swapped(std::vector<std::uint8_t> block) {
  std::size_t offset = 0;
  while (offset + 16 <= block.size()) {
    std::int32_t size;
    // The size must be read before the loop reverses its word, since the step to the next record
    // depends on it.
    std::memcpy(&size, &block[offset + 4], 4);
    // Four header words plus the whole words of the data: size 5 gives 4 + 1 = 5 words, so the
    // fifth data byte stays where it is.
    const std::size_t words = 4 + std::size_t(size) / 4;
    for (std::size_t w = 0; w < words; ++w)
      std::reverse(block.begin() + std::ptrdiff_t(offset + 4 * w),
                   block.begin() + std::ptrdiff_t(offset + 4 * w + 4));
    offset += 16 + std::size_t(size);
  }
  return block;
}

}  // namespace

TEST(ChunkRecords, FindsEachRecordWithItsSize) {
  std::vector<std::uint8_t> block = threeRecords();
  ASSERT_EQ(block.size(), 16u + 8 + 16 + 5 + 16);
  std::int32_t size = -1;
  const std::uint8_t* first = AM_ChunkRecords::find(block.data(), block.size(), 0, false, size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 8);
  std::uint32_t word;
  std::memcpy(&word, first + 4, 4);
  EXPECT_EQ(word, 0x0A0B0C0Du);
  const std::uint8_t* second = AM_ChunkRecords::find(block.data(), block.size(), 1, false, size);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(size, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(second), "text");
  // A record without data still yields a pointer, so failure is told by null and not by size 0.
  EXPECT_NE(AM_ChunkRecords::find(block.data(), block.size(), 2, false, size), nullptr);
  EXPECT_EQ(size, 0);
}

TEST(ChunkRecords, RecordsOfTheOtherByteOrderAreSwappedInPlace) {
  std::vector<std::uint8_t> block = swapped(threeRecords());
  std::int32_t size = 0;
  const std::uint8_t* first = AM_ChunkRecords::find(block.data(), block.size(), 0, false, size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 8);
  std::uint32_t word;
  std::memcpy(&word, first, 4);
  EXPECT_EQ(word, 0x01020304u);
  // Found again, the record is now in this machine's order and stays as it is.
  first = AM_ChunkRecords::find(block.data(), block.size(), 0, false, size);
  std::memcpy(&word, first, 4);
  EXPECT_EQ(word, 0x01020304u);

  std::vector<std::uint8_t> raw = swapped(threeRecords());
  first = AM_ChunkRecords::find(raw.data(), raw.size(), 0, true, size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 8);
  std::memcpy(&word, first, 4);
  EXPECT_EQ(word, 0x04030201u);  // raw: the header is swapped, the data is not
}

TEST(ChunkRecords, DamagedOrTruncatedBuffersEndTheWalk) {
  struct Case {
    const char* what;
    std::size_t damageAt;  // byte set to 0x55, or SIZE_MAX
    std::size_t keep;      // bytes of the buffer handed over
    std::int32_t index;
    const char* message;
  };
  const std::size_t full = threeRecords().size();
  // Offset 24 is the first byte of the second header. Offset 31 is the last byte of its size word,
  // which on a little-endian machine turns 5 into 0x55000005. Keeping 34 bytes leaves 10 of that
  // header's 16, and keeping 20 leaves 4 of the first record's 8 data bytes. The message names the
  // record where the walk stopped, so a look-up of index 2 reports #1 when record 1 is bad.
  const Case cases[] = {
      {"bad magic of the second record", 24, full, 1, "FOUND INVALID BINARY CHUNK #1"},
      {"size beyond the end", 16 + 8 + 4 + 3, full, 2, "FOUND INVALID BINARY CHUNK #1"},
      {"header cut short", SIZE_MAX, 24 + 10, 1, "FOUND INVALID BINARY CHUNK #1"},
      {"data cut short", SIZE_MAX, 20, 0, "FOUND INVALID BINARY CHUNK #0"},
      {"index past the last record", SIZE_MAX, full, 3, "FOUND INVALID BINARY CHUNK #3"},
  };
  for (const auto& c : cases) {
    trx_test::LogCapture log;
    std::vector<std::uint8_t> block = threeRecords();
    if (c.damageAt != SIZE_MAX) block[c.damageAt] = 0x55;
    // Starts at a size no record has, so the check below proves that a failed look-up writes 0.
    std::int32_t size = 99;
    EXPECT_EQ(AM_ChunkRecords::find(block.data(), c.keep, c.index, false, size), nullptr) << c.what;
    EXPECT_EQ(size, 0) << c.what;
    EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
  }
}

TEST(ChunkRecords, NullBufferIsReported) {
  trx_test::LogCapture log;
  std::int32_t size = 5;
  EXPECT_EQ(AM_ChunkRecords::find(nullptr, 100, 0, false, size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(log.contains("Binary Chunks are NULL!"));
}

TEST(ChunkRecords, AWalkerAnswersEveryLookUpAsFindDoes) {
  // Look-ups in any order, over records of both byte orders, a damaged end and a null buffer:
  // the walker walks once and answers (and logs) what a fresh find would.
  struct LookUp {
    std::int32_t index;
    bool raw;
  };
  // Index 2 comes first, so later look-ups go back to records already passed. Index 3 runs into
  // the 7 stray bytes, and -1 lies before the first record.
  const LookUp lookUps[] = {{2, false}, {0, true}, {1, false}, {3, false}, {2, true}, {-1, false}};
  for (const bool otherOrder : {false, true}) {
    std::vector<std::uint8_t> walked = otherOrder ? swapped(threeRecords()) : threeRecords();
    walked.resize(walked.size() + 7, 0xEE);  // not a whole record
    std::vector<std::uint8_t> found = walked;
    AM_ChunkRecords::Walker walker(walked.data(), walked.size());
    for (const LookUp& l : lookUps) {
      trx_test::LogCapture walkerLog;
      std::int32_t walkerSize = -1;
      const std::uint8_t* w = walker.find(l.index, l.raw, walkerSize);
      const std::string walkerText = walkerLog.text();
      trx_test::LogCapture findLog;
      std::int32_t findSize = -1;
      const std::uint8_t* f =
          AM_ChunkRecords::find(found.data(), found.size(), l.index, l.raw, findSize);
      // The two buffers have different addresses, so offsets are compared, with -1 standing for
      // null.
      EXPECT_EQ(w ? w - walked.data() : -1, f ? f - found.data() : -1) << l.index;
      EXPECT_EQ(walkerSize, findSize) << l.index;
      EXPECT_EQ(walkerText, findLog.text()) << l.index;
      EXPECT_EQ(walked, found) << "the same records were swapped, index " << l.index;
    }
  }
  AM_ChunkRecords::Walker none(nullptr, 0);
  trx_test::LogCapture log;
  std::int32_t size = -1;
  EXPECT_EQ(none.find(0, false, size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(log.contains("Binary Chunks are NULL!"));
}

}  // namespace
}  // namespace chunk_records_test_cpp
