/*
 * Cleans a name by a fixed chain of steps and checks whether a name is already clean.
 * safePathComponent makes the bytes valid UTF-8, blanks the forbidden characters, trims, replaces
 * a leading dot and cuts the length last. childPathInside changes nothing: it runs the same
 * cleaning as a test and refuses an element that comes out different.
 */
#include "AM_PathComponent.h"

#include <utf8proc.h>

#include "AM_FieldText.h"
#include "AM_LibraryPaths.h"

namespace {

// The longest file name Linux file systems take, in bytes.
constexpr std::size_t kMaxComponentBytes = 255;

// Takes an unsigned char because a signed one would make the bytes of multi-byte characters
// negative, so below 0x20, and blank them.
bool isReplaced(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return true;
  switch (c) {
    case '"':
    case '%':
    case '*':
    case '/':
    case ':':
    case '<':
    case '=':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Bytes that are no part of a valid UTF-8 character become "_": paths are made from UTF-8.
std::string validUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    utf8proc_int32_t codePoint;
    const utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + position),
                         utf8proc_ssize_t(text.size() - position), &codePoint);
    // Only one byte is skipped, so decoding resumes at the next: "a", 0xFF, "b" becomes "a_b".
    if (length <= 0) {
      valid += '_';
      ++position;
    } else {
      valid.append(text.substr(position, std::size_t(length)));
      position += std::size_t(length);
    }
  }
  return valid;
}

}  // namespace

std::string safePathComponent(std::string_view name, std::string_view fallback) {
  std::string cleaned = validUtf8(name);
  for (char& c : cleaned)
    if (isReplaced(static_cast<unsigned char>(c))) c = ' ';
  // Trimmed before the dot test, so " .." cannot come out as "..".
  std::string result(trimmed(cleaned));
  if (!result.empty() && result.front() == '.') result.front() = '_';
  result.resize(AM_STD::utf8CutLength(result, kMaxComponentBytes));
  // The cut can end just behind a blank, so the end is trimmed once more.
  result = std::string(trimmed(result));
  if (result.empty()) return std::string(fallback);
  return result;
}

std::optional<std::filesystem::path> childPathInside(const std::filesystem::path& directory,
                                                     std::string_view element) {
  // "a/b" cleans to "a b" and is refused.
  if (element.empty() || safePathComponent(element, "") != element) return std::nullopt;
  std::filesystem::path joined = directory / AM_Presets::widePath(element);
  const std::optional<std::vector<std::string>> below =
      AM_Presets::fileSystemPathBelow(directory, joined);
  if (!below || below->size() != 1) return std::nullopt;
  return joined;
}
