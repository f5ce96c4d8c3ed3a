/*
 * Replays the drag of one preset folder onto another. Both tree paths are resolved, the source's
 * clipboard items fill a session, the target answers it, and the drop runs only if that answer is
 * not a refusal. Nothing here waits for a library scan, so a folder not listed yet is reported as
 * missing.
 */
#include "GuiFolderDrop.h"

#include "AM_Format.h"
#include "AM_LibraryPaths.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"
#include "PresetFolderTransfer.h"

// With kind 1, text "Copy to %1" and detail "Bass" this gives "dragfeedback 1 Copy to Bass". Only
// the first "%1" is replaced.
std::string dragFeedbackLine(const AM_DragDrop::Response& response) {
  std::string text = response.text;
  const std::size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, response.detail);
  return AM_STD::format("dragfeedback %d %s", response.kind, text.c_str());
}

bool dropFolderOnFolder(ModulePresetList& list, const std::string& sourceTreePath,
                        const std::string& targetTreePath, GuiTrace& trace, std::string& error) {
  PresetFolder* root = list.rootFolder();
  auto find = [root](const std::string& treePath) -> PresetFolder* {
    if (!root) return nullptr;
    const std::filesystem::path path = AM_Presets::widePath(treePath);
    if (AM_Presets::sameDatabasePath(path, root->treePath())) return root;
    return root->findFolderByTreePath(path, false);
  };
  PresetFolder* source = find(sourceTreePath);
  PresetFolder* target = find(targetTreePath);
  if (!source || !target) {
    // When both paths are unknown, the source is the one named.
    error = "no folder " + (source ? targetTreePath : sourceTreePath) + " in the \"Presets\" list";
    return false;
  }
  // What the folder-tree view's drag of the folder carries; a drag inside the editor copies.
  AM_DragDrop::Session session;
  addFolderClipboardItems(*source, session.items, AM_Clipboard::kFolder);
  session.recountItems();
  session.sourceEffects = AM_DragDrop::kEffectCopy;
  session.response = list.folderDropResponse(session, *target);
  trace.line(dragFeedbackLine(session.response));
  const std::vector<std::filesystem::path> written = session.response.kind != 0
                                                         ? list.dropOnFolder(session, *target)
                                                         : std::vector<std::filesystem::path>{};
  // The written paths decide the wording, so an accepted drag that wrote nothing is also traced as
  // refused.
  trace.line(written.empty() ? "drop refused" : "drop taken");
  for (const std::filesystem::path& path : written)
    trace.line("wrote " + AM_Presets::narrowPath(path));
  return true;
}
