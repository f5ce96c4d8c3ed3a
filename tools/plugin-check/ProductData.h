#pragma once
// Files put into Trommelux's data folders for the length of a check. Trommelux finds its data
// folder beside the file it was loaded from (where the VST2 format puts one), else through the key
// the private home's settings name (made here for the others); another plug-in ignores both. The
// settings file as it was and every file put here are restored or removed at the end.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trx_check {

class ProductData {
 public:
  ProductData();
  ~ProductData();
  ProductData(const ProductData&) = delete;
  ProductData& operator=(const ProductData&) = delete;
  // Writes the text to the path (relative to the data folder) in every data folder; the folder
  // that holds it is removed at the end (folder: relative too, the file's own folder by default).
  void put(const std::filesystem::path& file, const std::string& text,
           const std::filesystem::path& removeFolder = {});

 private:
  std::filesystem::path mOwnData, mSettings;
  std::optional<std::string> mSettingsBefore;  // the settings file as it was, if there was one
  std::vector<std::filesystem::path> mFolders, mRemove;
};

}  // namespace trx_check
