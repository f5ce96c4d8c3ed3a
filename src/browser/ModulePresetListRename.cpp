// The list's edits of single presets and paths: renaming a preset file, moving a path to the
// recycle bin for a transfer's "Replace", forgetting what another transfer took away, and
// duplicating presets beside themselves or into "User". The file system changes first, then the
// library, then the list; a step that fails leaves the ones after it undone, and a rename the
// library cannot follow is taken back, since the next scan would drop the row and its mark.
#include <algorithm>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FileOps.h"
#include "AM_FilesystemSupport.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetVocabulary.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenamingPresetFailed = "Renaming preset failed";
constexpr const char* kRenamePresetError = "Rename Preset Error";
constexpr const char* kDuplicatePresetError = "Duplicate Preset Error";
// The meta field the listeners hear about after a rename.
constexpr int kPresetNameField = 4;

// Whether the rename target, known to exist, is another file than the source. The same file
// under another spelling (a letter-case change where the file system ignores case) is not,
// unless a second link of exactly that name stands beside it.
bool renameTargetIsAnotherFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  if (!fs::equivalent(source, target, error) || error) return true;
  for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
       it.increment(error))
    if (it->path().filename() == target.filename()) return true;
  return false;
}

// The index in the group "Favourites" of a mark's tag ID; nothing when the group lacks it.
std::optional<int> favouriteMarkIndex(const AM_Presets::Database::Impl& library,
                                      std::int32_t tagID) {
  if (!library.taxonomyLoaded()) return std::nullopt;
  const AM_Tags::TagGroup* favourites =
      library.taxonomy().findGroup(AM_PresetVocabulary::kFavourites, AM_Tags::compareExact);
  if (!favourites) return std::nullopt;
  for (std::size_t i = 0; i < favourites->tags.size(); ++i)
    if (favourites->tags[i].tagID == tagID) return int(i);
  return std::nullopt;
}

// Copies a preset to a target that must not exist; a copy that fails part-way is removed. The
// system's reason when it failed.
std::optional<std::string> copyPresetFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  if (fs::copy_file(source, target, fs::copy_options::none, error) && !error) return std::nullopt;
  AM_STD::debugPrintf("ERROR: duplicating '%s' to '%s': %s", AM_Presets::narrowPath(source).c_str(),
                      AM_Presets::narrowPath(target).c_str(), error.message().c_str());
  if (error != std::errc::file_exists) {
    std::error_code ignored;
    fs::remove(target, ignored);
  }
  return error.message();
}

}  // namespace

// ---- Renaming a preset

