#pragma once
// The state bytes inside the preset files a preset list loads, one reader per format. Each reader
// takes a whole file (read into memory through AM_FileView) and answers where the instrument's
// state lies in it; the list hands those bytes to the engine.
//
//   std::optional<PresetFileState> state = PresetFileReaders::readFxp(path);
//   if (state) viewInterface->setStateInfo(state->data(), state->size(), "Presets");
//
// Formats:
//  - ".qvp" the preset text itself: the whole file.
//  - ".fxp" a VST 2 program file with an opaque chunk: the bytes after its 60-byte header.
//  - ".vstpreset" a VST 3 preset file: a 48-byte header ("VST3", version, class id, offset of the
//    chunk list), the chunk list ("List", entry count, then {id, 64-bit offset, 64-bit size}
//    per entry, little-endian, at most 128 read). The first "Comp" entry is the component state:
//    one that begins with "VstW" carries the wrapper's 16-byte header and a 160-byte bank header
//    before the state, so the state begins at byte 176 of the chunk; any other at byte 4, after
//    its byte count.
//  - ".nksf", ".nksfx" the plug-in state of the NKS file's "PCHK" chunk (NKS_File.h).
//  - ".tfx" an AAX chunk file: a 56-byte big-endian header (total size, version 1, maker "KqMf",
//    product "KqTx", plug-in id, chunk id "Qorv") before the state.
//
// Outside files are hostile: every size is checked before a header is skipped, so a file too
// short for its header, a chunk list or chunk that runs past the file, or a component state too
// short for its own header is refused; nothing is read outside the file's bytes. An empty state
// is refused too (there is nothing to load). Every refusal writes one line to the debug log, in
// the words the readers have always used, and answers nothing; no reader throws.
//
// Thread: [any] (the list calls them on the editor thread). They read files: never on the audio
// thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "AM_FileView.h"

// The state inside a file's bytes: the bytes (owned) and the state's place in them.
struct PresetFileState {
  AM_FileView bytes;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  const char* data() const { return bytes.data() + offset; }
  std::int32_t size() const { return std::int32_t(length); }
};

// Where the state lies in a file's bytes (offset and length), without the bytes.
struct PresetStateSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

namespace PresetFileReaders {

// The largest state handed on (the engine's limit of a state text).
inline constexpr std::uint64_t kMaxStateSize = 64ull << 20;
inline constexpr std::uint64_t kFxpHeaderSize = 60;
inline constexpr std::uint64_t kTfxHeaderSize = 56;
inline constexpr std::uint64_t kVstPresetHeaderSize = 48;
inline constexpr std::uint32_t kMaxVstPresetEntries = 128;
inline constexpr std::uint64_t kVstWrapperStateOffset = 176;
inline constexpr std::uint64_t kVstStateOffset = 4;

// The reader by extension (compared exactly, with its dot); ".aupreset" and every other
// extension have none and answer nothing with the log line "no reader for <path>".
std::optional<PresetFileState> readByExtension(const std::filesystem::path& path,
                                               std::uint32_t pluginId);

std::optional<PresetFileState> readQvp(const std::filesystem::path& path);
std::optional<PresetFileState> readFxp(const std::filesystem::path& path);
std::optional<PresetFileState> readVstPreset(const std::filesystem::path& path);
// The plug-in id stands in for the file's "VST.magic" when it names none; it is not compared.
std::optional<PresetFileState> readNks(const std::filesystem::path& path, std::uint32_t pluginId);
std::optional<PresetFileState> readTfx(const std::filesystem::path& path, std::uint32_t pluginId);

// The parsers of the formats with headers, on bytes in memory (the readers above use them; the
// name is only for the log).
std::optional<PresetStateSpan> fxpState(const char* bytes, std::uint64_t size);
std::optional<PresetStateSpan> vstPresetState(const char* bytes, std::uint64_t size);
std::optional<PresetStateSpan> tfxState(std::string_view name, const char* bytes,
                                        std::uint64_t size, std::uint32_t pluginId);

}  // namespace PresetFileReaders
