/*
 * Text is rewritten here byte by byte or code point by code point: escaped and unescaped, cut to a
 * size, decoded, converted, split and trimmed. Escaping and unescaping form one round trip, except
 * that line breaks come back as CR LF: escapeCommentString works on the output of escapeString,
 * and both unescape forms run the same walk and differ only in where the bytes go. Malformed UTF-8
 * is treated in two ways: truncateUtf8 refuses the whole text, while decodeUtf8Char logs it and
 * still returns a value. No routine keeps state between calls.
 */
#include "AM_TextUtils.h"

#include <utf8cpp/utf8.h>
#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "AM_CodePage.h"
#include "AM_DebugLog.h"

namespace AM_STD {

// Working on single bytes is correct for UTF-8 too, because the bytes of a multi-byte character
// are all 0x80 or above and match none of the cases.
std::string escapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 1);
  for (char c : text) {
    char letter = 0;
    switch (c) {
      case '\t':
        letter = 't';
        break;
      case '\n':
        letter = 'n';
        break;
      case '\r':
        letter = 'r';
        break;
      case '"':
        letter = '"';
        break;
      case '\'':
        letter = '\'';
        break;
      case '\\':
        letter = '\\';
        break;
      default:
        break;
    }
    if (letter != 0) {
      out.push_back('\\');
      out.push_back(letter);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string escapeCommentString(std::string_view text) {
  const std::string escaped = escapeString(text);
  std::string out;
  out.reserve(escaped.size() + 2);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    out += escaped[i];
    if (escaped[i] == '*' && i + 1 < escaped.size() && escaped[i + 1] == '/') out += '\\';
  }
  return out;
}

namespace {

// The one unescaping walk behind both forms. It never emits more bytes than it has read, so
// the in-place form can write behind its reading position.
template <class Emit>
void unescapeBytes(const char* in, std::size_t length, Emit&& emit) {
  // The line-break escape just written, so that "\r\n" and "\n\r" make one CR LF together.
  enum class LastBreak { None, CarriageReturn, LineFeed } last = LastBreak::None;
  std::size_t i = 0;
  while (i < length) {
    const char c = in[i];
    // A backslash with nothing after it has no partner to read, so it is copied like an ordinary
    // byte.
    if (c != '\\' || i + 1 >= length) {
      emit(c);
      ++i;
      last = LastBreak::None;
      continue;
    }
    // Both bytes are read before anything is emitted, because the in-place form may overwrite
    // them.
    const char escaped = in[i + 1];
    i += 2;
    switch (escaped) {
      case 't':
        emit('\t');
        last = LastBreak::None;
        break;
      case '"':
      case '\'':
      case '\\':
      case '/':  // "*\/": how a text writes "*/" inside a /* ... */ comment
        emit(escaped);
        last = LastBreak::None;
        break;
      case 'n':
      case 'r': {
        const LastBreak self = escaped == 'n' ? LastBreak::LineFeed : LastBreak::CarriageReturn;
        if (last != LastBreak::None && last != self) {
          // Forgetting the pair lets the next escape start a new break: \r\n\r\n gives two CR LF,
          // and so does \n\n, where the second escape equals the first.
          last = LastBreak::None;  // second half of a pair: already written
        } else {
          emit('\r');
          emit('\n');
          last = self;
        }
        break;
      }
      default:
        emit('\\');
        emit(escaped);
        last = LastBreak::None;
        break;
    }
  }
}

}  // namespace

char* unescapeInPlace(char* text) {
  if (text == nullptr) return text;
  std::size_t written = 0;
  // The length is measured before the walk starts, so bytes written over the text cannot change
  // where reading stops.
  unescapeBytes(text, std::strlen(text), [&](char c) { text[written++] = c; });
  text[written] = '\0';
  return text;
}

std::string unescapeToString(std::string_view text) {
  // Stopping at the first NUL gives the same result as the pointer form, and a backslash just
  // before that NUL counts as the last byte.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::string out;
  out.reserve(text.size());
  unescapeBytes(text.data(), text.size(), [&](char c) { out.push_back(c); });
  return out;
}

std::string truncateUtf8(std::string_view text, std::size_t byteLimit) {
  if (text.empty()) return {};
  utf8proc_uint8_t* decomposed = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()), utf8proc_ssize_t(text.size()),
      &decomposed, utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
  // utf8proc allocates the result with malloc, so it is released with free on every return below.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(decomposed, &std::free);
  if (length < 0 || decomposed == nullptr) return {};

  const std::string_view nfd(reinterpret_cast<const char*>(decomposed), std::size_t(length));
  if (nfd.empty()) return {};

  auto it = nfd.begin();
  const auto end = nfd.end();
  // The grapheme rules depend on earlier code points as well as the current pair, so this state
  // starts at 0 and must pass through every pair in order.
  utf8proc_int32_t state = 0;
  std::size_t taken = 0;  // bytes of the whole clusters accepted so far
  char32_t previous = utf8::next(it, end);
  while (it != end) {
    const std::size_t position = std::size_t(it - nfd.begin());
    const char32_t current = utf8::next(it, end);
    if (utf8proc_grapheme_break_stateful(utf8proc_int32_t(previous), utf8proc_int32_t(current),
                                         &state)) {
      // A break at position means that a cluster ends there. With byteLimit 4, "abcde" accepts the
      // ends 1, 2 and 3, then stops at 4 and returns "abc".
      if (position >= byteLimit) return std::string(nfd.substr(0, taken));
      taken = position;
    }
    previous = current;
  }
  // No break is reported after the last cluster, so its end is tested here. An e with an acute
  // accent is 3 bytes when decomposed: limit 3 gives an empty text, limit 4 the whole character.
  if (nfd.size() >= byteLimit) return std::string(nfd.substr(0, taken));
  return std::string(nfd);
}

