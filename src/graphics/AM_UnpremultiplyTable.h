#pragma once
// The unpremultiply table: for every alpha a (1..255) and every colour value v (0..a) of a
// premultiplied pixel, the straight colour byte (255 v + v div 2) div a. Rows of a + 1 entries
// lie one after another (alpha 0 has a single 0 entry), 32,896 bytes in all; rowStartOfAlpha(a)
// is where row a begins. The gamma filter and the PNG adjustments divide by alpha through it, one
// table read per byte.
//
//   const std::uint8_t straight = unpremultiplied(alpha, premultipliedRed);
//
// A value above its alpha (a pixel that is not validly premultiplied) would read past its row;
// unpremultiplied() reads it as the alpha itself, so it gives 255 there.
//
// Thread: [any]; the table is built before main and never changes.
#include <cstdint>

inline constexpr std::int32_t kUnpremultiplyTableSize = 32896;

// The table itself (kUnpremultiplyTableSize bytes).
const std::uint8_t* unpremultiplyTable();

inline constexpr std::int32_t rowStartOfAlpha(std::uint8_t alpha) {
  return std::int32_t(alpha) * (std::int32_t(alpha) + 1) / 2;
}

inline std::uint8_t unpremultiplied(const std::uint8_t* table, std::uint8_t alpha,
                                    std::uint8_t value) {
  return table[rowStartOfAlpha(alpha) + (value < alpha ? value : alpha)];
}
