// Fuzzes NKS preset files: the first byte chooses between the bytes as a whole file (the RIFF
// layer and its checks) and the bytes cut into the four chunk bodies of a well-formed RIFF file
// (the msgpack reader). Reading throws only standard exceptions. A file that reads must write,
// unless a body grows past its cap when written in our forms; what is written reads back, and
// writes again to the same bytes. The state of a file that reads is converted as a preset.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "AM_Exception.h"
#include "FuzzFolder.h"
#include "NKS_File.h"
#include "NKS_PresetConverter.h"

namespace {

struct NoTags final : NKS_TagNames {
  const NKS_TagGroupNames* resolveGroup(std::string&) const override { return nullptr; }
};

std::string word(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[std::size_t(i)] = char(value >> (8 * i));
  return bytes;
}

// A RIFF file of form "NIKS" whose four chunks hold the bytes, cut where the first three bytes say.
std::string wellFormed(std::string_view bytes) {
  if (bytes.size() < 3) return {};
  const std::string_view cuts = bytes.substr(0, 3);
  std::string_view rest = bytes.substr(3);
  std::string content = "NIKS";
  const char* ids[4] = {"NISI", "NICA", "PLID", "PCHK"};
  for (int i = 0; i < 4; ++i) {
    const std::size_t take =
        i < 3 ? rest.size() * std::uint8_t(cuts[std::size_t(i)]) / 255 : rest.size();
    const std::string body = word(1) + std::string(rest.substr(0, take));
    rest.remove_prefix(take);
    content += ids[i] + word(std::uint32_t(body.size())) + body;
    if (body.size() % 2) content += '\0';
  }
  return "RIFF" + word(std::uint32_t(content.size())) + content;
}

std::string readAll(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (!file) return bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

void writeNew(NKS_Data& data, const std::filesystem::path& path) {
  const auto riff = NKS_File::create();
  NKS_File::addMissingChunks(riff.get());
  NKS_File(*riff, data).write(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string file = data[0] & 1 ? wellFormed(rest) : std::string(rest);
  const std::filesystem::path input = fuzzFolder() / "input.nksf";
  writeFuzzFile(input, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

  // As the engine reads an NKS file: the product's plug-in id first, a value in the file
  // replaces it.
  NKS_Data read;
  read.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, 0x4b715478);
  try {
    NKS_File::readFile(input, read);
  } catch (const std::exception&) {
    return 0;
  }

  NKS_Data converted;
  NKS_PresetConverter::convert(&converted, {"Fuzz", "Qorv", "INST", {"Bank"}}, NKS_DefaultMapping(),
                               read.pluginState(), read.pluginStateLength(), NoTags(), 0, 1);

  const std::filesystem::path first = fuzzFolder() / "first.nksf";
  try {
    writeNew(read, first);
  } catch (const AM_Exception& e) {
    if (std::string_view(e.what()).find("larger than") != std::string_view::npos) return 0;
    std::abort();
  }
  NKS_Data again;
  NKS_File::readFile(first, again);  // throws, and so fails, when what we wrote does not read
  const std::filesystem::path second = fuzzFolder() / "second.nksf";
  writeNew(again, second);
  if (readAll(first) != readAll(second)) std::abort();
  return 0;
}
