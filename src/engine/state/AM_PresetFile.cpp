#include "AM_PresetFile.h"

#include <cstring>
#include <limits>

#include "AM_FieldText.h"
#include "AM_PackedSections.h"
#include "NKS_File.h"

namespace {

// The first occurrence of needle in text[from, length), or npos.
std::size_t find(std::string_view text, std::string_view needle, std::size_t from = 0) {
  return text.find(needle, from);
}

bool holdsProductLine(std::string_view text) {
  for (std::size_t at = find(text, "#AM="); at != std::string_view::npos;
       at = find(text, "#AM=", at + 1))
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return true;
  return false;
}

// Every writer of state texts begins with a line of text.
bool startsAsText(std::string_view text) {
  const auto c = static_cast<unsigned char>(text.front());
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

void putBigEndian(char* at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) at[b] = char(value >> (24 - 8 * b));
}

// A log text without its line end ("\n", or "/n" as some of the decoder's texts have it).
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "/n") == 0) text.resize(text.size() - 2);
  return text;
}

}  // namespace

std::string AM_PresetFile::checkStateText(const char* bytes, std::size_t length) {
  if (!bytes || length == 0) return "the preset is empty";
  // The text ends at its first NUL; raw chunk records may follow it.
  const std::string_view text(bytes, ::strnlen(bytes, length));
  if (text.empty()) return "the preset is empty";
  if (!startsAsText(text)) return "not a preset text (starts with bytes that are no text)";
  if (!holdsProductLine(text)) return "not a preset text (no #AM= line)";

  // The reader takes a section that decodes and ignores the others; a text whose sections all
  // fail would lose its data chunks. The sections are walked as the reader walks them.
  const AM_PackedSectionScan scan = scanPackedSections(text.data(), 0, text.size());
  if (scan.markers > 0 && !scan.found)
    return "the binary section is damaged or incomplete (" + trimmed(scan.firstRefusal) + ")";
  return {};
}

AM_PresetFile::Payload AM_PresetFile::extract(std::string_view extension, const char* bytes,
                                              std::size_t size) {
  Payload payload;
  const char* text = bytes;
  std::size_t length = size;
  if (extension == ".qvp") {
    // the whole file
  } else if (extension == ".fxp") {
    if (!bytes || size <= kFxpHeaderSize) {
      payload.error = "the .fxp file is too short";
      return payload;
    }
    text = bytes + kFxpHeaderSize;
    length = size - kFxpHeaderSize;
  } else {
    payload.error = "unknown preset type";
    return payload;
  }
  if (length > std::size_t(std::numeric_limits<std::int32_t>::max())) {
    payload.error = "the preset is too large";
    return payload;
  }
  return checked(text, length);
}

AM_PresetFile::Payload AM_PresetFile::readNks(const std::filesystem::path& path,
                                              std::int32_t pluginId, std::vector<char>& storage) {
  try {
    NKS_Data data;
    // A value in the file replaces it; it is not compared.
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, pluginId);
    NKS_File::readFile(path, data);
    storage.assign(data.pluginState(), data.pluginState() + data.pluginStateLength());
  } catch (const std::exception& e) {
    Payload payload;
    payload.error = e.what();
    return payload;
  }
  return checked(storage.data(), storage.size());
}

AM_PresetFile::Payload AM_PresetFile::checked(const char* text, std::size_t length) {
  Payload payload;
  payload.error = checkStateText(text, length);
  if (!payload.error.empty()) return payload;
  payload.text = text;
  payload.length = std::int32_t(length);
  return payload;
}

std::vector<char> AM_PresetFile::makeFxp(const char* state, std::size_t length,
                                         std::uint32_t pluginId, std::uint32_t parameterCount,
                                         std::string_view name) {
  if (!state || length == 0 || length > std::numeric_limits<std::uint32_t>::max() - kFxpHeaderSize)
    return {};
  std::vector<char> file(kFxpHeaderSize + length, 0);
  char* const out = file.data();
  std::memcpy(out, "CcnK", 4);
  putBigEndian(out + 4, std::uint32_t(kFxpHeaderSize - 8 + length));
  std::memcpy(out + 8, "FPCh", 4);
  putBigEndian(out + 12, 1);
  putBigEndian(out + 16, pluginId);
  putBigEndian(out + 20, 1);
  putBigEndian(out + 24, parameterCount);
  AM_STD::copyTextToField(out + 28, kFxpNameSize, name);
  putBigEndian(out + 56, std::uint32_t(length));
  std::memcpy(out + kFxpHeaderSize, state, length);
  return file;
}
