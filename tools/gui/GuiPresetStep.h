#pragma once
// The "Presets" list's preset stepping as trommelux-gui's "next" and "previous" commands do it:
// the list's next or previous preset loaded, as the preset selector's arrows and the editor's
// step commands ask for it, once a running scan of the library has ended. The trace gets
// "next INDEX NAME FOLDER" (or "previous ..."): the index the list answered (-1 after a wrap or
// when nothing was loaded), the current preset's file name and the tree path of the folder on
// show.
//
// Thread: the driver's one thread.
#include <functional>

class GuiTrace;
class ModulePresetList;

// forward: next, else previous. tick runs one step of the editor's timer.
void stepOnPresetList(ModulePresetList& list, bool forward, const std::function<void()>& tick,
                      GuiTrace& trace);
