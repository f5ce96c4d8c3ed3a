#pragma once
// Test support: a folder of a list bound to a directory (made when missing), for lists that run
// without a library. It scans no sub-folders (a test hangs them itself) and makes its children of
// its own kind; the kind says which files of the directory are its presets.
//
//   class ShelfFolder final : public trx_test::BoundFolder<ShelfFolder> { ... presets() ... };
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "AM_PresetFolders.h"

namespace trx_test {

template <class Kind>
class BoundFolder : public PresetFileFolder {
 public:
  BoundFolder(std::string name, const std::filesystem::path& directory)
      : PresetFileFolder(std::move(name), directory) {
    std::filesystem::create_directories(directory);
  }
  void scanSubfolders() override {}
  std::unique_ptr<PresetFileFolder> makeChildFolder(
      const std::string& name, const std::filesystem::path& directory) override {
    return std::make_unique<Kind>(name, directory);
  }
};

}  // namespace trx_test
