#pragma once
// Texts cut to fixed-size fields: names of 31 characters in 32-byte records, thread names of 15
// bytes, the host's program-name buffers. A cut never splits a UTF-8 character, so that what is
// kept (and every file written from it) stays valid UTF-8; where it can, it also keeps a letter
// together with its combining accents.
//
//   char name[32];
//   AM_STD::copyTextToField(name, sizeof name, text);   // at most 31 bytes and a terminator
//
// Thread: [any], also the audio thread: no allocation, no lock; the work grows with the field
// size only, whatever the length of the text.
#include <cstddef>
#include <string_view>

namespace AM_STD {

// The number of bytes of text to keep within maxBytes: the whole text when it fits; else the
// longest start made of whole grapheme clusters (a letter with its accents), or, when not even
// the first cluster fits, of whole characters. Bytes that are not valid UTF-8 count as
// characters of their own.
std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes);

// Copies text into a field of fieldSize bytes: at most fieldSize - 1 bytes cut with
// utf8CutLength, then zeros to the end of the field. A null text counts as empty; of a
// NUL-terminated text no more than fieldSize + 3 bytes are read. True when the whole text fit.
bool copyTextToField(char* field, std::size_t fieldSize, std::string_view text);
bool copyTextToField(char* field, std::size_t fieldSize, const char* text);

}  // namespace AM_STD
