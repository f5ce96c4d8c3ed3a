/*
 * Checks the tracked allocator: the layout around each block, the table of registered blocks, the
 * counters and the log lines. A block from trackedAlloc has a 24-byte header in front of it, which
 * leads back to a tag made of file name and line. The counters and the table are static and shared
 * by all tests, so the fixture resets them before and after each one. After exitReport the record
 * is inactive: frees only count down the blocks left, until a new allocation starts over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <latch>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AM_MemoryRecord.h"
#include "LogCapture.h"

namespace memory_record_test_cpp {
namespace {

namespace {

// The part of the 24 bytes before a block that the tests look at: the raw address at offset 0, the
// size at 8 and a zero word at 16. The last four bytes are not read.
struct Header {
  std::uint64_t rawAddress;
  std::uint64_t size;
  std::uint32_t zero;
};

// Takes a block that has not been freed yet, since it reads the memory in front of it. The fields
// are copied one by one at fixed offsets, so the result does not depend on how the compiler lays
// out Header.
Header headerOf(const void* block) {
  Header h{};
  const char* p = static_cast<const char*>(block) - 24;
  std::memcpy(&h.rawAddress, p, 8);
  std::memcpy(&h.size, p + 8, 8);
  std::memcpy(&h.zero, p + 16, 4);
  return h;
}

// The tag starts at the raw address itself, so the pointer is good only until the block is freed.
const char* tagOf(const void* block) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(headerOf(block).rawAddress));
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Each test starts from the state at load and leaves no block behind.
class MemoryRecordTest : public testing::Test {
 protected:
  void SetUp() override { AM_MemoryRecord::resetForTesting(); }
  void TearDown() override { AM_MemoryRecord::resetForTesting(); }
  trx_test::LogCapture mLog;
};

}  // namespace

TEST_F(MemoryRecordTest, ZeroSizeAndNullFreeAreLoggedAndNotCounted) {
  EXPECT_EQ(AM_STD::trackedAlloc(0, 0, "/src/dsp/Filter.cpp", 12), nullptr);
  AM_STD::trackedFree(nullptr, "/src/dsp/Filter.cpp", 7);
  EXPECT_EQ(mLog.text(),
            "Allocating 0 bytes in /src/dsp/Filter.cpp - 12\n"
            "freeing NULL in /src/dsp/Filter.cpp 7\n");
  EXPECT_FALSE(AM_MemoryRecord::isActive());
  EXPECT_EQ(AM_MemoryRecord::allocationCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::freeCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), 0);
}

TEST_F(MemoryRecordTest, BlocksAreAlignedTaggedAndUsableForAnyNameLength) {
  struct PathCase {
    std::string path;
    std::string name;  // what the tag starts with
  };
  std::vector<PathCase> paths = {
      {"/home/u/src/AM_Object.cpp", "AM_Object.cpp"},
      {"C:\\work\\src\\Mixed/Sep\\Win.cpp", "Win.cpp"},
      {"Plain.cpp", "Plain.cpp"},
      {"/Rooted.cpp", "/Rooted.cpp"},  // the first character is not looked at
      {"dir/trailing/", "trailing/"},  // nor the last one
      {"", ""},
  };
  // Forty name lengths move the end of the tag through all 16 positions relative to the alignment,
  // more than twice over.
  for (std::size_t length = 1; length <= 40; ++length)
    paths.push_back({"/some/dir/" + std::string(length, 'n'), std::string(length, 'n')});

  for (const auto& c : paths) {
    for (std::int32_t line : {0, 7, 1991, -3, std::numeric_limits<std::int32_t>::max()}) {
      for (std::uint64_t size : {1u, 15u, 16u, 17u, 100u}) {
        SCOPED_TRACE(c.path + " line " + std::to_string(line) + " size " + std::to_string(size));
        void* block = AM_STD::trackedAlloc(size, 0, c.path.c_str(), line);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);

        const Header h = headerOf(block);
        // A negative line keeps its sign, so Win.cpp with line -3 gives Win.cpp--3.
        const std::string tag = c.name + "-" + std::to_string(line);
        EXPECT_EQ(std::string(tagOf(block)), tag);
        EXPECT_EQ(h.rawAddress % 16, 0u);
        EXPECT_EQ(h.size, size);
        EXPECT_EQ(h.zero, 0u);
        // The first 16-byte boundary that leaves 24 bytes behind the tag's NUL.
        const std::uintptr_t afterNul = h.rawAddress + tag.size() + 1;
        // For Plain.cpp-7 the tag and its NUL take 12 bytes; 12 + 24 is 36, and the next multiple
        // of 16 is 48, so the gap is 36. Rounding up adds at most 15 bytes, which keeps the gap
        // below 40.
        const std::uintptr_t gap = reinterpret_cast<std::uintptr_t>(block) - afterNul;
        EXPECT_GE(gap, 24u);
        EXPECT_LT(gap, 40u);

        // The whole request belongs to the caller (the sanitizer checks the bounds).
        std::memset(block, 0xA5, size);
        AM_STD::trackedFree(block, c.path.c_str(), line);
      }
    }
  }
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::allocationCount(), AM_MemoryRecord::freeCount());
  EXPECT_EQ(mLog.text(), "");
}

TEST_F(MemoryRecordTest, FreeSearchesBackwardsFromTheRotatingIndex) {
  void* a = AM_TRACKED_ALLOC(32);
  void* b = AM_TRACKED_ALLOC(32);
  EXPECT_TRUE(AM_MemoryRecord::isActive());
  EXPECT_EQ(AM_MemoryRecord::rotatingIndex(), 2);  // slots are taken from 1 on
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 2);

  // The block allocated first is one step back from the index.
  AM_TRACKED_FREE(a);
  EXPECT_EQ(AM_MemoryRecord::rotatingIndex(), 1);
  // The other lies one slot ahead, so the search wraps through the whole table to reach it.
  AM_TRACKED_FREE(b);
  EXPECT_EQ(AM_MemoryRecord::rotatingIndex(), 2);
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 0);

  // The index stands at 2 again, so c and d take slots 3 and 4 although slot 1 is free as well.
  void* c = AM_TRACKED_ALLOC(32);
  void* d = AM_TRACKED_ALLOC(32);
  EXPECT_EQ(AM_MemoryRecord::rotatingIndex(), 4);
  // The block allocated last is found where the index stands.
  AM_TRACKED_FREE(d);
  EXPECT_EQ(AM_MemoryRecord::rotatingIndex(), 4);
  AM_TRACKED_FREE(c);
  EXPECT_EQ(AM_MemoryRecord::rotatingIndex(), 3);

  EXPECT_EQ(AM_MemoryRecord::allocationCount(), 4);
  EXPECT_EQ(AM_MemoryRecord::freeCount(), 4);
  EXPECT_EQ(mLog.text(), "");
}

TEST_F(MemoryRecordTest, FullTableLeavesBlocksUntrackedButUsable) {
  std::vector<void*> blocks;
  for (int i = 0; i < AM_MemoryRecord::kTableSize; ++i) blocks.push_back(AM_TRACKED_ALLOC(8));
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), AM_MemoryRecord::kTableSize);

  void* extra = AM_STD::trackedAlloc(64, 0, "/src/engine/Voices.cpp", 88);
  ASSERT_NE(extra, nullptr);
  std::memset(extra, 0, 64);
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), AM_MemoryRecord::kTableSize);
  // The block without a slot still counts as an allocation, so its free has to count too or
  // liveCount would not return to 0 at the end.
  EXPECT_EQ(AM_MemoryRecord::allocationCount(), AM_MemoryRecord::kTableSize + 1);
  EXPECT_EQ(mLog.text(), "");

  // The search finds no entry and logs a line with the place of the free, but the block is
  // released and counted all the same.
  AM_STD::trackedFree(extra, "/src/engine/Voices.cpp", 99);
  EXPECT_EQ(mLog.text(), "free on non-existant memory block /src/engine/Voices.cpp\n");
  EXPECT_EQ(AM_MemoryRecord::freeCount(), 1);

  for (void* block : blocks) AM_TRACKED_FREE(block);
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), 0);
  EXPECT_EQ(occurrences(mLog.text(), "non-existant"), 1u);
}

TEST_F(MemoryRecordTest, ExitReportCountsAndLateFreesCountDown) {
  constexpr int kBlocks = 250;
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(AM_STD::trackedAlloc(24, 0, "x/Late.cpp", i));
  // One matched pair, which makes the report read 251 allocations against 1 freed.
  AM_TRACKED_FREE(AM_TRACKED_ALLOC(4));
  AM_MemoryRecord::exitReport();
  EXPECT_EQ(mLog.text(), "AM_MemoryRecord closing down with 251 allocations vs 1 freed\n");
  EXPECT_FALSE(AM_MemoryRecord::isActive());

  // Blocks freed after the report are only counted down, and only at the marked counts.
  mLog.clear();
  const std::set<int> reported = {200, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 4, 3, 2, 1};
  std::string expected;
  for (int i = 0; i < kBlocks; ++i) {
    // The number of blocks still alive after this free. The first free leaves 249 and logs
    // nothing; the one at i = 49 leaves 200 and is the first to be logged, with the tag
    // Late.cpp-49.
    const int left = kBlocks - 1 - i;
    // %X prints 32 bits, so only the low half of the address shows up in the line. The expected
    // text is put together before the free, while the address is still valid.
    const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(blocks[i]));
    if (left == 0) {
      expected += "0 allocations left, all memory purged.\n";
    } else if (reported.count(left) != 0) {
      char line[64];
      std::snprintf(line, sizeof line, "%d late free %X - Late.cpp-%d\n", left, unsigned(low), i);
      expected += line;
    }
    AM_TRACKED_FREE(blocks[i]);
  }
  EXPECT_EQ(mLog.text(), expected);
  EXPECT_EQ(AM_MemoryRecord::freeCount(), 1);  // late frees are not counted

  // An allocation after the report starts over with an empty table.
  void* again = AM_TRACKED_ALLOC(8);
  EXPECT_TRUE(AM_MemoryRecord::isActive());
  EXPECT_EQ(AM_MemoryRecord::allocationCount(), 1);
  EXPECT_EQ(AM_MemoryRecord::freeCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 1);
  AM_TRACKED_FREE(again);
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), 0);
}

TEST_F(MemoryRecordTest, ImpossibleSizeFailsAsOutOfMemoryWithoutCounting) {
  const char* thrown = nullptr;
  try {
    // Adding just the 24 header bytes to this size would wrap around to 15. The request has to
    // fail rather than end in a tiny block that passes for a huge one.
    AM_STD::trackedAlloc(std::numeric_limits<std::uint64_t>::max() - 8, 0, "/src/Big.cpp", 5);
  } catch (const char* text) {
    thrown = text;
  }
  ASSERT_NE(thrown, nullptr);
  EXPECT_NE(std::string(thrown).find("\"Out of Memory?\""), std::string::npos);
  EXPECT_TRUE(mLog.contains("Assert failed at "));
  EXPECT_EQ(AM_MemoryRecord::allocationCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), 0);
}

TEST_F(MemoryRecordTest, ThreadsAllocatingAndFreeingKeepTheBookkeepingConsistent) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  constexpr int kWindow = 16;  // blocks each thread keeps alive at once
  // Holds the threads back until all eight have arrived, so that their allocations really overlap.
  std::latch start(kThreads);
  std::vector<int> corrupted(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Starts at 1, so memory that merely happens to be zero does not pass for any thread's
      // pattern.
      const auto fill = static_cast<unsigned char>(t + 1);
      void* window[kWindow] = {};
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        // 7 and 16 share no factor, so any 16 rounds in a row visit each slot once. A block
        // therefore lives for 16 rounds before it is replaced.
        const int slot = (round * 7 + t) % kWindow;
        // Gives 8, 32, 56, 80 or 104 bytes. The smallest is 8, so bytes[7] below is always inside
        // the block.
        const std::size_t size = 8 + static_cast<std::size_t>((round + t) % 5) * 24;
        if (window[slot] != nullptr) {
          // A block handed out twice would carry another thread's bytes.
          const auto* bytes = static_cast<const unsigned char*>(window[slot]);
          // Each thread writes only its own element, so no lock is needed; the results are checked
          // after the join.
          if (bytes[0] != fill || bytes[7] != fill) ++corrupted[t];
          AM_TRACKED_FREE(window[slot]);
        }
        window[slot] = AM_TRACKED_ALLOC(size);
        std::memset(window[slot], fill, size);
      }
      // By now each slot has been filled, so no null is freed here, which would be logged and not
      // counted.
      for (void* block : window) AM_TRACKED_FREE(block);
    });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(corrupted[t], 0) << "thread " << t;
  // Each round allocates exactly once, which makes 8 * 3000 = 24000, and each of these blocks is
  // freed either in the loop or in the final sweep.
  EXPECT_EQ(AM_MemoryRecord::allocationCount(), kThreads * kRounds);
  EXPECT_EQ(AM_MemoryRecord::freeCount(), kThreads * kRounds);
  EXPECT_EQ(AM_MemoryRecord::registeredCount(), 0);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), 0);
  EXPECT_EQ(mLog.text(), "");
}

}  // namespace
}  // namespace memory_record_test_cpp
