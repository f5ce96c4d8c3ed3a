// Drops onto the folders of the tree: a folder promised by a drag writes itself into a folder's
// directory only when it is dropped there, and the library and the tree take in what it wrote.
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

namespace {

// The session's folder that a drag promises to write on demand; null when it brings none.
AM_Clipboard::Item* promisedFolderItem(AM_DragDrop::Session& session) {
  for (const std::unique_ptr<AM_Clipboard::Item>& item : session.items)
    if (item && item->kind == AM_Clipboard::Item::kFiles &&
        item->subtype == AM_Clipboard::kFolder && item->promised && item->promise)
      return item.get();
  return nullptr;
}

// The directory of a folder bound to one that is there now; empty otherwise.
fs::path dropDirectory(PresetFolder& target) {
  const auto* onDisk = dynamic_cast<const PresetFileFolder*>(&target);
  std::error_code error;
  if (!onDisk || !fs::is_directory(onDisk->fileSystemPath(), error)) return {};
  return onDisk->fileSystemPath();
}

}  // namespace

AM_DragDrop::Response ModulePresetList::folderDropResponse(AM_DragDrop::Session& session,
                                                           PresetFolder& target) {
  AM_DragDrop::Response response{0, "Not Allowed", ""};
  if (dynamic_cast<PresetFavouriteFolder*>(&target) ||
      dynamic_cast<PresetFavouriteParentFolder*>(&target))
    return favouritesDropResponse(session, target);
  // Files, folders and zip files from elsewhere: the file folder's own drop.
  if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(&target);
      fileFolder && !promisedFolderItem(session))
    return fileFolderDropResponse(session, *fileFolder);
  if (!promisedFolderItem(session) || dropDirectory(target).empty()) {
    session.effect = 0;
    return response;
  }
  session.itemCount = 1;
  const std::int32_t effect = AM_DragDrop::selectDropEffect(session, AM_DragDrop::kEffectCopy);
  if (effect == AM_DragDrop::kEffectCopy) response = {effect, "Copy To %1", target.fileName()};
  return response;
}

std::vector<fs::path> ModulePresetList::dropOnFolder(AM_DragDrop::Session& session,
                                                     PresetFolder& target) {
  // The favourite folders write nothing: they mark or import.
  if (dynamic_cast<PresetFavouriteFolder*>(&target) ||
      dynamic_cast<PresetFavouriteParentFolder*>(&target)) {
    performFavouritesDrop(session, target);
    return {};
  }
  AM_Clipboard::Item* item = promisedFolderItem(session);
  if (!item || folderDropResponse(session, target).kind == 0) return {};
  const fs::path directory = dropDirectory(target);
  if (!checkFileExists(directory, true)) return {};
  // The source writes its folder here now, asking about a taken name.
  const std::vector<fs::path> written = AM_Clipboard::promisedPathsFor(*item, directory);
  if (written.empty()) return written;

  AM_Presets::Database::Impl* impl =
      libraryStatus() == AM_Presets::kStatusReady ? &library()->impl() : nullptr;
  // A scan that runs now may have passed the target already: another one follows it.
  if (library() && !impl) library()->impl().setRescanPending(true);
  try {
    if (impl) {
      for (const fs::path& path : written) {
        std::error_code error;
        if (!fs::is_directory(path, error)) continue;
        // A replaced folder's rows went with it to the recycle bin; the written presets take
        // their place.
        if (const fs::path rows = impl->toDatabasePath(path); !rows.empty())
          impl->removePresetFolder(rows);
        impl->addPresetFolder(path);
      }
      impl->rebuildFolderCache();
    }
  } catch (const std::exception& e) {
    // What was written stays on disk; the next scan takes it in.
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  // The target and the tree around it are made anew here.
  rebuildFolderTree();
  notifyDatabaseState();
  notifyUpdatesEnd();
  return written;
}
