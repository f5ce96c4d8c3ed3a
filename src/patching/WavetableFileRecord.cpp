/*
 * Builds and reads the fixed-size wavetable record as raw bytes. Each maker starts from a zeroed
 * record and writes only the fields it needs, so whatever it leaves out reads as 0. Words pass
 * through readWord and writeWord, which fix the byte order whatever the host's own.
 */
#include "WavetableFileRecord.h"

#include <algorithm>
#include <cstring>

namespace wavetable_file_record_cpp {
namespace {

// The length of the longest prefix of at most room bytes that does not end inside a UTF-8
// sequence (a cut path must not leave half a character for the engine to open).
std::size_t cutOnCharacter(std::string_view text, std::size_t room) {
  // text[end] is the first byte dropped. With room 511 and a two-byte character at 510 and 511,
  // end moves back to 510 and the whole character goes.
  if (text.size() <= room) return text.size();
  std::size_t end = room;
  while (end > 0 && (std::uint8_t(text[end]) & 0xC0u) == 0x80u) --end;
  return end;
}

}  // namespace
}  // namespace wavetable_file_record_cpp

using namespace wavetable_file_record_cpp;

WavetableFileRecord WavetableFileRecord::forFile(std::string_view relativePath) {
  WavetableFileRecord record;
  // One byte less than the field, so the zero at index 511 stays as terminator.
  const std::size_t length = cutOnCharacter(relativePath, kTextSize - 1);
  std::memcpy(record.mBytes.data(), relativePath.data(), length);
  record.writeWord(kTagOffset, kTag);
  record.writeWord(kSourceOffset, std::uint32_t(kPicked));
  record.writeWord(kKindOffset, std::uint32_t(kFile));
  return record;
}

WavetableFileRecord WavetableFileRecord::unloaded() {
  WavetableFileRecord record;
  record.writeWord(kTagOffset, kTag);
  record.writeWord(kKindOffset, std::uint32_t(kNothing));
  return record;
}

// The tag is not checked here. Null data gives a record whose tag is 0 and whose kind reads as
// kFile, so kind alone does not prove a real record.
WavetableFileRecord WavetableFileRecord::fromBytes(const void* data, std::size_t size) {
  WavetableFileRecord record;
  if (data) std::memcpy(record.mBytes.data(), data, std::min(size, kSize));
  record.mBytes[kTextSize - 1] = 0;
  return record;
}

// The view points into this record and must not outlive it.
std::string_view WavetableFileRecord::text() const {
  const auto* begin = reinterpret_cast<const char*>(mBytes.data());
  return std::string_view(begin, ::strnlen(begin, kTextSize));
}

// Each byte is widened before its shift, as shifting a promoted int by 24 could reach the sign
// bit. offset + 3 must lie inside the record.
std::uint32_t WavetableFileRecord::readWord(std::size_t offset) const {
  return std::uint32_t(mBytes[offset]) | std::uint32_t(mBytes[offset + 1]) << 8 |
         std::uint32_t(mBytes[offset + 2]) << 16 | std::uint32_t(mBytes[offset + 3]) << 24;
}

void WavetableFileRecord::writeWord(std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) mBytes[offset + i] = std::uint8_t(value >> (8 * i));
}
