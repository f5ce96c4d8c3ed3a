#pragma once
// The "Presets" list's folders as trommelux-gui's "folder" and "presets" commands show them: a
// folder named by its tree path is chosen as the folder-tree view's click would (a folder bound
// to a directory also becomes the current directory, which the author, bank, favourite, tag and
// search folders keep to) and shown; "presets" traces and logs the shown folder with its count
// and then its presets, one per line in the list's order:
//
//   presets \Author\Mike 2
//   preset Lead
//   preset Pad (VST3)
//
// A scan of the library that still runs is waited for first, as a person would.
//
// Thread: the driver's one thread.
#include <functional>
#include <string>

class GuiTrace;
class ModulePresetList;

// False with an error when the tree path names no folder of the list ("\" is the root).
bool showFolderOnPresetList(ModulePresetList& list, const std::string& treePath,
                            const std::function<void()>& tick, GuiTrace& trace, std::string& error);
// False with an error when no folder is on show.
bool tracePresetsOfShownFolder(ModulePresetList& list, GuiTrace& trace, std::string& error);
