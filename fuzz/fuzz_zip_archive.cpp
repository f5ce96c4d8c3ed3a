// Fuzzes the zip reader with arbitrary archive files: listing, reading and extracting entries,
// the description read on open, its verify check, and mapping the entry names for an install.
// Every name that reaches the extraction must stay inside the destination.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_FileArchiveZip.h"
#include "AM_InstallPlan.h"
#include "AM_SoundSetConfig.h"

namespace fs = std::filesystem;

namespace {

const fs::path& workFolder() {
  static const fs::path folder = [] {
    // Memory-backed when the system has it: every run writes and removes files.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path path = base / ("trx-fuzz-zip-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = workFolder() / "input.zip";
  const fs::path out = workFolder() / "out";
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  fs::remove_all(out);
  fs::create_directories(out);
  AM_FileArchive::ZIP::Reader reader;
  if (reader.open(archive, false, AM_FileArchive::keepEverything())) {
    AM_FileArchive::ConfigReport report;
    reader.verifyConfig(report);
    (void)reader.displayName();
    AM_FileArchive::FolderMap map;
    for (const auto& row : AM_FileArchive::contentFolders()) {
      auto entry = row;
      entry.target = out / row.folderName;
      entry.subProduct = "Trommelux";
      map.entries.push_back(entry);
    }
    int extracted = 0;
    for (const auto& entry : reader.entries()) {
      const std::string name = entry.name.string();
      if (!AM_FileArchive::isSafeEntryName(name)) std::abort();  // listed names are safe
      (void)map.mapPath(name, {"Trommelux"}, true);
      (void)reader.readEntry(name);
      if (extracted++ < 4 && !entry.isFolder) {
        const auto target = AM_FileArchive::confinedTarget(out, name);
        if (!target || *target->lexically_relative(out).begin() == "..") std::abort();
        std::error_code ec;
        fs::create_directories(target->parent_path(), ec);
        reader.extractEntry(name, *target);
      }
    }
    reader.close();
  }
  return 0;
}
