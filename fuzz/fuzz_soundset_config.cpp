// Fuzzes the sound-set description: arbitrary bytes as "config.json", read into a reader's values
// and run through the verify check, then handed to install planning as its sub-products.
#include <cstdint>
#include <set>
#include <string>

#include "AM_InstallPlan.h"
#include "AM_SoundSetConfig.h"

namespace {

// A reader whose only entry is config.json, served from memory.
class MemoryReader final : public AM_FileArchive::Reader {
 public:
  explicit MemoryReader(std::string bytes) : mBytes(std::move(bytes)) {}
  bool open(const std::filesystem::path& path, bool, AM_FileArchive::Filter) override {
    setPath(path);
    clearEntries();
    addEntry({"config.json", mBytes.size(), mBytes.size(), 0u, 0, false});
    addEntry({"Presets/Trommelux/a.qvp", 1, 1, 0u, 1, false});
    loadConfig();
    return true;
  }
  bool close() override { return true; }
  std::optional<AM_FileView> readEntry(std::string_view name) override {
    if (name != "config.json") return std::nullopt;
    return AM_FileView::fromBuffer(std::vector<char>(mBytes.begin(), mBytes.end()));
  }
  bool readEntryChunks(std::string_view name, const AM_FileArchive::ChunkSink& sink) override {
    return name == "config.json" && sink(mBytes.data(), mBytes.size());
  }

 private:
  std::string mBytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryReader reader(std::string(reinterpret_cast<const char*>(data), size));
  reader.open("fuzz.qorv-soundset", false, AM_FileArchive::keepEverything());
  AM_FileArchive::ConfigReport report;
  reader.verifyConfig(report);
  (void)reader.displayName();
  if (const auto* subProducts = reader.userData<std::vector<std::string>>("sub_product")) {
    AM_FileArchive::FolderMap map;
    for (const auto& subProduct : *subProducts) {
      AM_FileArchive::FolderMapEntry entry = AM_FileArchive::contentFolders()[0];
      entry.target = "/nonexistent-trx-fuzz";
      entry.subProduct = subProduct;
      map.entries.push_back(entry);
    }
    std::set<std::string> modules;
    (void)AM_FileArchive::planInstall(reader, true, map, {}, modules, false);
  }
  return 0;
}
