/*
 * Both converters work one character at a time: decode it to a code point, count the units it
 * needs in the target, and write it only if all of them fit ahead of the terminator. decodeUtf8
 * and encodeUtf8 know the UTF-8 byte patterns, while toUtf16 and toUtf8 handle surrogate pairs
 * themselves. The first character that does not fit ends the conversion.
 */
#include "Vst3Strings.h"

#include <cstring>

namespace vst3 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at text[i]; advances i past what it used.
char32_t decodeUtf8(const unsigned char* text, std::size_t& i) {
  const unsigned char lead = text[i++];
  if (lead < 0x80) return lead;
  std::int32_t extra = 0;
  char32_t cp = 0;
  // Smallest code point that needs this many bytes. The pair C0 80 decodes to 0, below 0x80, and
  // is rejected as overlong.
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  // On a bad byte i stays on it, so it is read again as a new character: E2 41 gives U+FFFD and
  // then A.
  for (std::int32_t k = 0; k < extra; ++k) {
    if ((text[i] & 0xC0) != 0x80) return kReplacement;  // the terminator stops here too
    cp = (cp << 6) | (text[i++] & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

std::size_t encodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace

std::size_t length16(const char16* text, std::size_t maxUnits) {
  if (!text) return 0;
  std::size_t n = 0;
  while (n < maxUnits && text[n] != 0) ++n;
  return n;
}

std::size_t toUtf16(char16* out, std::size_t capacity, const char* text) {
  if (!out || capacity == 0) return 0;
  std::size_t written = 0;
  if (text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (bytes[i] != 0) {
      const char32_t cp = decodeUtf8(bytes, i);
      const std::size_t units = cp >= 0x10000 ? 2 : 1;
      if (written + units > capacity - 1) break;
      if (units == 2) {
        const char32_t v = cp - 0x10000;
        // U+1F600 leaves v = 0xF600, which gives the pair D83D DE00.
        out[written++] = char16(0xD800 + (v >> 10));
        out[written++] = char16(0xDC00 + (v & 0x3FF));
      } else {
        out[written++] = char16(cp);
      }
    }
  }
  out[written] = 0;
  return written;
}

std::size_t toUtf8(char* out, std::size_t capacity, const char16* text, std::size_t maxUnits) {
  if (!out || capacity == 0) return 0;
  std::size_t written = 0;
  const std::size_t n = length16(text, maxUnits);
  for (std::size_t i = 0; i < n;) {
    char32_t cp = text[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // The test i < n keeps the look-ahead within maxUnits.
      if (i < n && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
      else
        cp = kReplacement;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    char encoded[4];
    const std::size_t bytes = encodeUtf8(cp, encoded);
    if (written + bytes > capacity - 1) break;
    std::memcpy(out + written, encoded, bytes);
    written += bytes;
  }
  out[written] = 0;
  return written;
}

std::string toUtf8(const char16* text, std::size_t maxUnits) {
  // One unit becomes at most three bytes, and a pair only four for its two units, so this buffer
  // is large enough for the whole text.
  std::string result(length16(text, maxUnits) * 3 + 1, '\0');
  result.resize(toUtf8(result.data(), result.size(), text, maxUnits));
  return result;
}

void copyField(char* field, std::size_t size, const char* text) {
  if (!field || size == 0) return;
  // Clears leftovers behind the text; strncpy stops at size - 1, so the last byte stays the
  // terminator.
  std::memset(field, 0, size);
  if (text) std::strncpy(field, text, size - 1);
}

}  // namespace vst3
