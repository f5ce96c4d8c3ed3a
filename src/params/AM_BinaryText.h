#pragma once
// The packed binary section of the preset/state text.
//
// Data-chunk parameters travel as one binary block of chunk records; in a state text the block
// is written as letters: "?" + 10 reference longs + 26 reference bytes + "!" + data tokens +
// "=" + checksum, in lines of 64 characters. The encoding survives hosts and editors that treat
// the state as plain text, and the checksum catches damaged copies before a byte is written.
//
// Thread: [any]; both functions work on their arguments only. Encoding allocates its counting
// tables; decoding allocates nothing (but the text of a failure it is asked to keep).
#include <cstddef>
#include <cstdint>
#include <string>

// The most characters encodeBinaryText writes for a block of n bytes.
std::size_t binaryTextBound(std::size_t blockLength);

// Packs the block into out (room: outSize characters; no NUL is written). Returns the number of
// characters written, line feeds included, or 0 when out is too small (see binaryTextBound).
std::size_t encodeBinaryText(char* out, std::size_t outSize, const std::uint8_t* block,
                             std::size_t blockLength);

// Unpacks the section in text[0, textLength) into out, which receives exactly declaredSize
// bytes on success (bytes the text does not fill are zero). With a null out only the expanded
// length is checked. Failures give false; the checksum is verified before any byte is written,
// so a damaged text never writes one. What the decoder has to say is logged, or with a failure
// text given, kept there instead (a caller trying many sections logs once for all of them).
bool decodeBinaryText(std::uint8_t* out, const char* text, std::size_t textLength,
                      std::size_t declaredSize, std::string* failure = nullptr);
