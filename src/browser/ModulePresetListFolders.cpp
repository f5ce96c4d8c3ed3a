// The list's edits of file-system folders: renaming a folder's directory and moving one to the
// recycle bin, with the library, the tree and the list's own paths following.
#include <algorithm>
#include <string_view>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_PathComponent.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

namespace {

// The path moved along with a renamed folder: the new folder's path for the old one itself or
// anything inside it, nothing for a path elsewhere.
std::optional<fs::path> followDatabasePath(const fs::path& path, const fs::path& oldFolder,
                                           const fs::path& newFolder) {
  const auto rest = AM_Presets::databasePathBelow(oldFolder, path);
  if (!rest) return std::nullopt;
  return AM_Presets::appendToDatabasePath(newFolder, *rest);
}

// The first folder after the folder's own branch in tree order (expanded or not).
PresetFolder* nextAfterBranch(PresetFolder& folder) {
  for (PresetFolder* at = &folder; at->parent(); at = at->parent()) {
    const auto& siblings = at->parent()->children();
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [at](const auto& child) { return child.get() == at; });
    if (it != siblings.end() && it + 1 != siblings.end()) return (it + 1)->get();
  }
  return nullptr;
}

}  // namespace

bool ModulePresetList::renameFolder(PresetFolder& folder, const std::string& newName) {
  if (auto* value = dynamic_cast<PresetMetaDataFolder*>(&folder))
    return renameMetaValue(*value, newName);
  auto* onDisk = dynamic_cast<PresetFileFolder*>(&folder);
  PresetFolder* parent = folder.parent();
  if (!onDisk || !parent) return false;
  const std::string cleaned = AM_STD::trimmedName(AM_STD::sanitizeFileName(newName));
  const fs::path oldPath = onDisk->fileSystemPath();
  // The new name must stay one element beside the old one: "..", "." or nothing would move the
  // folder elsewhere.
  const std::optional<fs::path> newPath =
      AM_STD::isValidFileName(newName) && !cleaned.empty() && cleaned != "." && cleaned != ".."
          ? childPathInside(oldPath.parent_path(), cleaned)
          : std::nullopt;
  if (!newPath) {
    mViewMan.session().queueMessageBox("Renaming folder failed",
                                       "The name '" + newName + "' can't be used.");
    return false;
  }
  if (!checkFileExists(oldPath, true)) return false;
  if (*newPath == oldPath) return false;
  std::error_code error;
  // Taken unless it is the folder itself (a change of letter case on a file system that
  // ignores it): a rename must never replace another folder.
  if (fs::exists(fs::symlink_status(*newPath, error)) &&
      !fs::equivalent(oldPath, *newPath, error)) {
    mViewMan.session().queueMessageBox("Rename Preset Folder Error",
                                       "Can not rename folder from '" + folder.name() + "' to '" +
                                           newName + "'. Folder already exists.");
    return false;
  }
  const fs::path oldTreePath = folder.treePath();
  const fs::path newTreePath = AM_Presets::appendToDatabasePath(parent->treePath(), {cleaned});
  if (!AM_STD::movePath(oldPath, *newPath)) {
    AM_STD::debugPrintf("Rename preset folder from '%s' to '%s' error: %s",
                        AM_Presets::narrowPath(oldPath).c_str(), cleaned.c_str(),
                        "the folder could not be moved");
    mViewMan.session().queueMessageBox(
        "Rename Preset Folder Error",
        "Can not rename folder from '" + folder.name() + "' to '" + newName + "'.");
    return false;
  }
  try {
    if (library()) {
      AM_Presets::Database::Impl& impl = library()->impl();
      const fs::path oldRows = impl.toDatabasePath(oldPath);
      const fs::path newRows = impl.toDatabasePath(*newPath);
      // The rows carry the user's marks: when they cannot move, the folder goes back, or the
      // next scan would drop them with the old rows.
      if (!oldRows.empty() && !newRows.empty() && !impl.movePresetFolder(oldRows, newRows, true)) {
        if (!AM_STD::movePath(*newPath, oldPath))
          AM_STD::debugPrintf("Rename preset folder from '%s' to '%s' error: %s",
                              AM_Presets::narrowPath(oldPath).c_str(), cleaned.c_str(),
                              "the library could not follow");
        else
          mViewMan.session().queueMessageBox("Rename Preset Folder Error",
                                             "Can not rename folder from '" + folder.name() +
                                                 "' to '" + newName +
                                                 "'. The preset library is busy.");
        return false;
      }
    }
    for (fs::path* path : {&mCurrentFolderPath, &mSelectedFolderPath, &mCurrentPresetFolderPath})
      if (auto moved = followDatabasePath(*path, oldTreePath, newTreePath)) *path = *moved;
    for (fs::path& selected : mSelection)
      if (auto rest = AM_Presets::fileSystemPathBelow(oldPath, selected))
        selected = AM_Presets::appendToFileSystemPath(*newPath, *rest);
    updateFolderList();
    notifyDatabaseState();
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("Rename preset folder from '%s' to '%s' error: %s",
                        AM_Presets::narrowPath(oldPath).c_str(), cleaned.c_str(), e.what());
    return false;
  }
  return true;
}

bool ModulePresetList::deleteFolder(PresetFolder& folder, bool alreadyGone) {
  if (auto* value = dynamic_cast<PresetMetaDataFolder*>(&folder)) return removeMetaValue(*value);
  auto* onDisk = dynamic_cast<PresetFileFolder*>(&folder);
  PresetFolder* parent = folder.parent();
  // The top folders are the library's own and never go.
  if (!onDisk || !parent || !parent->parent()) return false;
  const fs::path path = onDisk->fileSystemPath();
  if (!alreadyGone && !checkFileExists(path, true)) return false;

  // The folder on show, or one inside it, gives way to its neighbour in the tree.
  PresetFolder* shown = currentFolder();
  PresetFolder* next = nullptr;
  if (liesWithin(shown, &folder) ||
      AM_Presets::sameDatabasePath(folder.treePath(), mCurrentFolderPath)) {
    next = folder.previousInTree(false);
    if (!next) next = nextAfterBranch(folder);
    if (!next) return false;
  }
  if (!alreadyGone && !AM_STD::moveToRecycleBin(path)) {
    tellRecycleBinRefused(path);
    return false;
  }
  if (library()) {
    const fs::path rows = library()->impl().toDatabasePath(path);
    try {
      if (!rows.empty()) library()->impl().removePresetFolder(rows);
    } catch (const std::exception& e) {
      // The folder is in the bin; the next scan drops its rows.
      AM_STD::debugPrintf("could not delete presets in dir '%s', error: %s\n",
                          AM_Presets::narrowPath(rows).c_str(), e.what());
    }
  }
  if (next) showFolder(next, 1);
  std::erase_if(mSelection, [&](const fs::path& selected) {
    return AM_Presets::fileSystemPathBelow(path, selected).has_value();
  });
  if (liesWithin(selectedFolder(), &folder)) selectFolder(parent);
  parent->removeChild(&folder);
  if (library())
    library()->impl().notifyUpdatesEnd(this);
  else
    databaseFoldersChanged(nullptr, false);
  notifyDatabaseState();
  return true;
}
