#pragma once
// What a folder of a list's tree does with a drop, a drag out of it and its menu actions, as the
// folder tree view dispatches them: each kind of folder to the list's operation for it (file
// folders copy, move or unpack; favourite folders mark or import; tag folders tag; author and
// bank folders give the value; "[no Tags]" removes tags). Folders of no such kind answer
// "Not Allowed" and take nothing.
//
//   AM_DragDrop::Response answer = treeFolderDropResponse(list, session, folder);  // hovering
//   if (answer.kind != 0) performTreeFolderDrop(list, session, folder);           // dropped
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_DragDrop.h"

class ModulePresetList;
class PresetFolder;

AM_DragDrop::Response treeFolderDropResponse(ModulePresetList& list, AM_DragDrop::Session& session,
                                             PresetFolder& folder);
// True when the drop was taken.
bool performTreeFolderDrop(ModulePresetList& list, AM_DragDrop::Session& session,
                           PresetFolder& folder);
// A menu action (or the name asked for after a drop, in arguments) of the folder.
void performTreeFolderAction(ModulePresetList& list, PresetFolder& folder, const std::string& label,
                             const std::vector<std::string>& arguments);
// The items a drag of the folder out of the tree carries for the modifier code (0 plain, 1
// Shift, 2 Shift with Alt).
void addFolderTreeClipboardItems(ModulePresetList& list, PresetFolder& folder,
                                 std::vector<std::unique_ptr<AM_Clipboard::Item>>& items,
                                 std::int32_t modifierCode);
