#pragma once
// AM_ProcessBlock: the layout of an engine's one process block, the single allocation that
// holds the timing record AM_ProcessInfo and every buffer the render path and the modules use,
// so that rendering never allocates and every buffer suits 4-lane float vectors.
//
// The size follows from the counts the engine gathers at engage:
//   68 S + 2816 C + 256 R + 64 Z + 8 Z P + 12 P + T + M + 256 + B
// (S modulation slots, C channels per bus, R root channels, Z matrix slots, P circuits, T the
// size of the timing record, M and B the modules' parameter and data bytes). From the first
// 16-byte boundary the areas follow in Area order, each starting on a 16-byte boundary; the
// padding comes out of the 256 bytes reserved for alignment, and the rest stays zero.
//
//   AM_ProcessBlock layout(counts, block);          // block: blockSize(counts) zeroed bytes
//   AM_ProcessInfo* info = layout.build();          // timing record with the areas entered
//   std::uint8_t* parameters = layout.area(AM_ProcessBlock::kParameters);
//
// Units: sizes and offsets in bytes. Thread: the engine's creating thread, during engage.
#include <cstddef>
#include <cstdint>

struct AM_ProcessInfo;

struct AM_ProcessBlockCounts {
  std::int32_t modulationSlots = 0;  // S: slot 0 included
  std::int32_t channelsPerBus = 0;   // C
  std::int32_t rootChannels = 0;     // R
  std::int32_t matrixSlots = 0;      // Z
  std::int32_t circuits = 0;         // P
  std::int32_t parameterBytes = 0;   // M
  std::int32_t dataBytes = 0;        // B
};

class AM_ProcessBlock {
 public:
  enum Area : std::int32_t {
    kTiming = 0,      // AM_ProcessInfo
    kModulationRows,  // S x 16 floats: one chunk of control values per slot
    kRenderCarry,     // C x 192 floats: the render path's carry buffers
    kChannels,        // (R + C) x 64 floats: R chunk channels, then C extra buffers
    kScratch,         // C x 256 floats: the bypass crossfade's dry copy
    kMatrixSlots,     // Z x 16 floats: one AM_MatrixSlot each
    kCircuitIds,      // P int32: each circuit's module id
    kCircuitTableB,   // P int32
    kApplyLists,      // Z x P int32: per circuit, the matrix slots applied before its children
    kCircuitTableC,   // P int32
    kRestoreLists,    // Z x P int32: per circuit, the matrix slots restored after them
    kRowValues,       // S floats: each slot's current value
    kParameters,      // M: the modules' parameter structs
    kData,            // B: the modules' data blocks
    kAreaCount
  };

  // Bytes of the whole block for the counts (negative counts count as 0).
  static std::size_t blockSize(const AM_ProcessBlockCounts& counts);
  // Bytes of one area.
  static std::size_t areaSize(const AM_ProcessBlockCounts& counts, Area area);

  // Lays the areas out in a block of blockSize(counts) bytes.
  AM_ProcessBlock(const AM_ProcessBlockCounts& counts, void* block);

  // The start of an area (16-byte aligned, inside the block).
  std::uint8_t* area(Area area) const { return mBlock + mOffsets[area]; }
  std::size_t offset(Area area) const { return mOffsets[area]; }
  // The first byte after the last area.
  std::size_t end() const { return mEnd; }

  // Constructs the timing record in its area (the block must be zeroed) and enters the areas
  // and counts: modulation rows and slot values, chunk channels with the extra and scratch
  // buffers, matrix slots with their lists, the circuit tables. Answers the record.
  AM_ProcessInfo* build() const;

 private:
  AM_ProcessBlockCounts mCounts;
  std::uint8_t* mBlock;
  std::size_t mOffsets[kAreaCount] = {};
  std::size_t mEnd = 0;
};