bool ModulePresetList::renamePreset(const PresetListItem& item, const std::string& newName) {
  const std::string cleaned = AM_STD::trimmedName(AM_STD::sanitizeFileName(newName));
  if (!AM_STD::isValidFileName(newName) || cleaned.empty() || cleaned == "." || cleaned == "..") {
    mViewMan.session().queueMessageBox(kRenamingPresetFailed,
                                       "The name '" + newName + "' can't be used.");
    return false;
  }
  const std::int64_t limit = maxNameLength();
  if (limit > 0 && std::int64_t(cleaned.size()) >= limit) {
    mViewMan.session().queueMessageBox(kRenamingPresetFailed,
                                       "The name '" + cleaned + "' is too long. A maximum of " +
                                           std::to_string(limit - 1) + " characters are allowed.");
    return false;
  }
  const PresetListItem::Data* data = item.data();
  if (!data) return false;
  // The item may be rebuilt below: keep what is needed of it.
  const fs::path oldPath = item.fullPath();
  const fs::path newPath = data->directoryPath() / AM_Presets::widePath(cleaned + data->extension);
  const std::string oldName = data->name;
  const std::string extension = data->extension;
  const fs::path folderTreePath = item.folder() ? item.folder()->treePath() : fs::path();
  const std::string shownDirectory = AM_Presets::narrowPath(data->directoryPath());
  if (!checkFileExists(oldPath, true)) return false;
  if (newPath == oldPath) return false;

  const std::string oldFileName = AM_Presets::narrowPath(oldPath.filename());
  auto refuse = [&](const std::string& why) {
    mViewMan.session().queueMessageBox(
        kRenamePresetError,
        "Can not rename preset from '" + oldFileName + "' to '" + cleaned + "'." + why);
    return false;
  };
  auto logError = [&](const std::string& text) {
    AM_STD::debugPrintf("Rename preset from '%s' to '%s' error: %s", shownDirectory.c_str(),
                        cleaned.c_str(), text.c_str());
  };
  // Only the same file under another letter case may stand at the target: a rename never
  // replaces another preset.
  const bool sameFile = AM_STD::somethingStandsAt(newPath);
  if (sameFile && renameTargetIsAnotherFile(oldPath, newPath))
    return refuse(" Preset already exists.");

  std::optional<std::int64_t> presetId;
  AM_Presets::Database::Impl* impl = library() ? &library()->impl() : nullptr;
  try {
    if (impl) presetId = impl->presetIDForFile(oldPath);
  } catch (const std::exception& e) {
    logError(e.what());
    return refuse(" OS Error: '" + std::string(e.what()) + "'.");
  }

  const bool wasSelected =
      std::find(mSelection.begin(), mSelection.end(), oldPath) != mSelection.end();
  std::erase(mSelection, oldPath);
  std::error_code moved;
  if (sameFile)
    fs::rename(oldPath, newPath, moved);
  else
    moved = AM_Platform::renameNoReplace(oldPath, newPath);
  if (moved) {
    logError(moved.message());
    if (wasSelected) mSelection.push_back(oldPath);
    return refuse(" OS Error: '" + moved.message() + "'.");
  }

  if (impl && presetId) {
    std::string libraryError;
    try {
      impl->renamePreset(*presetId, cleaned);
      if (impl->presetIDForFile(newPath) != presetId)
        libraryError = "the library kept the old name";
    } catch (const std::exception& e) {
      libraryError = e.what();
    }
    if (!libraryError.empty()) {
      // Another process holds the library: the file goes back, or the next scan would drop the
      // row with the user's mark.
      std::error_code back;
      fs::rename(newPath, oldPath, back);
      logError(back ? libraryError + "; " + back.message() : libraryError);
      if (wasSelected) mSelection.push_back(oldPath);
      return refuse(" The preset library is busy.");
    }
  }
  try {
    const bool isPresetsList = moduleName() == AM_PresetVocabulary::kPresets;
    bool follows = false;
    if (impl)
      follows = presetId && mCurrentPresetId && *mCurrentPresetId == *presetId;
    else
      follows = oldName == currentPresetName() && extension == currentExtension() &&
                AM_Presets::sameDatabasePath(folderTreePath, mCurrentPresetFolderPath);
    if (follows) {
      {
        LoadingGuard loading(*this);
        AM_ViewPresetList::setCurrentPreset(cleaned, extension, mCurrentPresetId.value_or(-1));
      }
      if (impl && isPresetsList) sendPresetNameToAudioMan(cleaned, extension);
    }
    refreshPresetList(true);
    if (impl) {
      for (AM_Presets::DatabaseUpdatesDelegate* listener : impl->listeners())
        listener->databaseMetaFieldChanged(library().get(), kPresetNameField);
    }
    notifyUpdatesBegin();
    broadcastPresetsChanged(true);
    if (wasSelected) addToSelection(itemAtPath(newPath));
  } catch (const std::exception& e) {
    logError(e.what());
    return refuse(" OS Error: '" + std::string(e.what()) + "'.");
  }
  return true;
}

// ---- The recycle bin and vanished paths

