#include "AM_FieldText.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

namespace AM_STD {

std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t lastCharacter = 0;   // the last character boundary within maxBytes
  std::size_t lastCluster = 0;     // the last cluster boundary within maxBytes
  utf8proc_int32_t previous = -1;  // -1: no valid character before
  utf8proc_int32_t state = 0;
  std::size_t position = 0;
  while (position <= maxBytes && position < text.size()) {
    const std::size_t available = std::min<std::size_t>(4, text.size() - position);
    utf8proc_int32_t current = -1;
    utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + position),
                         utf8proc_ssize_t(available), &current);
    if (length <= 0) {  // a byte that is no UTF-8 is a character of its own
      length = 1;
      current = -1;
    }
    const bool clusterStarts =
        previous < 0 || current < 0 || utf8proc_grapheme_break_stateful(previous, current, &state);
    if (clusterStarts) {
      lastCluster = position;
      if (current < 0) state = 0;
    }
    lastCharacter = position;
    if (position + std::size_t(length) > maxBytes) break;
    previous = current;
    position += std::size_t(length);
  }
  return lastCluster > 0 ? lastCluster : lastCharacter;
}

bool copyTextToField(char* field, std::size_t fieldSize, std::string_view text) {
  if (!field || fieldSize == 0) return text.empty();
  const std::size_t kept = utf8CutLength(text, fieldSize - 1);
  std::memcpy(field, text.data(), kept);
  std::memset(field + kept, 0, fieldSize - kept);
  return kept == text.size();
}

bool copyTextToField(char* field, std::size_t fieldSize, const char* text) {
  // Enough of the text to tell whether it fits and where the character at the end of the field
  // ends; a text that fits was read to its terminator.
  const std::size_t length = text ? ::strnlen(text, fieldSize + 3) : 0;
  return copyTextToField(field, fieldSize, std::string_view(text ? text : "", length));
}

}  // namespace AM_STD
