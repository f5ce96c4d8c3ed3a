#pragma once
// 8-bit code pages. Linux has no "ANSI code page"; where the program converts between wide
// text and the system's 8-bit text we use Windows-1252, the code page such texts were
// written in. Mac OS Roman is needed for texts that come from old Mac preset files.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Platform {

enum class CodePage : int { MacRoman = 1, Windows1252 = 2 };

// The 8-bit code page that stands in for the system's ANSI code page.
inline constexpr CodePage kAnsiCodePage = CodePage::Windows1252;

// The code points of bytes 0x80 to 0xFF; zero where the page leaves a byte unassigned.
extern const std::array<char16_t, 128> kMacRomanHigh;
extern const std::array<char16_t, 128> kWindows1252High;

// [any] The Unicode code point of one byte, or nothing when the code page leaves it unassigned.
std::optional<char16_t> codePageToUnicode(CodePage page, std::uint8_t byte);

// [any] The byte that stands for a code point, or nothing when the code page cannot show it.
std::optional<std::uint8_t> unicodeToCodePage(CodePage page, char32_t codePoint);

// [any] Wide (UTF-16) text to 8-bit text; what the page cannot show becomes '?', as the
// system conversion does without a default character. Surrogate pairs count as one character.
std::string wideToCodePage(std::u16string_view text, CodePage page = kAnsiCodePage);

// [any] 8-bit text to wide text; an unassigned byte keeps its value as code point, as the
// system conversion does.
std::u16string codePageToWide(std::string_view text, CodePage page = kAnsiCodePage);

}  // namespace AM_Platform
