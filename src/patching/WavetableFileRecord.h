#pragma once
// WavetableFileRecord: the value of a wavetable selector's "Wavetable File" port, a 624-byte data
// block the engine reads to load an oscillator's wavetable (or to evaluate a formula).
//
//   offset size field
//        0  512 text: the file's path relative to the "Wavetables" folder, or a formula;
//               NUL-terminated
//      512    4 tag "rDFS" (0x53464472, little-endian)
//      516    8 reserved (0 when the selector writes the record)
//      524    4 source: 0 not found, 2 picked in the editor, 3 found in the preset's folder,
//               6 embedded in the preset
//      528    4 kind: 0 a file, 3 a formula, 4 nothing loaded
//      532   92 reserved, zero
//
//   WavetableFileRecord r = WavetableFileRecord::forFile("Factory/Saw.wav");
//   control->setValue(0, r.bytes().data());
//
// Records arrive from presets and host state: fromBytes reads any size, zero-fills what is
// missing and always leaves the text NUL-terminated within its 512 bytes.
//
// Thread: [any]; plain data.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct WavetableFileRecord {
  static constexpr std::size_t kSize = 624;
  static constexpr std::size_t kTextSize = 512;
  static constexpr std::uint32_t kTag = 0x53464472u;  // "rDFS" read as a little-endian word
  static constexpr std::size_t kTagOffset = 512;
  static constexpr std::size_t kSourceOffset = 524;
  static constexpr std::size_t kKindOffset = 528;

  enum Source : std::int32_t { kNotFound = 0, kPicked = 2, kPresetFolder = 3, kEmbedded = 6 };
  enum Kind : std::int32_t { kFile = 0, kFormula = 3, kNothing = 4 };

  // A file picked in the editor: the path as text (cut to 511 bytes on a character boundary),
  // the tag, source 2, kind 0.
  static WavetableFileRecord forFile(std::string_view relativePath);
  // "Unload Current": empty text, the tag, kind 4.
  static WavetableFileRecord unloaded();
  // A record from outside: the first min(size, 624) bytes, the rest zero, the text's last byte
  // forced to NUL.
  static WavetableFileRecord fromBytes(const void* data, std::size_t size);

  // The text up to its NUL.
  std::string_view text() const;
  std::uint32_t tag() const { return readWord(kTagOffset); }
  std::int32_t source() const { return std::int32_t(readWord(kSourceOffset)); }
  std::int32_t kind() const { return std::int32_t(readWord(kKindOffset)); }
  std::span<const std::uint8_t, kSize> bytes() const { return mBytes; }

  bool operator==(const WavetableFileRecord&) const = default;

 private:
  std::uint32_t readWord(std::size_t offset) const;
  void writeWord(std::size_t offset, std::uint32_t value);

  std::array<std::uint8_t, kSize> mBytes{};
};
static_assert(sizeof(WavetableFileRecord) == WavetableFileRecord::kSize);
