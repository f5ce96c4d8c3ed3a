/*
 * Escapes text in a single pass into a new string, so inserted entities are not escaped again,
 * whereas input that already holds entities gets its ampersands escaped once more.
 */
#include "AM_MarkupText.h"

namespace AM_STD {

std::string escapeMarkup(std::string_view text, std::string_view apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += apostrophe;
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace AM_STD
