/*
 * Turns state text into a chunk record and back by plain byte copies and keeps nothing between
 * calls. write makes its checks before it touches the record. read returns a pointer into the
 * caller's record, so its result lasts no longer than that record.
 */
#include "AM_AAX_Chunk.h"

#include <cstring>

namespace AM_AAX_Chunk {

bool write(AAX_ChunkRecord* record, std::uint32_t recordBytes, const char* text,
           std::int32_t length, const Codes& codes) {
  if (!record || length < 0 || (length > 0 && !text)) return false;
  if (recordBytes < AAX_CHUNK_HEADER_BYTES ||
      std::uint64_t(length) > std::uint64_t(recordBytes - AAX_CHUNK_HEADER_BYTES))
    return false;
  record->size = length;
  record->version = kVersion;
  record->manufacturerId = codes.manufacturer;
  record->productId = codes.product;
  record->pluginId = codes.plugin;
  record->chunkId = kChunkId;
  char* data = AAX_chunkData(record);
  if (length > 0) std::memcpy(data, text, std::size_t(length));
  // With the 56-byte header, a 100-byte text in a 156-byte record fills it and gets no NUL; read
  // then ends at the record's edge.
  if (std::uint64_t(length) < std::uint64_t(recordBytes - AAX_CHUNK_HEADER_BYTES))
    data[length] = '\0';
  return true;
}

std::optional<Text> read(const AAX_ChunkRecord* record, std::uint32_t recordBytes) {
  if (!record || recordBytes < AAX_CHUNK_HEADER_BYTES || record->size < 0) return std::nullopt;
  const std::uint32_t room = recordBytes - AAX_CHUNK_HEADER_BYTES;
  const std::uint32_t size =
      std::uint32_t(record->size) < room ? std::uint32_t(record->size) : room;
  const char* data = AAX_chunkData(record);
  const void* nul = std::memchr(data, 0, size);
  const std::uint32_t length = nul ? std::uint32_t(static_cast<const char*>(nul) - data) : size;
  return Text{data, std::int32_t(length)};
}

}  // namespace AM_AAX_Chunk
