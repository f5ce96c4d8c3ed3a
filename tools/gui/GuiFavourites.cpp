/*
 * Carries out two requests on the preset list's folders: a drop onto a favourite folder and a
 * labelled action of a folder. Both wait for the library, turn a tree path into a folder and then
 * act on it. An unknown folder is the one failure, told through the error text and a false result.
 * A refused drop or an action that is not offered counts as a normal outcome, so it is traced and
 * returns true.
 */
#include "GuiFavourites.h"

#include <algorithm>

#include "AM_LibraryPaths.h"
#include "AM_PresetVocabulary.h"
#include "GuiFolderDrop.h"
#include "GuiPresetEdits.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"
#include "PresetFolderTransfer.h"

namespace {

// Null when the list has no root or nothing matches. The root is compared by itself before the
// search that starts from it.
PresetFolder* folderAtTreePath(ModulePresetList& list, const std::string& treePath) {
  PresetFolder* root = list.rootFolder();
  if (!root) return nullptr;
  const std::filesystem::path path = AM_Presets::widePath(treePath);
  if (AM_Presets::sameDatabasePath(path, root->treePath())) return root;
  return root->findFolderByTreePath(path, false);
}

}  // namespace

bool dropOnFavouriteFolder(ModulePresetList& list, const std::string& source,
                           const std::string& targetTreePath, const std::function<void()>& tick,
                           GuiTrace& trace, std::string& error) {
  waitForReadyLibrary(list, tick);
  PresetFolder* target = folderAtTreePath(list, targetTreePath);
  if (!target) {
    error = "no folder " + targetTreePath + " in the \"Presets\" list";
    return false;
  }
  AM_DragDrop::Session session;
  // A leading backslash marks a tree path, so "\Author\Mike" is dragged as a folder, while
  // anything else is taken as a file path.
  if (source.starts_with("\\")) {
    PresetFolder* dragged = folderAtTreePath(list, source);
    if (!dragged) {
      error = "no folder " + source + " in the \"Presets\" list";
      return false;
    }
    addFolderClipboardItems(*dragged, session.items, AM_Clipboard::kFolder);
  } else {
    const std::filesystem::path file = AM_Presets::widePath(source);
    // Any other extension, even the same one in another letter case, leaves the item with the
    // list's own drag type.
    const bool favourites =
        file.extension() == std::string(AM_PresetVocabulary::kFavouritesExtension);
    auto item = std::make_unique<AM_Clipboard::Item>(
        AM_Clipboard::Item::kFiles,
        favourites ? std::int32_t(AM_Clipboard::kFavouritesFile) : list.dragDataType());
    item->files.push_back(file);
    session.items.push_back(std::move(item));
  }
  session.recountItems();
  session.sourceEffects = AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectOwnA;
  session.response = list.favouritesDropResponse(session, *target);
  trace.line(dragFeedbackLine(session.response));
  // Kind 0 is the target's refusal, and the drop must not be performed then.
  if (session.response.kind == 0) {
    trace.line("drop refused");
    return true;
  }
  list.performFavouritesDrop(session, *target);
  trace.line("drop done");
  return true;
}

bool performFolderAction(ModulePresetList& list, const std::string& treePath,
                         const std::string& label, const std::function<void()>& tick,
                         GuiTrace& trace, std::string& error) {
  waitForReadyLibrary(list, tick);
  PresetFolder* folder = folderAtTreePath(list, treePath);
  if (!folder) {
    error = "no folder " + treePath + " in the \"Presets\" list";
    return false;
  }
  const std::vector<std::string>& labels = folder->extraActionLabels();
  // The delete label counts as offered only while canDelete() allows it.
  const bool offered = std::find(labels.begin(), labels.end(), label) != labels.end() ||
                       (folder->canDelete() && folder->deleteActionLabel() == label);
  if (!offered) {
    trace.line("folderaction " + label + " not offered");
    return true;
  }
  // The action may make the folder anew: it is not touched afterwards.
  folder->performAction(label);
  trace.line("folderaction " + label + " done");
  return true;
}
