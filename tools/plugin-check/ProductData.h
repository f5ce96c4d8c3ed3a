#pragma once
// Files put into Trommelux's data folders for the length of a check. Trommelux finds its data
// folder beside the file it was loaded from, else through a link to one there
// (Trommelux.data.lnk), else through the key the private home's settings name (made here). The
// formats keep an installed plug-in's own data from it: the VST2 format loads the file through a
// link in a folder of the checker's own that holds an empty data folder beside it, the VST3 format
// loads the bundle through a linked copy without its data folder or data link, so that the key
// names the data (as for the AAX library). Another plug-in ignores all of it. The settings file as
// it was and every file put here are restored or removed at the end.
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

  // A format's folder of the checker's own that the plug-in is loaded from: made with an empty
  // data folder beside the plug-in, which the data folders of later ProductData include. False
  // with the reason in error when it cannot be made.
  static bool makePluginFolder(const std::filesystem::path& folder, std::string& error);
  // A new folder name for that in the temporary folder, this process's and no other format's.
  static std::filesystem::path newPluginFolderName(const char* format);

 private:
  std::filesystem::path mOwnData, mSettings;
  std::optional<std::string> mSettingsBefore;  // the settings file as it was, if there was one
  std::vector<std::filesystem::path> mFolders, mRemove;
};

}  // namespace trx_check