bool ModulePresetList::deletePath(const fs::path& path) {
  if (library() && libraryStatus() != AM_Presets::kStatusReady) return false;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return true;
  AM_Presets::Database::Impl* impl = library() ? &library()->impl() : nullptr;

  if (fs::is_directory(status)) {
    PresetFolder* folder = rootFolder() ? rootFolder()->findFolderByDirectory(path) : nullptr;
    if (folder) {
      // The root and the top folders are the library's own.
      if (!folder->parent() || !folder->parent()->parent()) return false;
      if (!deleteFolder(*folder, false)) return false;
      if (impl && !mCurrentFolderPath.empty() && !folderAtTreePath(mCurrentFolderPath))
        for (PresetFileFolder* top : domainFileFolders())
          if (top->name() == "Local") showFolder(top, 1);
      return true;
    }
    // A folder the tree does not hold: it still leaves the disk and the library.
    if (!AM_STD::moveToRecycleBin(path)) {
      tellRecycleBinRefused(path);
      return false;
    }
    if (impl) {
      try {
        const fs::path rows = impl->toDatabasePath(path);
        if (!rows.empty()) impl->removePresetFolder(rows);
      } catch (const std::exception& e) {
        AM_STD::debugPrintf("could not delete presets in dir '%s', error: %s\n",
                            AM_Presets::narrowPath(path).c_str(), e.what());
      }
    }
  } else {
    if (!AM_STD::moveToRecycleBin(path)) {
      tellRecycleBinRefused(path);
      return false;
    }
    forgetRecycledPreset(impl, path);
  }
  notifyUpdatesEnd();
  notifyDatabaseState();
  return true;
}

void ModulePresetList::tellRecycleBinRefused(const fs::path& path) {
  mViewMan.session().queueMessageBox(
      "Delete Error",
      "Can not move '" + AM_Presets::narrowPath(path.filename()) + "' to the recycle bin.");
}

void ModulePresetList::forgetRecycledPreset(AM_Presets::Database::Impl* impl,
                                            const fs::path& path) {
  if (!impl) return;
  try {
    if (const std::optional<std::int64_t> id = impl->presetIDForFile(path)) {
      if (mCurrentPresetId == id) mCurrentPresetId.reset();
      impl->removePreset(*id, false);
    }
  } catch (const std::exception& e) {
    // The file is in the bin; the next scan drops its row.
    AM_STD::debugPrintf("could not delete preset '%s', error: %s\n",
                        AM_Presets::narrowPath(path).c_str(), e.what());
  }
}

bool ModulePresetList::forgetVanishedPaths(const std::vector<fs::path>& paths, int source) {
  const bool ready = library() && libraryStatus() == AM_Presets::kStatusReady;
  if (source == 1) {
    if (!ready) {
      notifyDatabaseState();
      return false;
    }
    for (const fs::path& path : paths) {
      if (AM_STD::somethingStandsAt(path) || !rootFolder()) continue;
      if (PresetFolder* folder = rootFolder()->findFolderByDirectory(path))
        deleteFolder(*folder, true);
    }
    return true;
  }
  if (!library()) {
    notifyUpdatesEnd();
    return true;
  }
  if (!ready || paths.empty()) return false;
  AM_Presets::Database::Impl& impl = library()->impl();
  int removed = 0;
  for (const fs::path& path : paths) {
    if (AM_STD::somethingStandsAt(path)) continue;
    try {
      if (const std::optional<std::int64_t> id = impl.presetIDForFile(path))
        if (impl.removePreset(*id, false)) ++removed;
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("could not forget preset '%s', error: %s\n",
                          AM_Presets::narrowPath(path).c_str(), e.what());
    }
  }
  if (removed == 0) return false;
  notifyUpdatesEnd();
  return true;
}

// ---- Duplicating

bool ModulePresetList::canDuplicateInPlace(const std::vector<const PresetListItem*>& items) const {
  if (moduleName() != AM_PresetVocabulary::kPresets ||
      !mPreferences.alwaysSaveIntoUserFolder.value())
    return true;
  const PresetFileFolder* user = nullptr;
  for (PresetFileFolder* top : domainFileFolders())
    if (top->name() == "User") user = top;
  // Without a "User" folder the copies have nowhere else to go.
  if (!user) return true;
  for (const PresetListItem* item : items) {
    const PresetFolder* folder =
        item && item->folder() ? folderAtTreePath(item->folder()->treePath()) : nullptr;
    if (!liesWithin(folder, user)) return false;
  }
  return true;
}

