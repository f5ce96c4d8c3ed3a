#pragma once
// AM_MultiMeterRecord: the block behind a packed-array parameter (kind 0x104) in which the
// engine publishes up to eight channel levels for the editor's meters: bytes 0-7 the levels
// (255: no level), bytes 8-11 the number of level divisions that means full scale (native byte
// order). The engine writes it; the editor only reads it, through readFrom, which accepts a block
// of any size: what a short block lacks reads as "no level" and 0 divisions.
//
//   AM_MultiMeterRecord record;
//   record.readFrom(provider->getParameterValuePointer(index), std::size_t(info->maxValue));
//
// Thread: [any]; a plain value.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct AM_MultiMeterRecord {
  static constexpr std::size_t kLevels = 8;
  static constexpr std::size_t kBytes = 12;
  static constexpr std::uint8_t kNoLevel = 255;

  std::uint8_t levels[kLevels] = {kNoLevel, kNoLevel, kNoLevel, kNoLevel,
                                  kNoLevel, kNoLevel, kNoLevel, kNoLevel};
  std::int32_t divisions = 0;

  // Copies the record out of a block of size bytes; false (nothing read) for a null block.
  bool readFrom(const void* block, std::size_t size) {
    if (!block) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    *this = AM_MultiMeterRecord{};
    std::memcpy(levels, bytes, size < kLevels ? size : kLevels);
    if (size >= kBytes) std::memcpy(&divisions, bytes + kLevels, sizeof divisions);
    return true;
  }
};
