#pragma once
// Small text routines shared by the preset text, the GUI description reader, the preference and
// table readers, labels, the preset library and the text renderer: C-style escaping, UTF-8
// decoding and grapheme-safe cutting, 8-bit legacy text to UTF-8, splitting, trimming,
// substring search, extension removal and a few byte-string routines.
//
// Thread: [any]. Every routine works on its arguments only. Units: lengths and positions are
// bytes unless a routine says otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AM_STD {

// Tab, line feed, carriage return, double quote, single quote and backslash become a backslash
// followed by t, n, r, ", ' and \ respectively; every other byte is copied.
std::string escapeString(std::string_view text);

// escapeString for a value inside a /* ... */ comment: every "*/" is also written "*\/", so
// the value can never end the comment (unescapeInPlace reads it back).
std::string escapeCommentString(std::string_view text);

// Undoes escapeString in place and returns text. "\n" and "\r" each become CR LF; the escape
// pairs "\r\n" and "\n\r" give a single CR LF. "\/" becomes "/" (texts inside a /* ... */
// comment write "*/" as "*\/"). A backslash before any other character, or at the very end,
// stays as written. A null text is returned as it is.
char* unescapeInPlace(char* text);

// The same as a new text. Reads at most text.size() bytes and stops at a NUL; a backslash that
// is the last byte read is an ordinary character.
std::string unescapeToString(std::string_view text);

// The longest start of the text, in canonically decomposed form (NFD), made of whole grapheme
// clusters and shorter than byteLimit bytes. Callers pass their buffer size less one. Invalid
// UTF-8 gives an empty text.
std::string truncateUtf8(std::string_view text, std::size_t byteLimit);

// Decodes the UTF-8 sequence at the start of bytes, reading nothing beyond bytes.size().
// Stores the number of bytes used in byteLength (at least 1 unless bytes is empty, which gives
// code point 0 and length 0). Lenient: a stray continuation byte or a first byte from 0xF8 to
// 0xFF is logged ("not a UTF-8 character") and returned as its own value with length 1; a bad
// following byte, a sequence cut short by the end, a surrogate or a value above 0x10FFFF is
// logged ("not a UTF-8 string") and decoded all the same from the bytes there are. Overlong
// forms are not detected.
char32_t decodeUtf8Char(std::string_view bytes, std::int32_t& byteLength);

// Writes code as UTF-8 (1 to 4 bytes) to out and returns how many. Checks nothing: a surrogate
// is written as its three bytes; callers that must refuse one test it first.
std::int32_t encodeUtf8Char(char32_t code, char* out);
// encodeUtf8Char appended to a text.
void appendUtf8Char(std::string& out, char32_t code);

// Text encodings of legacyTextToUtf8.
inline constexpr int kLegacyMacRoman = 1;
inline constexpr int kLegacyWindows1252 = 2;

// Converts 8-bit text to UTF-8: encoding 1 Mac OS Roman, 2 Windows-1252 (whose unassigned
// bytes 0x81, 0x8F, 0x90 and 0x9D become a blank and 0x8D becomes U+0000), any other value
// copies the bytes unchanged.
std::string legacyTextToUtf8(std::string_view text, int encoding);

// The non-empty pieces between delimiters. A delimiter after an odd number of backslashes does
// not split; backslashes stay in the pieces.
std::vector<std::string> splitString(std::string_view text, char delimiter);

// Each text without leading and trailing tabs, line feeds, carriage returns and blanks, in the
// same order; with skipEmpty, texts that end up empty are left out.
std::vector<std::string> trimAll(const std::vector<std::string>& texts, bool skipEmpty);

// Index of the first occurrence of needle in haystack, or -1 (also for an empty needle).
std::int32_t findSubstring(std::string_view needle, std::string_view haystack);

// Cuts the first extension of the comma-separated list (entries without dots, each compared by
// at most its first 30 characters) that the NUL-terminated name ends with as "." + extension,
// case-sensitively, in place. Leaves the name unchanged when none matches.
void removeKnownExtension(char* name, std::string_view extensionList);

// "a" to "z" become "A" to "Z"; every other value comes back unchanged as a byte.
char toUpperAscii(int character);

// Length of a NUL-terminated text (0 for null).
std::int32_t stringLength(const char* text);

// 0 when both NUL-terminated texts are equal byte for byte, 1 otherwise (two nulls are equal).
int stringsDiffer(const char* a, const char* b);

}  // namespace AM_STD