char32_t decodeUtf8Char(std::string_view bytes, std::int32_t& byteLength) {
  if (bytes.empty()) {
    byteLength = 0;
    return 0;
  }
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80) {
    byteLength = 1;
    return first;
  }
  if (first < 0xC0 || first >= 0xF8) {
    debugPrintf("not a UTF-8 character");
    byteLength = 1;
    return first;
  }

  std::size_t wanted;
  char32_t value;
  if (first < 0xE0) {
    wanted = 2;
    value = first & 0x1F;
  } else if (first < 0xF0) {
    wanted = 3;
    value = first & 0x0F;
  } else {
    wanted = 4;
    value = first & 0x07;
  }
  // A sequence cut short by the end of the input is decoded from the bytes that are there.
  const std::size_t available = wanted < bytes.size() ? wanted : bytes.size();
  if (available < wanted) debugPrintf("not a UTF-8 string");
  // Each following byte adds its low six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. A bad byte is used
  // up as well, so C3 41 gives 0xC1 with length 2 and the 41 is not decoded again.
  for (std::size_t i = 1; i < available; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) debugPrintf("not a UTF-8 string");
    value = (value << 6) | (next & 0x3F);
  }
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) debugPrintf("not a UTF-8 string");
  byteLength = std::int32_t(available);
  return value;
}

// The caller provides room for up to four bytes; no NUL is written after them.
std::int32_t encodeUtf8Char(char32_t code, char* out) {
  return std::int32_t(utf8::unchecked::append(std::uint32_t(code), out) - out);
}

void appendUtf8Char(std::string& out, char32_t code) {
  utf8::unchecked::append(std::uint32_t(code), std::back_inserter(out));
}

std::string legacyTextToUtf8(std::string_view text, int encoding) {
  if (encoding != kLegacyMacRoman && encoding != kLegacyWindows1252) return std::string(text);
  const char16_t* table =
      (encoding == kLegacyMacRoman ? AM_Platform::kMacRomanHigh : AM_Platform::kWindows1252High)
          .data();
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  auto sink = std::back_inserter(out);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t codePoint = byte;
    if (byte >= 0x80) {
      codePoint = table[byte - 0x80];
      if (encoding == kLegacyWindows1252) {
        // The bytes Windows-1252 leaves unassigned.
        switch (byte) {
          case 0x81:
          case 0x8F:
          case 0x90:
          case 0x9D:
            codePoint = 0x20;
            break;
          case 0x8D:
            // This is written as a real NUL byte, so the result may hold one in the middle and
            // must be used with its size.
            codePoint = 0;
            break;
          default:
            break;
        }
      }
    }
    sink = utf8::append(codePoint, sink);
  }
  return out;
}

std::vector<std::string> splitString(std::string_view text, char delimiter) {
  std::vector<std::string> pieces;
  std::string piece;
  // With a comma as delimiter, a\,b stays one piece, while a\\,b splits because the second
  // backslash cancels the first.
  bool escaped = false;  // after an odd number of backslashes
  for (char c : text) {
    if (c == delimiter && !escaped) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is cleared before the next piece.
      piece.clear();
      continue;
    }
    piece.push_back(c);
    escaped = c == '\\' ? !escaped : false;
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<std::string> trimAll(const std::vector<std::string>& texts, bool skipEmpty) {
  static constexpr std::string_view kBlanks = "\t\n\r ";
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
      // Keeping the empty text preserves the positions, so entry i of the result still belongs to
      // entry i of the input.
      if (!skipEmpty) out.emplace_back();
      continue;
    }
    const std::size_t last = text.find_last_not_of(kBlanks);
    out.push_back(text.substr(first, last - first + 1));
  }
  return out;
}

std::int32_t findSubstring(std::string_view needle, std::string_view haystack) {
  // The standard search would report an empty needle at index 0.
  if (needle.empty()) return -1;
  const std::size_t at = haystack.find(needle);
  return at == std::string_view::npos ? -1 : std::int32_t(at);
}

void removeKnownExtension(char* name, std::string_view extensionList) {
  if (name == nullptr) return;
  static constexpr std::size_t kMaxExtensionLength = 30;
  const std::string_view text(name);
  std::size_t start = 0;
  while (start <= extensionList.size()) {
    std::size_t comma = extensionList.find(',', start);
    if (comma == std::string_view::npos) comma = extensionList.size();
    const std::string_view extension =
        extensionList.substr(start, comma - start).substr(0, kMaxExtensionLength);
    // An empty entry (",," or an empty list) names no extension; it must not cut a bare dot.
    if (!extension.empty() && text.size() > extension.size() && text.ends_with(extension) &&
        text[text.size() - extension.size() - 1] == '.') {
      // For "Pad.wav" and the entry wav the dot is at 7 - 3 - 1 = 3, which leaves "Pad". The
      // earliest matching entry in the list wins, and only one extension is cut.
      name[text.size() - extension.size() - 1] = '\0';
      return;
    }
    start = comma + 1;
  }
}

// Independent of the locale; of other values only the low eight bits are kept.
char toUpperAscii(int character) {
  if (character >= 'a' && character <= 'z') return char(character - 'a' + 'A');
  return static_cast<char>(static_cast<unsigned char>(character));
}

std::int32_t stringLength(const char* text) {
  return text == nullptr ? 0 : std::int32_t(std::strlen(text));
}

int stringsDiffer(const char* a, const char* b) {
  // strcmp must not receive a null, so a null is equal only to another null.
  if (a == nullptr || b == nullptr) return a == b ? 0 : 1;
  return std::strcmp(a, b) == 0 ? 0 : 1;
}

}  // namespace AM_STD
