#include "AM_String.h"

#include <utf8cpp/utf8.h>
#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

#include "AM_CodePage.h"
#include "AM_DebugLog.h"

namespace {

std::size_t wideLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A heap copy of count characters and a terminator, or null when memory runs out.
char16_t* copyWide(const char16_t* text, std::size_t count) {
  auto* copy = static_cast<char16_t*>(std::malloc((count + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, count * sizeof(char16_t));
  copy[count] = 0;
  return copy;
}

// Canonical composition, as the system conversion's composite check does, so that a letter
// with a combining accent shows as the page's precomposed letter. Text that is not valid
// UTF-16 is left as it is.
std::u16string composed(std::u16string_view text) {
  try {
    const std::string utf8 = AM_STD::wideToUtf8(text);
    utf8proc_uint8_t* nfc = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), utf8proc_ssize_t(utf8.size()), &nfc,
        utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(nfc, &std::free);
    if (length < 0 || nfc == nullptr) return std::u16string(text);
    return AM_STD::utf8ToWide(
        std::string_view(reinterpret_cast<const char*>(nfc), std::size_t(length)));
  } catch (const AM_STD::TextConversionError&) {
    return std::u16string(text);
  }
}

}  // namespace

AM_String::AM_String(const char16_t* text) {
  AM_ASSERT(text != nullptr, "parameter error");
  mText = copyWide(text, wideLength(text));
}

AM_String::AM_String(const AM_String& other) {
  if (other.mText != nullptr) mText = copyWide(other.mText, wideLength(other.mText));
}

AM_String& AM_String::operator=(const AM_String& other) {
  if (this != &other) {
    char16_t* copy = other.mText ? copyWide(other.mText, wideLength(other.mText)) : nullptr;
    reset();
    mText = copy;
  }
  return *this;
}

AM_String::AM_String(AM_String&& other) noexcept : mText(other.mText) { other.mText = nullptr; }

AM_String& AM_String::operator=(AM_String&& other) noexcept {
  if (this != &other) {
    reset();
    mText = other.mText;
    other.mText = nullptr;
  }
  return *this;
}

AM_String::~AM_String() { reset(); }

void AM_String::reset() {
  std::free(mText);
  mText = nullptr;
}

const char* AM_String::debugName() const {
  static constexpr char kPrefix[] = "AM_String:";
  static constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
  static constexpr std::size_t kRoom = 32;  // converted text and its terminator
  // One buffer per thread: log lines of two threads must not overwrite each other's name.
  thread_local char buffer[kPrefixLength + kRoom + 1];
  std::memset(buffer, 0, sizeof(buffer));
  std::memcpy(buffer, kPrefix, kPrefixLength);
  if (mText != nullptr) {
    const std::string ansi =
        AM_Platform::wideToCodePage(composed(mText), AM_Platform::kAnsiCodePage);
    const std::size_t shown = ansi.size() < kRoom - 1 ? ansi.size() : kRoom - 1;
    std::memcpy(buffer + kPrefixLength, ansi.data(), shown);
  }
  return buffer;
}

void AM_String::appendWide(const char16_t* text, std::size_t count) {
  AM_ASSERT(text != nullptr, "parameter error");
  const std::size_t current = mText ? wideLength(mText) : 0;
  std::size_t added = 0;
  while (added < count && text[added] != 0) ++added;

  // The argument may lie inside our own text, which the reallocation can move.
  const bool inside = mText != nullptr && std::greater_equal<const char16_t*>()(text, mText) &&
                      std::less_equal<const char16_t*>()(text, mText + current);
  const std::size_t offset = inside ? std::size_t(text - mText) : 0;

  // Only the characters actually copied need room; count may be a generous bound.
  auto* grown =
      static_cast<char16_t*>(std::realloc(mText, (current + added + 1) * sizeof(char16_t)));
  if (grown == nullptr) {
    reset();
    return;
  }
  mText = grown;
  const char16_t* source = inside ? grown + offset : text;
  std::memmove(grown + current, source, added * sizeof(char16_t));
  grown[current + added] = 0;
}

void AM_String::setAnsiText(const char* text) {
  AM_ASSERT(text != nullptr, "parameter error");
  const std::u16string wide = AM_Platform::codePageToWide(text, AM_Platform::kAnsiCodePage);
  reset();
  mText = copyWide(wide.data(), wide.size());
}

namespace AM_STD {

std::u16string utf8ToWide(std::string_view utf8) {
  std::u16string wide;
  wide.reserve(utf8.size());
  auto out = std::back_inserter(wide);
  const char* pos = utf8.data();
  const char* const end = utf8.data() + utf8.size();
  while (pos != end) {
    const char* bad = utf8::find_invalid(pos, end);
    out = utf8::utf8to16(pos, bad, out);
    if (bad == end) break;
    // Drop the malformed sequence: its first byte and the continuation bytes right after it.
    // A following byte that can start a sequence is kept, so no valid character is lost.
    ++bad;
    while (bad != end && (static_cast<unsigned char>(*bad) & 0xC0) == 0x80) ++bad;
    pos = bad;
  }
  return wide;
}

std::u16string utf8ToWide(const char* utf8) {
  if (utf8 == nullptr) throw TextConversionError("utf8ToWide: null text");
  return utf8ToWide(std::string_view(utf8));
}

std::string wideToUtf8(std::u16string_view wide) {
  std::string utf8;
  utf8.reserve(wide.size() + wide.size() / 2);
  try {
    utf8::utf16to8(wide.begin(), wide.end(), std::back_inserter(utf8));
  } catch (const utf8::exception&) {
    throw TextConversionError("wideToUtf8: text holds an unpaired surrogate");
  }
  return utf8;
}

std::string wideToUtf8(const char16_t* wide) {
  if (wide == nullptr) throw TextConversionError("wideToUtf8: null text");
  return wideToUtf8(std::u16string_view(wide));
}

std::filesystem::path utf8ToPath(std::string_view utf8) {
  if (!utf8::is_valid(utf8.begin(), utf8.end()))
    throw TextConversionError("path name is not valid UTF-8");
  // Linux paths are byte strings and this program's are UTF-8, so the bytes go in unchanged.
  return std::filesystem::path(std::string(utf8));
}

std::filesystem::path utf8ToPath(const char* utf8) {
  if (utf8 == nullptr) throw TextConversionError("path name is null");
  return utf8ToPath(std::string_view(utf8));
}

std::string pathToUtf8(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (!utf8::is_valid(bytes.begin(), bytes.end()))
    throw TextConversionError("path is not valid UTF-8");
  return bytes;
}

std::FILE* openFileUtf8(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) {
    debugPrintf("openFileUtf8: null name or mode");
    return nullptr;
  }
  try {
    const std::filesystem::path path = utf8ToPath(name);
    if (!utf8::is_valid(mode, mode + std::strlen(mode))) throw TextConversionError("bad mode");
    return std::fopen(path.c_str(), mode);
  } catch (const TextConversionError&) {
    debugPrintf("openFileUtf8: name or mode is not valid UTF-8: %s", name);
    return nullptr;
  }
}

}  // namespace AM_STD
