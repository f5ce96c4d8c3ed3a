/*
 * Plays a whole drag within one call, from choosing a receiver to leaving it, using a session
 * local to that call.
 */
#include "AM_FilePaste.h"

#include "AM_DragDrop.h"
#include "AM_ViewMan.h"

namespace AM_FilePaste {

void* pasteFiles(AM_ViewMan& viewMan, const AM_Point& point) {
  const std::vector<std::filesystem::path> paths = viewMan.pasteFilesFromClipboard();
  if (paths.empty()) return nullptr;
  AM_DragDrop::Session session;
  viewMan.addDragItemsForFiles(paths, session.items);
  // Paths that yield no items end here, before any receiver is chosen.
  if (session.items.empty()) return nullptr;
  session.recountItems();
  session.sourceEffects = AM_DragDrop::kEffectCopy;
  session.flags |= AM_DragDrop::Session::kFromClipboard;
  session.point = point;
  viewMan.chooseDropReceiver(session);
  void* result = nullptr;
  if (viewMan.dragOver(session) != 0) result = viewMan.dragDrop(session);
  // Runs after a refusal too, so dragOver is paired either way.
  viewMan.dragLeave(session);
  return result;
}

}  // namespace AM_FilePaste
