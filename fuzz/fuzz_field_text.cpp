// Fuzzes the cutting of texts to fields: the first input byte is the room of the field, the rest
// the text. The kept part must fit, be the whole text when that fits, end on a character
// boundary and, for a valid UTF-8 text, be valid UTF-8 itself; copying into a field gives the
// same bytes and a cleared rest.
#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AM_FieldText.h"

namespace {

bool isValidUtf8(const std::string& text) {
  std::size_t position = 0;
  while (position < text.size()) {
    utf8proc_int32_t codePoint;
    const utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + position),
                         utf8proc_ssize_t(text.size() - position), &codePoint);
    if (length <= 0) return false;
    position += std::size_t(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t room = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::size_t kept = AM_STD::utf8CutLength(text, room);
  if (kept > text.size()) std::abort();
  if (text.size() <= room ? kept != text.size() : kept > room) std::abort();
  if (isValidUtf8(text)) {
    if (!isValidUtf8(text.substr(0, kept))) std::abort();
    if (kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) std::abort();
  }

  std::vector<char> field(room + 1, 'Z');
  const bool whole = AM_STD::copyTextToField(field.data(), field.size(), text);
  if (whole != (kept == text.size())) std::abort();
  if (std::memcmp(field.data(), text.data(), kept) != 0) std::abort();
  for (std::size_t i = kept; i < field.size(); ++i)
    if (field[i] != 0) std::abort();
  return 0;
}
