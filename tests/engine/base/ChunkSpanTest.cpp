// The chunk span: where a process call's frames and control values lie in the render buffers,
// and that channels and rows the engine lacks give null instead of other memory.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "AM_ChunkSpan.h"
#include "AM_ProcessInfo.h"

namespace chunk_span_test_cpp {
namespace {

namespace {

// A render record over buffers of 3 channels and 5 modulation rows, each value its own index.
struct Buffers {
  alignas(16) float channels[3 * 64];
  alignas(16) float rows[5 * 16];
  AM_ProcessInfo info;
  Buffers() {
    for (std::int32_t i = 0; i < 3 * 64; ++i) channels[i] = float(i);
    for (std::int32_t i = 0; i < 5 * 16; ++i) rows[i] = float(1000 + i);
    info.channelBuffers = channels;
    info.channelCount = 3;
    info.modulationBuffers = rows;
    info.rowCount = 5;
  }
};

}  // namespace

TEST(ChunkSpan, PositionsOfEveryOffsetAndCount) {
  struct Case {
    std::int32_t offset, count;
    std::int32_t frames, controls, firstFrame, firstControl, lastControl;
  };
  // A span reaching past the chunk is cut at its end; negative values or an offset at the end
  // give an empty span.
  const Case cases[] = {
      {0, 4, 64, 16, 0, 0, 15},  {0, 1, 16, 4, 0, 0, 3},   {1, 2, 32, 8, 16, 4, 11},
      {3, 1, 16, 4, 48, 12, 15}, {2, 4, 32, 8, 32, 8, 15}, {0, 0, 0, 0, 0, 0, -1},
      {4, 1, 0, 0, 0, 0, -1},    {-1, 2, 0, 0, 0, 0, -1},  {1, -3, 0, 0, 0, 0, -1},
  };
  Buffers b;
  for (const Case& c : cases) {
    const AM_ChunkSpan span(&b.info, c.offset, c.count);
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
    EXPECT_EQ(span.frames(), c.frames);
    EXPECT_EQ(span.controls(), c.controls);
    EXPECT_EQ(span.firstFrame(), c.firstFrame);
    EXPECT_EQ(span.firstControl(), c.firstControl);
    EXPECT_EQ(span.lastControl(), c.lastControl);
    EXPECT_EQ(span.empty(), c.frames == 0);
    if (span.empty()) continue;
    EXPECT_EQ(span.channel(2), b.channels + 2 * 64 + c.firstFrame);
    EXPECT_EQ(span.row(4), b.rows + 4 * 16 + c.firstControl);
    EXPECT_EQ(span.rowValue(1, 0), float(1000 + 16 + c.firstControl));
    EXPECT_EQ(span.lastRowValue(3), float(1000 + 3 * 16 + c.lastControl));
    // Spans are whole 4-lane vectors.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(span.channel(1)) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(span.row(2)) % 16, 0u);
  }
}

TEST(ChunkSpan, ChannelsRowsAndValuesTheEngineLacksAreNullOrZero) {
  Buffers b;
  const AM_ChunkSpan span(&b.info, 1, 2);
  for (std::int32_t c : {-1, 3, 1 << 20}) EXPECT_EQ(span.channel(c), nullptr) << c;
  for (std::int32_t r : {-1, 5, 1 << 20}) {
    EXPECT_EQ(span.row(r), nullptr) << r;
    EXPECT_EQ(span.rowValue(r, 0), 0.f) << r;
    EXPECT_EQ(AM_Chunk::row(&b.info, r), nullptr) << r;
  }
  // Values outside the span are not read, even where the row has them.
  EXPECT_EQ(span.rowValue(0, -1), 0.f);
  EXPECT_EQ(span.rowValue(0, 8), 0.f);
  EXPECT_EQ(AM_Chunk::rowValue(&b.info, 0, 16), 0.f);
  EXPECT_EQ(AM_Chunk::rowValue(&b.info, 0, 15), 1015.f);

  AM_ProcessInfo empty;  // before the engine laid the buffers out
  const AM_ChunkSpan none(&empty, 0, 4);
  EXPECT_EQ(none.channel(0), nullptr);
  EXPECT_EQ(none.row(0), nullptr);
  EXPECT_EQ(none.lastRowValue(0), 0.f);
  EXPECT_EQ(AM_Chunk::channel(nullptr, 0), nullptr);
}

TEST(ProcessInfo, SourceUsageReadsTheMasksAndTheManagersWords) {
  AM_ProcessInfo info;
  struct Case {
    std::int32_t source;
    bool viaMask;
  };
  // Sources 1-23 use the first word, 24-46 the second; the usage words carry 23 flags each.
  for (const Case c : {Case{1, true}, {23, false}, {24, true}, {46, false}, {12, false}}) {
    info = AM_ProcessInfo{};
    EXPECT_FALSE(isSourceInUse(info, c.source)) << c.source;
    const std::int32_t word = c.source < 24 ? 0 : 1;
    const std::int32_t bit = c.source < 24 ? c.source - 1 : c.source - 24;
    if (c.viaMask) {
      info.usedSourceMasks[word] = 1u << bit;
    } else {
      std::uint32_t bits = std::bit_cast<std::uint32_t>(1.f) | (1u << bit);
      info.sourceUsage[word] = std::bit_cast<float>(bits);
    }
    EXPECT_TRUE(isSourceInUse(info, c.source)) << c.source;
    EXPECT_FALSE(isSourceInUse(info, c.source == 1 ? 2 : 1)) << c.source;
    // All sources at once: this one's bit alone.
    EXPECT_EQ(sourcesInUse(info), std::uint64_t(1) << c.source) << c.source;
  }
  info.usedSourceMasks[0] = info.usedSourceMasks[1] = ~0u;
  for (std::int32_t outside : {0, -1, 47}) EXPECT_FALSE(isSourceInUse(info, outside)) << outside;
  // Every mask bit set: sources 1 to 46 and nothing beside them.
  EXPECT_EQ(sourcesInUse(info), ((std::uint64_t(1) << 47) - 1) & ~std::uint64_t(1));
  info.usedSourceMasks[0] = info.usedSourceMasks[1] = 0;
  info.sourceUsage[0] = info.sourceUsage[1] = std::bit_cast<float>(0x3fffffffu);  // 1.99999988
  EXPECT_EQ(sourcesInUse(info), ((std::uint64_t(1) << 47) - 1) & ~std::uint64_t(1));
}

}  // namespace
}  // namespace chunk_span_test_cpp
