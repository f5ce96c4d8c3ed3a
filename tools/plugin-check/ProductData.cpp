/*
 * Gives the run a data folder under HOME and a settings file whose DataPath names it, then
 * restores the earlier settings on destruction. Folders registered through makePluginFolder before
 * construction join the list, and put writes each file into all of them.
 */
#include "ProductData.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace trx_check {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& pluginFolders() {
  static std::vector<fs::path> folders;
  return folders;
}

}  // namespace

bool ProductData::makePluginFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder / "Trommelux.data" / "Data", ec);
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return false;
  }
  pluginFolders().push_back(folder / "Trommelux.data");
  return true;
}

// Makes the name only, not the folder. The process id separates concurrent runs and the counter
// separates calls within one, as in trx-check-vst3-4711-1.
fs::path ProductData::newPluginFolderName(const char* format) {
  static std::atomic<int> made{0};
  return fs::temp_directory_path() / ("trx-check-" + std::string(format) + "-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(++made));
}

ProductData::ProductData() {
  const char* home = std::getenv("HOME");
  // Without HOME the folder list stays empty, so put writes nothing and the destructor has nothing
  // to undo.
  if (!home) return;
  std::error_code ec;
  mOwnData = fs::path(home) / "trx-check-data";
  const fs::path own = mOwnData / "Trommelux.data";
  fs::create_directories(own / "Data", ec);
  mSettings = fs::path(home) / ".config" / "QORV" / "registry.ini";
  fs::create_directories(mSettings.parent_path(), ec);
  // Must be read before the write below truncates it. An existing but empty file still sets the
  // optional, so it is put back rather than removed.
  if (std::ifstream before{mSettings})
    mSettingsBefore.emplace(std::istreambuf_iterator<char>(before),
                            std::istreambuf_iterator<char>());
  std::ofstream(mSettings) << "[Software\\QORV\\Trommelux]\nDataPath=" << own.string() << "\n";
  mFolders.push_back(own);
  for (const fs::path& data : pluginFolders())
    if (fs::is_directory(data / "Data", ec)) mFolders.push_back(data);
}

ProductData::~ProductData() {
  std::error_code ec;
  for (const fs::path& folder : mRemove) fs::remove_all(folder, ec);
  if (mSettingsBefore)
    std::ofstream(mSettings) << *mSettingsBefore;
  else if (!mSettings.empty())
    fs::remove(mSettings, ec);
  if (!mOwnData.empty()) fs::remove_all(mOwnData, ec);
}

void ProductData::put(const fs::path& file, const std::string& text, const fs::path& removeFolder) {
  std::error_code ec;
  for (const fs::path& data : mFolders) {
    const fs::path target = data / file;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream(target) << text;
    // Without removeFolder only the file's own folder goes: Data/Kits/a.txt removes Data/Kits.
    // Name a higher folder when put creates several levels.
    mRemove.push_back(data / (removeFolder.empty() ? file.parent_path() : removeFolder));
  }
}

}  // namespace trx_check
