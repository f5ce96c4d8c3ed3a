#pragma once
// Vst3Strings: the UTF-16 texts of the VST 3 interface (String128 and friends) to and from our
// UTF-8 texts. Every copy is bounded by the destination's size in units, always terminated, and
// never cuts a character in half (a surrogate pair or a UTF-8 sequence stays whole or goes).
//
//   vst3::toUtf16(info.title, 128, "Cutoff");
//   std::string name = vst3::toUtf8(hostName, 128);
//
// Thread: pure functions [any]; they allocate only where they return a std::string.
#include <cstddef>
#include <string>

#include "Vst3Base.h"

namespace vst3 {

// Length in units of a NUL-terminated UTF-16 text, looking at no more than maxUnits units.
std::size_t length16(const char16* text, std::size_t maxUnits);

// UTF-8 (or plain ASCII) into capacity UTF-16 units with the terminator; a null source gives an
// empty text. Malformed bytes become U+FFFD. Answers the units written without the terminator.
std::size_t toUtf16(char16* out, std::size_t capacity, const char* text);

// UTF-16 (at most maxUnits units, ended earlier by a NUL) into capacity bytes of UTF-8 with the
// terminator; an unpaired surrogate becomes U+FFFD. Answers the bytes written without the
// terminator.
std::size_t toUtf8(char* out, std::size_t capacity, const char16* text, std::size_t maxUnits);
std::string toUtf8(const char16* text, std::size_t maxUnits);

// Copies a text into a fixed char field, cut to the field and the rest filled with zero bytes.
void copyField(char* field, std::size_t size, const char* text);

}  // namespace vst3
