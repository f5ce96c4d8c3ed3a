#pragma once
// A folder of the "Presets" list dragged onto another of its folders, as trommelux-gui's
// "dropfolder" command does it: the source leaves as the folder-tree view's drag would make it
// (its clipboard items for a folder) and the drop goes through the list's drop onto a folder,
// which asks a promised folder to write itself there. The trace gets the drag's feedback, the
// dialogs the drop showed (GuiDialogs), "drop taken" or "drop refused" and one "wrote PATH" line
// per written path.
//
// Thread: the driver's one thread.
#include <string>

#include "AM_DragDrop.h"

class GuiTrace;
class ModulePresetList;

// The trace line of a drop target's answer: "dragfeedback KIND TEXT", "%1" in the text replaced.
std::string dragFeedbackLine(const AM_DragDrop::Response& response);

// False with an error when a tree path names no folder of the list ("\" is the root).
bool dropFolderOnFolder(ModulePresetList& list, const std::string& sourceTreePath,
                        const std::string& targetTreePath, GuiTrace& trace, std::string& error);
