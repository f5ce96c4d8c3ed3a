// Fuzzes the packed binary section decoder with arbitrary texts and declared sizes, and checks
// that whatever the encoder writes decodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AM_BinaryText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t declared = std::size_t(data[0]) * 64 + data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::uint8_t> out(declared);
  decodeBinaryText(out.data(), text.c_str(), text.size(), declared);
  decodeBinaryText(nullptr, text.c_str(), text.size(), declared);

  // Round trip of the raw input as a block.
  std::string packed(binaryTextBound(size), '\0');
  const std::size_t n = encodeBinaryText(packed.data(), packed.size(), data, size);
  if (n == 0) std::abort();
  std::vector<std::uint8_t> back(size);
  if (!decodeBinaryText(back.data(), packed.data(), n, size)) std::abort();
  if (std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
