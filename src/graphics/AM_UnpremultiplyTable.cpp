/*
 * Computes the whole table at compile time, one row per alpha, and hands out a pointer to its
 * first byte.
 */
#include "AM_UnpremultiplyTable.h"

#include <array>

namespace {

constexpr std::array<std::uint8_t, kUnpremultiplyTableSize> buildTable() {
  std::array<std::uint8_t, kUnpremultiplyTableSize> table{};
  // Starting at 1 avoids a division by zero; alpha 0 keeps its zero from the initialisation.
  for (std::int32_t a = 1; a < 256; ++a) {
    const std::int32_t start = rowStartOfAlpha(std::uint8_t(a));
    for (std::int32_t v = 0; v <= a; ++v)
      table[std::size_t(start + v)] = std::uint8_t((255 * v + v / 2) / a);
  }
  return table;
}

// Constant-initialised: ready before any static constructor could ask for it.
constexpr std::array<std::uint8_t, kUnpremultiplyTableSize> kTable = buildTable();
static_assert(rowStartOfAlpha(255) + 255 + 1 == kUnpremultiplyTableSize);

}  // namespace

const std::uint8_t* unpremultiplyTable() { return kTable.data(); }
