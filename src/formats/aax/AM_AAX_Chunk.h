#pragma once
// The AAX chunk of an instance: one chunk 'Qorv' holding the engine's state text behind the
// host's 56-byte chunk header (size = text length without its NUL, version 1, manufacturer,
// product and plug-in codes, the chunk id; the 32-byte name is left alone), the text at offset
// 56 followed by one NUL.
//
// A chunk comes back from the host's project, so reading it trusts nothing in it beyond the
// bytes the host says it holds.
//
// Thread: [any]; works on the caller's record only.
#include <cstdint>
#include <optional>

#include "AAX_ChunkRecord.h"

namespace AM_AAX_Chunk {

inline constexpr AAX_CTypeID kChunkId = AAX_fourCharCode("Qorv");
inline constexpr std::int32_t kVersion = 1;

struct Codes {
  AAX_CTypeID manufacturer;
  AAX_CTypeID product;
  AAX_CTypeID plugin;
};

// Writes the header fields and the text, and the NUL behind it when the record has room for it
// (a record sized as the chunk size reported holds the text alone). False, with the record
// untouched, when the record of recordBytes bytes has no room for header and text or the length
// is negative.
bool write(AAX_ChunkRecord* record, std::uint32_t recordBytes, const char* text,
           std::int32_t length, const Codes& codes);

struct Text {
  const char* data;
  std::int32_t length;  // bytes before the first NUL, within the record
};
// The state text of a record of recordBytes bytes: at most the size field's bytes, never past
// the record, cut at the first NUL. Nothing for a record shorter than its header or a negative
// size.
std::optional<Text> read(const AAX_ChunkRecord* record, std::uint32_t recordBytes);

}  // namespace AM_AAX_Chunk
