/*
 * Divides one block of memory into aligned areas and enters them in a timing record at its front.
 * The counts go first to blockSize, which tells the caller how much to allocate; the constructor
 * then fixes each area's offset, and build constructs the record and the matrix slots in place and
 * points the record at the buffers. blockSize and areaSize state the sizes separately, so a change
 * to one needs the matching change in the other. The block stays the caller's.
 */
#include "AM_ProcessBlock.h"

#include <new>

#include "AM_DebugLog.h"
#include "AM_ProcessInfo.h"

namespace {

// A negative count becomes 0 before the cast, since as an unsigned size it would turn into a huge
// number.
std::size_t count(std::int32_t n) { return n > 0 ? std::size_t(n) : 0; }
// Rounds up to a multiple of 16: 16 stays 16, 17 becomes 32.
std::size_t alignUp(std::size_t n) { return (n + 15) & ~std::size_t(15); }

// Bytes kept per channel of C for the carry, extra and scratch buffers; 2048 of them are used.
constexpr std::size_t kBytesPerBusChannel = 2816;
constexpr std::size_t kAlignmentReserve = 256;
// The chunk of a channel: 64 frames.
constexpr std::size_t kChunkBytes = 64 * sizeof(float);

static_assert(sizeof(AM_MatrixSlot) <= 16 * sizeof(float), "a matrix slot has 16 floats of room");

}  // namespace

std::size_t AM_ProcessBlock::blockSize(const AM_ProcessBlockCounts& c) {
  const std::size_t s = count(c.modulationSlots), ch = count(c.channelsPerBus),
                    r = count(c.rootChannels), z = count(c.matrixSlots), p = count(c.circuits);
  // A modulation slot takes 64 bytes of control values and 4 for its current value, hence 68; 8 *
  // z * p covers both matrix lists and 12 * p the three circuit tables.
  return 68 * s + kBytesPerBusChannel * ch + 256 * r + 64 * z + 8 * z * p + 12 * p +
         sizeof(AM_ProcessInfo) + count(c.parameterBytes) + kAlignmentReserve + count(c.dataBytes);
}

std::size_t AM_ProcessBlock::areaSize(const AM_ProcessBlockCounts& c, Area area) {
  const std::size_t s = count(c.modulationSlots), ch = count(c.channelsPerBus),
                    r = count(c.rootChannels), z = count(c.matrixSlots), p = count(c.circuits);
  switch (area) {
    case kTiming:
      return sizeof(AM_ProcessInfo);
    case kModulationRows:
      return s * 16 * sizeof(float);
    case kRenderCarry:
      return ch * 3 * kChunkBytes;
    case kChannels:
      return (ch + r) * kChunkBytes;
    case kScratch:
      return ch * 4 * kChunkBytes;
    case kMatrixSlots:
      return z * 16 * sizeof(float);
    case kCircuitIds:
    case kCircuitTableB:
    case kCircuitTableC:
      return p * sizeof(std::int32_t);
    case kApplyLists:
    case kRestoreLists:
      return z * p * sizeof(std::int32_t);
    case kRowValues:
      return s * sizeof(float);
    case kParameters:
      return count(c.parameterBytes);
    case kData:
      return count(c.dataBytes);
    default:
      return 0;
  }
}

AM_ProcessBlock::AM_ProcessBlock(const AM_ProcessBlockCounts& counts, void* block)
    : mCounts(counts), mBlock(static_cast<std::uint8_t*>(block)) {
  const auto address = reinterpret_cast<std::uintptr_t>(mBlock);
  // Offsets from the block's start to the next 16-byte boundary of the address.
  auto alignedOffset = [address](std::size_t offset) {
    // The address takes part in the rounding, so the areas are aligned even when the block is not:
    // for an address ending in hexadecimal 8, the first area starts at offset 8.
    return alignUp(address + offset) - address;
  };
  std::size_t at = alignedOffset(0);
  for (std::int32_t a = 0; a < kAreaCount; ++a) {
    mOffsets[a] = at;
    // An empty area adds nothing, so the area after it gets the same offset.
    at = alignedOffset(at + areaSize(counts, Area(a)));
  }
  mEnd = mOffsets[kData] + areaSize(counts, kData);
  // The padding can never use more than the reserve: at most 15 bytes before each of the
  // fourteen areas.
  AM_ASSERT(mEnd <= blockSize(counts), "process block areas exceed the block");
}

AM_ProcessInfo* AM_ProcessBlock::build() const {
  auto* info = new (area(kTiming)) AM_ProcessInfo;
  const std::int32_t slots = mCounts.modulationSlots > 0 ? mCounts.modulationSlots : 0;
  const std::int32_t bus = mCounts.channelsPerBus > 0 ? mCounts.channelsPerBus : 0;
  const std::int32_t root = mCounts.rootChannels > 0 ? mCounts.rootChannels : 0;
  const std::int32_t matrix = mCounts.matrixSlots > 0 ? mCounts.matrixSlots : 0;
  const std::int32_t circuits = mCounts.circuits > 0 ? mCounts.circuits : 0;

  info->rowCount = slots;
  info->modulationBuffers = reinterpret_cast<float*>(area(kModulationRows));
  info->rowValues = reinterpret_cast<float*>(area(kRowValues));
  info->channelCount = root;
  info->channelBuffers = reinterpret_cast<float*>(area(kChannels));
  // The extra buffers have no area of their own: with 2 root channels they begin 128 floats into
  // the channel area.
  info->extraBuffers = info->channelBuffers + std::size_t(root) * 64;
  info->scratchBuffers = reinterpret_cast<float*>(area(kScratch));
  info->scratchChannelCount = 4 * bus;
  info->matrixSlotCount = matrix;
  // Without matrix slots, the slot and list pointers keep the null they were constructed with.
  if (matrix > 0) {
    std::uint8_t* slotArea = area(kMatrixSlots);
    // The slots are packed at their own size, not at the 64 bytes reserved for each, so that
    // matrixSlots can be indexed as a plain array.
    for (std::int32_t k = 0; k < matrix; ++k)
      new (slotArea + sizeof(AM_MatrixSlot) * std::size_t(k)) AM_MatrixSlot;
    info->matrixSlots = std::launder(reinterpret_cast<AM_MatrixSlot*>(slotArea));
    // Every circuit's lists start empty (ended by -1 at once).
    info->matrixApplyLists = reinterpret_cast<std::int32_t*>(area(kApplyLists));
    info->matrixRestoreLists = reinterpret_cast<std::int32_t*>(area(kRestoreLists));
    for (std::size_t k = 0; k < std::size_t(matrix) * std::size_t(circuits); ++k) {
      info->matrixApplyLists[k] = -1;
      info->matrixRestoreLists[k] = -1;
    }
  }
  info->circuitCount = circuits;
  info->circuitModuleIds = reinterpret_cast<std::int32_t*>(area(kCircuitIds));
  info->circuitTableB = reinterpret_cast<std::int32_t*>(area(kCircuitTableB));
  info->circuitTableC = reinterpret_cast<std::int32_t*>(area(kCircuitTableC));
  return info;
}
