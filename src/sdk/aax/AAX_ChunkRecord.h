#pragma once
// The record in which the host keeps a plug-in's chunk (its saved state): a 56-byte header and
// the chunk's data right behind it. The host allocates the record; every call that hands one
// over also says how many bytes the host allocated, header included, so that neither side reads
// or writes past it.
//
// Thread: a plain record.
#include <cstddef>
#include <cstdint>

#include "AAX_Types.h"

struct AAX_ChunkRecord {
  std::int32_t size;  // bytes of data behind the header
  std::int32_t version;
  AAX_CTypeID manufacturerId;
  AAX_CTypeID productId;
  AAX_CTypeID pluginId;
  AAX_CTypeID chunkId;
  std::uint8_t name[32];
};
inline constexpr std::uint32_t AAX_CHUNK_HEADER_BYTES = 56;
static_assert(sizeof(AAX_ChunkRecord) == AAX_CHUNK_HEADER_BYTES);
static_assert(offsetof(AAX_ChunkRecord, size) == 0 && offsetof(AAX_ChunkRecord, version) == 4 &&
              offsetof(AAX_ChunkRecord, manufacturerId) == 8 &&
              offsetof(AAX_ChunkRecord, productId) == 12 &&
              offsetof(AAX_ChunkRecord, pluginId) == 16 &&
              offsetof(AAX_ChunkRecord, chunkId) == 20 && offsetof(AAX_ChunkRecord, name) == 24);

// The data behind a record's header.
inline char* AAX_chunkData(AAX_ChunkRecord* record) {
  return reinterpret_cast<char*>(record) + AAX_CHUNK_HEADER_BYTES;
}
inline const char* AAX_chunkData(const AAX_ChunkRecord* record) {
  return reinterpret_cast<const char*>(record) + AAX_CHUNK_HEADER_BYTES;
}
