#pragma once
// trommelux-gui's commands for the preset selector: a selector of the setup
// shown on the "Presets" list ("selector NAME"), the items a drag out of the control under a
// point carries ("dragout X Y [MODS] [DIR]": a press there, then one "dragout item ..." line per
// item, a "dragout file PATH" line per file, and, with DIR, what a promised item writes into DIR
// as "dragout wrote PATH").
//
// Thread: the driver's one thread.
#include <cstdint>
#include <filesystem>
#include <string>

#include "AM_GraphicsTypes.h"

class AM_ViewControl;
class AM_ViewMan;
class GuiTrace;
class ModulePresetList;

// False with an error when the control is no preset selector.
bool showListInSelector(AM_ViewControl* control, ModulePresetList& list, std::string& error);
// A press at the point (routed as a click is), then the drag's items traced; the button is
// released afterwards. False with an error when no preset selector is under the point.
bool traceDragOut(AM_ViewMan& viewMan, const AM_Point& at, std::uint32_t modifiers,
                  const std::filesystem::path& directory, GuiTrace& trace, std::string& error);