bool ModulePresetList::duplicatePresets(const std::vector<const PresetListItem*>& items,
                                        std::vector<fs::path>* written) {
  if (items.empty()) return false;
  const std::size_t limit =
      maxNameLength() > 0 ? std::size_t(maxNameLength()) : AM_STD::kNoNameLimit;
  const PresetFileFolder* user = nullptr;
  for (PresetFileFolder* top : domainFileFolders())
    if (top->name() == "User") user = top;
  AM_Presets::Database::Impl* impl = library() ? &library()->impl() : nullptr;

  // Taken from the items first: the library's news may rebuild them while copies are entered.
  struct Source {
    fs::path path, directory;
    std::string name, extension;
    bool inPlace;
  };
  std::vector<Source> sources;
  for (const PresetListItem* item : items)
    if (const PresetListItem::Data* data = item ? item->data() : nullptr)
      sources.push_back({item->fullPath(), data->directoryPath(), data->name, data->extension,
                         canDuplicateInPlace({item})});

  std::vector<fs::path> targets;
  std::vector<std::string> failures;
  bool oneFolder = true;
  for (const Source& each : sources) {
    const fs::path& source = each.path;
    const std::string& extension = each.extension;
    fs::path target;
    try {
      target = AM_STD::makeUniqueNumberedPath(each.directory, each.name, limit, extension);
      if (user && !each.inPlace) {
        std::string stem = AM_Presets::narrowPath(target.filename());
        stem.resize(stem.size() - extension.size());
        target = AM_STD::makeUniqueNumberedPath(user->fileSystemPath(), stem, limit, extension);
      }
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("ERROR: no free name to duplicate '%s': %s",
                          AM_Presets::narrowPath(source).c_str(), e.what());
      failures.push_back("'" + AM_Presets::narrowPath(source.filename()) + "': " + e.what());
      continue;
    }
    if (!checkFileExists(source, true)) continue;
    // A copy that failed is neither entered nor loaded, and the user hears why.
    if (const std::optional<std::string> failed = copyPresetFile(source, target)) {
      failures.push_back("'" + AM_Presets::narrowPath(source.filename()) + "' to '" +
                         AM_Presets::narrowPath(target.parent_path()) + "': " + *failed);
      continue;
    }
    if (impl) {
      try {
        std::string stem = AM_Presets::narrowPath(target.filename());
        stem.resize(stem.size() - extension.size());
        const std::optional<std::int64_t> added =
            impl->addPreset(target.parent_path(), stem, extension);
        const std::optional<std::int64_t> original = impl->presetIDForFile(source);
        const std::optional<std::int32_t> mark =
            added && original ? impl->tagsInRange(*original) : std::nullopt;
        if (mark)
          if (const std::optional<int> index = favouriteMarkIndex(*impl, *mark))
            impl->replaceTagInRange(*added, *index);
      } catch (const std::exception& e) {
        // The copy is on disk; the next scan enters it.
        AM_STD::debugPrintf("ERROR: the library could not take '%s': %s",
                            AM_Presets::narrowPath(target).c_str(), e.what());
      }
    }
    if (!targets.empty() && targets.front().parent_path() != target.parent_path())
      oneFolder = false;
    targets.push_back(target);
  }
  if (written) *written = targets;
  if (!failures.empty()) {
    std::string text = "Can not duplicate preset";
    for (const std::string& failure : failures) text += "\n" + failure;
    mViewMan.session().queueMessageBox(kDuplicatePresetError, text);
  }

  notifyUpdatesEnd();
  mSelection.clear();
  broadcast(PresetListMessage::kSelection, 0, this);
  PresetFolder* targetFolder =
      oneFolder && !targets.empty() && rootFolder()
          ? rootFolder()->findFolderByDirectory(targets.front().parent_path())
          : nullptr;
  if (targetFolder && dynamic_cast<PresetFileFolder*>(currentFolder()))
    showFolder(targetFolder, 1);
  else
    refreshPresetList(true);
  if (!targets.empty()) {
    loadPresetFromPath(targets.front());
    for (std::size_t i = 1; i < targets.size(); ++i)
      if (const PresetListItem* other = itemAtPath(targets[i])) addToSelection(other);
  }
  return true;
}
