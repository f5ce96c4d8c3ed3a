#pragma once
// A private folder for the fuzz targets that need files: in memory (/dev/shm) when there is one,
// so that SQLite's syncs cost nothing; removed when the process ends. Also the files of a tags
// database built from a tag list and an NKS map, one of them fuzzed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "AM_TagsDatabase.h"

inline const std::filesystem::path& fuzzFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                             ? "/dev/shm"
                                             : std::filesystem::temp_directory_path();
      path = base / ("trx-fuzz-" + std::to_string(::getpid()));
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

inline void writeFuzzFile(const std::filesystem::path& path, const std::uint8_t* data,
                          std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// The tag list, NKS map and tags database of the fuzz targets.
struct FuzzTagFiles {
  std::filesystem::path tagList = fuzzFolder() / "Fuzz_Presets.tags";
  std::filesystem::path map = fuzzFolder() / "Fuzz.nksmap";
  std::filesystem::path database = fuzzFolder() / "Fuzz_Presets.tagsdb";
};

// Writes the fuzzed bytes to one file and the fixed text to the other (once), then builds the
// tags database afresh; what updateTagsDatabase throws passes through.
inline void buildFuzzTagsDatabase(const FuzzTagFiles& files, bool fuzzTagList,
                                  const std::uint8_t* data, std::size_t size,
                                  std::string_view fixed) {
  static const bool fixedWritten = [&] {
    writeFuzzFile(fuzzTagList ? files.map : files.tagList,
                  reinterpret_cast<const std::uint8_t*>(fixed.data()), fixed.size());
    return true;
  }();
  (void)fixedWritten;
  std::filesystem::remove(files.database);
  writeFuzzFile(fuzzTagList ? files.tagList : files.map, data, size);
  updateTagsDatabase(files.database, files.tagList, files.map);
}
