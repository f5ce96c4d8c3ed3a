// Fuzzes the AAX chunk record as it comes back from a host's project: arbitrary bytes are read
// as a record of exactly their length (the reader must stay inside it whatever its size field
// says), and a text it finds is written into a record of its own and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AM_AAX_Chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's length, so that any read past it is caught.
  std::vector<std::uint8_t> record(data, data + size);
  const auto* chunk = reinterpret_cast<const AAX_ChunkRecord*>(record.data());
  const auto text = AM_AAX_Chunk::read(size ? chunk : nullptr, std::uint32_t(size));
  if (!text) return 0;
  if (text->length < 0 || std::size_t(text->length) + AAX_CHUNK_HEADER_BYTES > size) std::abort();
  std::vector<std::uint8_t> copy(AAX_CHUNK_HEADER_BYTES + std::size_t(text->length));
  auto* out = reinterpret_cast<AAX_ChunkRecord*>(copy.data());
  if (!AM_AAX_Chunk::write(out, std::uint32_t(copy.size()), text->data, text->length, {1, 2, 3}))
    std::abort();
  const auto again = AM_AAX_Chunk::read(out, std::uint32_t(copy.size()));
  if (!again || again->length != text->length ||
      std::memcmp(again->data, text->data, std::size_t(text->length)) != 0)
    std::abort();
  return 0;
}
