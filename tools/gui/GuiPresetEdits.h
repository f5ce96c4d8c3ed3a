#pragma once
// The "Presets" list's preset edits as trommelux-gui's "rename" and "duplicate" commands do
// them: a preset of the folder on show named by its shown name or its file name (a name that
// begins with "\" is a folder's tree path for "rename"), handed to the list as the preset list
// view's inline rename and its "Duplicate" / "Copy to User Folder" entry would. The trace gets
// the outcome: "rename OLD NEW renamed" or "... refused", "duplicate NAME wrote PATH" per copy
// or "duplicate NAME failed"; the list's message boxes go to the log. A scan of the library
// that still runs (the list shows nothing meanwhile) is waited for first, as a person would,
// with the editor's timer ticking, for up to 30 seconds.
//
// Thread: the driver's one thread.
#include <functional>
#include <string>

class GuiTrace;
class ModulePresetList;

// Runs the editor's timer until the library's scan has ended (at most 30 seconds); at once
// when the list has no library.
void waitForReadyLibrary(ModulePresetList& list, const std::function<void()>& tick);

// False with an error when OLD names no preset of the folder on show (or no folder).
// tick runs one step of the editor's timer.
bool renameOnPresetList(ModulePresetList& list, const std::string& oldName,
                        const std::string& newName, const std::function<void()>& tick,
                        GuiTrace& trace, std::string& error);
bool duplicateOnPresetList(ModulePresetList& list, const std::string& name,
                           const std::function<void()>& tick, GuiTrace& trace, std::string& error);
