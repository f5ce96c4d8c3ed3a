#pragma once
// Pasting files into the editor: the clipboard's files (AM_ViewMan::pasteFilesFromClipboard)
// become a session's items as dropped files do (addDragItemsForFiles), marked as a paste
// (`Session::kFromClipboard`) with copying as the only effect, and go where a drop at the
// point would go: to the archive receiver for sound sets, else to the receiving control under
// the point, which answers whether it takes them before it gets them.
//
//   void* taken = AM_FilePaste::pasteFiles(viewMan, windowPoint);
//
// Control+V in the editor pastes at the pointer's last window point (AM_ViewMan::handleKeyEvent).
//
// Thread: [editor].
#include "AM_GraphicsTypes.h"

class AM_ViewMan;

namespace AM_FilePaste {

// The receiver's result (null: the clipboard held no files, or no receiver took them).
void* pasteFiles(AM_ViewMan& viewMan, const AM_Point& point);

}  // namespace AM_FilePaste
