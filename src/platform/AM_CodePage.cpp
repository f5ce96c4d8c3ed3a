/*
 * Converts between UTF-16 and 8-bit text one character at a time. Values below 0x80 are the same
 * on both sides; the rest go through a 128-entry table, read by index towards Unicode and searched
 * in the other direction.
 */
#include "AM_CodePage.h"

namespace AM_Platform {

namespace {
const char16_t* tableOf(CodePage page) {
  return (page == CodePage::MacRoman ? kMacRomanHigh : kWindows1252High).data();
}
}  // namespace

std::optional<char16_t> codePageToUnicode(CodePage page, std::uint8_t byte) {
  if (byte < 0x80) return char16_t(byte);
  const char16_t cp = tableOf(page)[byte - 0x80];
  if (cp == 0) return std::nullopt;
  return cp;
}

std::optional<std::uint8_t> unicodeToCodePage(CodePage page, char32_t codePoint) {
  if (codePoint < 0x80) return std::uint8_t(codePoint);
  const char16_t* table = tableOf(page);
  for (int i = 0; i < 128; ++i) {
    if (table[i] != 0 && char32_t(table[i]) == codePoint) return std::uint8_t(0x80 + i);
  }
  return std::nullopt;
}

std::string wideToCodePage(std::u16string_view text, CodePage page) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Joins a valid surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The tables
    // hold 16-bit values, so such a character becomes a single '?'. An unpaired surrogate goes on
    // as its own value.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const auto byte = unicodeToCodePage(page, cp);
    out.push_back(byte ? char(*byte) : '?');
  }
  return out;
}

std::u16string codePageToWide(std::string_view text, CodePage page) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = std::uint8_t(c);
    const auto cp = codePageToUnicode(page, byte);
    out.push_back(cp ? *cp : char16_t(byte));
  }
  return out;
}

}  // namespace AM_Platform
