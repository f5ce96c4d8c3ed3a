/*
 * Routes drops, menu actions and drags on a tree folder by its runtime type, found with
 * dynamic_cast, to the matching operation of the list or the folder. Hover and drop test tag,
 * untagged and meta folders in the same order, so a new kind of folder needs its branch in both.
 * The functions keep no state between calls.
 */
#include "PresetTreeDrops.h"

#include "AM_PresetFolders.h"
#include "ModulePresetList.h"
#include "PresetFolderTransfer.h"

namespace {

bool isFavouriteFolder(const PresetFolder& folder) {
  return dynamic_cast<const PresetFavouriteFolder*>(&folder) ||
         dynamic_cast<const PresetFavouriteParentFolder*>(&folder);
}

bool isMetaFolder(const PresetFolder& folder) {
  return dynamic_cast<const PresetMetaParentFolder*>(&folder) ||
         dynamic_cast<const PresetMetaDataFolder*>(&folder);
}

// A drag of files (not a folder promised by a drag).
bool bringsFiles(const AM_DragDrop::Session& session) {
  // Null items are skipped. One promised folder item is enough for false, even among ordinary
  // files.
  for (const std::unique_ptr<AM_Clipboard::Item>& item : session.items)
    if (item && item->kind == AM_Clipboard::Item::kFiles && item->promised &&
        item->subtype == AM_Clipboard::kFolder)
      return false;
  // Also reached with an empty session or one without file items, so true does not prove that
  // files are present.
  return true;
}

}  // namespace

AM_DragDrop::Response treeFolderDropResponse(ModulePresetList& list, AM_DragDrop::Session& session,
                                             PresetFolder& folder) {
  if (auto* tag = dynamic_cast<PresetTagFolder*>(&folder))
    return list.tagFolderDropResponse(session, *tag);
  if (dynamic_cast<PresetUntaggedFolder*>(&folder)) return list.untaggedFolderDropResponse(session);
  if (isMetaFolder(folder)) return list.metaFolderDropResponse(session, folder);
  // Favourite and file folders both get their answer here; the drop tells them apart later.
  return list.folderDropResponse(session, folder);
}

bool performTreeFolderDrop(ModulePresetList& list, AM_DragDrop::Session& session,
                           PresetFolder& folder) {
  // The response is worked out afresh, so a drop with kind 0 ends here even if the caller never
  // asked while hovering.
  if (treeFolderDropResponse(list, session, folder).kind == 0) return false;
  if (auto* tag = dynamic_cast<PresetTagFolder*>(&folder))
    return list.performTagFolderDrop(session, *tag);
  if (dynamic_cast<PresetUntaggedFolder*>(&folder)) return list.performUntaggedFolderDrop(session);
  if (isMetaFolder(folder)) return list.dropOnMetaFolder(session, folder);
  if (isFavouriteFolder(folder)) return list.performFavouritesDrop(session, folder);
  if (auto* onDisk = dynamic_cast<PresetFileFolder*>(&folder); onDisk && bringsFiles(session))
    return list.performFileFolderDrop(session, *onDisk);
  // Takes file folders too when the session holds a promised folder; a non-empty result counts as
  // taken.
  return !list.dropOnFolder(session, folder).empty();
}

void performTreeFolderAction(ModulePresetList& list, PresetFolder& folder, const std::string& label,
                             const std::vector<std::string>& arguments) {
  // Without arguments a meta parent falls through to its own performAction.
  if (auto* parent = dynamic_cast<PresetMetaParentFolder*>(&folder); parent && !arguments.empty()) {
    list.performMetaParentAction(*parent, label, arguments);
    return;
  }
  // Only the label is passed on; arguments are dropped for these folders.
  folder.performAction(label);
}

void addFolderTreeClipboardItems(ModulePresetList& list, PresetFolder& folder,
                                 std::vector<std::unique_ptr<AM_Clipboard::Item>>& items,
                                 std::int32_t modifierCode) {
  if (isFavouriteFolder(folder))
    list.addFavouritesClipboardItems(folder, items, modifierCode);
  else
    addFolderClipboardItems(folder, items, modifierCode);
}
