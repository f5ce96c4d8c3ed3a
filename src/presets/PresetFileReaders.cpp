/*
 * Locates the plug-in state inside preset files of several formats and answers the file's bytes
 * together with the span that holds it. The extension picks a reader; most readers hand a parser
 * to readWith, which opens the file, runs the parser and lets stateAt check the length. Parsers
 * look at raw bytes and answer an offset and a length without copying, while the NKS reader goes
 * through the RIFF library and copies the state into a buffer of its own. Refusals and caught
 * exceptions are logged and answered with nothing.
 */
#include "PresetFileReaders.h"

#include <RIFF.h>
#include <fmt/format.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_Exception.h"
#include "NKS_Data.h"
#include "NKS_File.h"

namespace fs = std::filesystem;

namespace PresetFileReaders {
namespace {

constexpr std::uint32_t kTfxVersion = 1;
// Packs four characters with the first in the highest byte, so the result compares directly with
// bigEndian32: "Comp" gives 0x436F6D70. The array of five counts the literal's terminating zero,
// so a text of any other length does not compile.
constexpr std::uint32_t code(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

std::uint32_t bigEndian32(const char* at) {
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended, and reading
  // byte by byte works at any alignment. The caller has to make sure that four bytes are readable.
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
         std::uint32_t(b[3]);
}

std::uint32_t littleEndian32(const char* at) {
  // The bytes 01 02 00 00 give 513 here and 0x01020000 in bigEndian32.
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 |
         std::uint32_t(b[0]);
}

std::uint64_t littleEndian64(const char* at) {
  // The upper half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return std::uint64_t(littleEndian32(at)) | std::uint64_t(littleEndian32(at + 4)) << 32;
}

// The line is passed as an argument, not as the format, so a percent sign in a path is printed as
// it stands.
void log(const std::string& line) { AM_STD::debugPrintf("%s", line.c_str()); }

std::string pathText(const fs::path& path) { return path.string(); }

// The span [offset, offset + length) lies inside size bytes (no overflow on the way).
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // With 100 bytes, offset 90 and length 20 fail because only 10 remain. Adding the two instead
  // could wrap for a huge length and seem to fit.
  return offset <= size && length <= size - offset;
}

// The file's bytes; nothing (logged by the view) when it cannot be read.
std::optional<AM_FileView> wholeFile(const fs::path& path) {
  AM_FileView view = AM_FileView::open(path);
  if (!view) return std::nullopt;
  return view;
}

// The state at the span of the bytes, refused when empty or larger than the engine takes.
std::optional<PresetFileState> stateAt(AM_FileView bytes, PresetStateSpan span,
                                       const fs::path& path) {
  // The caller guarantees that the span lies inside the bytes; only its length is judged here.
  // This is also where a file that consists of nothing but a header is refused.
  if (span.length == 0) {
    log(fmt::format("Error reading {}: no state in the file.", pathText(path)));
    return std::nullopt;
  }
  if (span.length > kMaxStateSize) {
    log(fmt::format("Error reading {}: state of {} bytes is too large.", pathText(path),
                    span.length));
    return std::nullopt;
  }
  // The view moves into the result, so the bytes stay available for as long as the span that
  // refers to them.
  return PresetFileState{std::move(bytes), span.offset, span.length};
}

// Reads a whole file and runs a parser over it; parsers log their own refusals.
template <class Parse>
std::optional<PresetFileState> readWith(const fs::path& path, const char* what, Parse&& parse) {
  try {
    std::optional<AM_FileView> bytes = wholeFile(path);
    if (!bytes) return std::nullopt;
    // The parser gets borrowed pointers that are good only during the call, which is why it
    // answers offsets and not addresses.
    const std::optional<PresetStateSpan> span = parse(bytes->data(), bytes->size());
    if (!span) return std::nullopt;
    return stateAt(std::move(*bytes), *span, path);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("exception while trying to load %s file: %s", what, e.what());
  }
  return std::nullopt;
}

}  // namespace

std::optional<PresetStateSpan> fxpState(const char* bytes, std::uint64_t size) {
  if (!bytes || size < kFxpHeaderSize) {
    log(fmt::format("Error reading fxp: {} bytes are shorter than its {}-byte header.", size,
                    kFxpHeaderSize));
    return std::nullopt;
  }
  // A file of exactly the header's size passes with an empty span, which stateAt then refuses.
  return PresetStateSpan{kFxpHeaderSize, size - kFxpHeaderSize};
}

std::optional<PresetStateSpan> vstPresetState(const char* bytes, std::uint64_t size) {
  log("loading .vstpreset...");
  // The header and the chunk list; a list that cannot be read leaves no entries.
  struct Entry {
    // Offset and size are copied from the file as they are; the component's pair is checked
    // against the file's length before use.
    std::uint32_t id;
    std::uint64_t offset, size;
  };
  std::vector<Entry> entries;
  bool listRead = false;
  // The size test has to come first, since the list offset is read from bytes 40 to 47.
  if (bytes && size >= kVstPresetHeaderSize && std::memcmp(bytes, "VST3", 4) == 0) {
    const std::uint64_t listOffset = littleEndian64(bytes + 40);
    // Eight bytes cover the "List" mark and the entry count behind it.
    if (fits(listOffset, 8, size) && std::memcmp(bytes + listOffset, "List", 4) == 0) {
      const std::uint32_t count = littleEndian32(bytes + listOffset + 4);
      const std::uint64_t first = listOffset + 8;
      // The count is widened before the multiplication so that the product cannot wrap at 32 bits.
      // With the list at 1000 and three entries, these start at 1008, 1028 and 1048, and the file
      // must reach 1068.
      if (count <= kMaxVstPresetEntries && fits(first, std::uint64_t(count) * 20, size)) {
        listRead = true;
        for (std::uint32_t i = 0; i < count; ++i) {
          const char* at = bytes + first + std::uint64_t(i) * 20;
          // An entry is 20 bytes: the identifier at 0, the offset at 4 and the size at 12. The
          // identifier is read big-endian to suit code(), the two numbers little-endian.
          entries.push_back({bigEndian32(at), littleEndian64(at + 4), littleEndian64(at + 12)});
        }
      }
    }
  }
  // Does not return: the empty entry list leads to the refusal for a missing component below.
  if (!listRead) log("loading failed obviously.");

  // Both pointers lead into the vector, so it must not grow from here on. The first entry of each
  // kind wins.
  const Entry* component = nullptr;
  const Entry* controller = nullptr;
  for (const Entry& entry : entries) {
    if (entry.id == code("Comp") && !component) component = &entry;
    if (entry.id == code("Cont") && !controller) controller = &entry;
  }
  // The controller state is only reported in the log; the answer holds the component state alone.
  if (controller) {
    log("loading Steinberg::Vst::kControllerState...");
    // Capped because %d takes an int while the file's size field has 64 bits.
    AM_STD::debugPrintf("size: %d", int(std::min<std::uint64_t>(controller->size, INT32_MAX)));
  }
  if (!component) {
    log("Error reading vstpreset: no component state.");
    return std::nullopt;
  }
  log("loading Steinberg::Vst::kComponentState...");
  AM_STD::debugPrintf("size: %d", int(std::min<std::uint64_t>(component->size, INT32_MAX)));
  // Must come before the chunk pointer is formed and its first bytes are compared.
  if (!fits(component->offset, component->size, size)) {
    log(
        fmt::format("Error reading vstpreset: the component state ({} bytes at {}) runs past the "
                    "file's {} bytes.",
                    component->size, component->offset, size));
    return std::nullopt;
  }
  const char* chunk = bytes + component->offset;
  // A leading "VstW" means that a wrapper header precedes the state, so a different number of
  // bytes is skipped. The length test keeps the comparison inside the component.
  const bool wrapped = component->size >= 4 && std::memcmp(chunk, "VstW", 4) == 0;
  const std::uint64_t skip = wrapped ? kVstWrapperStateOffset : kVstStateOffset;
  // Keeps the unsigned subtraction below from wrapping. A component exactly as long as its header
  // passes and is refused later as empty.
  if (component->size < skip) {
    log(
        fmt::format("Error reading vstpreset: the component state of {} bytes is shorter than "
                    "its {}-byte header.",
                    component->size, skip));
    return std::nullopt;
  }
  return PresetStateSpan{component->offset + skip, component->size - skip};
}

std::optional<PresetStateSpan> tfxState(std::string_view name, const char* bytes,
                                        std::uint64_t size, std::uint32_t pluginId) {
  if (!bytes || size < 4) {
    log(fmt::format("Error reading {}: filesize mismatch. file: {} header: {}.", name, size,
                    "none"));
    return std::nullopt;
  }
  // The first field holds the length of the whole file, header included, so a file cut short or
  // extended is refused: 1000 bytes require 00 00 03 E8.
  const std::uint32_t headerSize = bigEndian32(bytes);
  if (headerSize != size) {
    log(fmt::format("Error reading {}: filesize mismatch. file: {} header: {}.", name, size,
                    headerSize));
    return std::nullopt;
  }
  // Has to precede the reads below, which go up to byte 23.
  if (size < kTfxHeaderSize) {
    log(fmt::format("Error reading {}: {} bytes are shorter than its {}-byte header.", name, size,
                    kTfxHeaderSize));
    return std::nullopt;
  }
  const std::uint32_t version = bigEndian32(bytes + 4);
  if (version != kTfxVersion) {
    log(fmt::format("Error reading {}: version mismatch. expected: {} header: {}.", name,
                    kTfxVersion, version));
    return std::nullopt;
  }
  // The codes: expected as their big-endian value, found as the field's bytes read
  // little-endian (the numbers the log has always shown).
  const struct {
    const char* label;
    std::size_t at;
    std::uint32_t expected;
    bool code;
  } fields[] = {{"manufacturer", 8, code("KqMf"), true},
                {"product", 12, code("KqTx"), true},
                {"pluginID", 16, pluginId, false},
                {"chunk ID", 20, code("Qorv"), true}};
  // Stops at the first field that differs, so a refused file logs one mismatch even when several
  // fields are wrong.
  for (const auto& field : fields) {
    const std::uint32_t found = bigEndian32(bytes + field.at);
    if (found == field.expected) continue;
    log(fmt::format("Error reading {}: {} mismatch. expected: {} header: {}.", name, field.label,
                    field.expected, field.code ? littleEndian32(bytes + field.at) : found));
    return std::nullopt;
  }
  return PresetStateSpan{kTfxHeaderSize, size - kTfxHeaderSize};
}

std::optional<PresetFileState> readQvp(const fs::path& path) {
  // The format has no header to skip: the whole file is the state, and only stateAt can still
  // refuse it.
  return readWith(path, "qvp", [](const char*, std::uint64_t size) {
    return std::optional<PresetStateSpan>(PresetStateSpan{0, size});
  });
}

std::optional<PresetFileState> readFxp(const fs::path& path) {
  return readWith(path, "VST2/fxp", fxpState);
}

std::optional<PresetFileState> readVstPreset(const fs::path& path) {
  return readWith(path, "VST3/vstpreset", vstPresetState);
}

std::optional<PresetFileState> readTfx(const fs::path& path, std::uint32_t pluginId) {
  // Made outside the lambda so that the view given to tfxState stays valid; the parser itself sees
  // only bytes and needs the name for its log lines.
  const std::string name = pathText(path);
  return readWith(path, "ProTools/tfx", [&](const char* bytes, std::uint64_t size) {
    return tfxState(name, bytes, size, pluginId);
  });
}

std::optional<PresetFileState> readNks(const fs::path& path, std::uint32_t pluginId) {
  try {
    NKS_Data data;
    // The cast keeps all 32 bits, so an identifier of 0x80000000 or more is passed on as a
    // negative number.
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, std::int32_t(pluginId));
    // Has to stay alive while the reader below works, since that is given a reference to it.
    std::unique_ptr<RIFF::File> riff = NKS_File::open(path);
    NKS_File(*riff, data).read();
    if (!data.pluginState()) {
      log(fmt::format("Error reading {}: no state in the file.", pathText(path)));
      return std::nullopt;
    }
    // Copied because the pointer belongs to the local data object, which ends with this function.
    std::vector<char> state(data.pluginState(), data.pluginState() + data.pluginStateLength());
    // Taken before the vector is moved away; in the call below the order in which the arguments
    // are evaluated is not fixed.
    const std::uint64_t length = state.size();
    return stateAt(AM_FileView::fromBuffer(std::move(state)), PresetStateSpan{0, length}, path);
  } catch (const AM_Exception& e) {
    AM_STD::debugPrintf("exception while trying to load nksf: %s", e.what());
  } catch (const RIFF::Exception& e) {
    // The RIFF layer's own type is no standard exception.
    AM_STD::debugPrintf("exception while trying to load nksf: %s", e.Message.c_str());
  } catch (const std::exception& e) {
    const char* text = e.what();
    AM_STD::debugPrintf("exception while trying to load nksf: %s",
                        text && *text ? text : "Unknown exception");
  }
  return std::nullopt;
}

std::optional<PresetFileState> readByExtension(const fs::path& path, std::uint32_t pluginId) {
  // Compared exactly, case included, and only from the last dot on: "a.b.fxp" counts as ".fxp",
  // while ".FXP" finds no reader.
  const std::string extension = path.extension().string();
  if (extension == ".qvp") return readQvp(path);
  if (extension == ".fxp") return readFxp(path);
  if (extension == ".vstpreset") return readVstPreset(path);
  if (extension == ".nksf" || extension == ".nksfx") return readNks(path, pluginId);
  if (extension == ".tfx") return readTfx(path, pluginId);
  AM_STD::debugPrintf("no reader for %s", pathText(path).c_str());
  return std::nullopt;
}

}  // namespace PresetFileReaders
