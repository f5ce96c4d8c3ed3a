#pragma once
// A private folder for the fuzz targets that need files: in memory (/dev/shm) when there is one,
// so that SQLite's syncs cost nothing; removed when the process ends.
#include <unistd.h>

#include <filesystem>
#include <string>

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
