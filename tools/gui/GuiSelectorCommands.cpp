/*
 * Finds an AM_View_PresetSelector by dynamic cast and either gives it a list or plays a mouse
 * press on it to learn what a drag would carry. The drag's items go to the GuiTrace as text lines.
 * Press and release both go through the view manager, so the gesture it saw begin also ends.
 */
#include "GuiSelectorCommands.h"

#include <exception>
#include <memory>
#include <vector>

#include "AM_Clipboard.h"
#include "AM_LibraryPaths.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_View_PresetSelector.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

bool showListInSelector(AM_ViewControl* control, ModulePresetList& list, std::string& error) {
  auto* selector = dynamic_cast<AM_View_PresetSelector*>(control);
  if (!selector) {
    error = "not a preset selector";
    return false;
  }
  selector->setList(&list);
  return true;
}

bool traceDragOut(AM_ViewMan& viewMan, const AM_Point& at, std::uint32_t modifiers,
                  const fs::path& directory, GuiTrace& trace, std::string& error) {
  AM_RootView* root = viewMan.getRootView();
  auto* selector =
      root ? dynamic_cast<AM_View_PresetSelector*>(root->getControlInPoint(at, false, nullptr))
           : nullptr;
  if (!selector) {
    error = "no preset selector under the point";
    return false;
  }
  viewMan.handleMouseDown(at, modifiers);
  // A press that arms no drag is a valid outcome: it is traced as none, and the button is still
  // released before returning true.
  if (!selector->dragArmed()) {
    trace.line("dragout none");
    viewMan.handleMouseUp(at, modifiers);
    return true;
  }
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  try {
    // A throw leaves items empty, so the loop below does nothing and control still reaches the
    // release at the end.
    items = selector->dragItems(modifiers);
  } catch (const std::exception& e) {
    trace.line(std::string("dragout refused ") + e.what());
  }
  for (const std::unique_ptr<AM_Clipboard::Item>& item : items) {
    std::string line = "dragout item kind=" + std::to_string(item->kind) +
                       " type=" + std::to_string(item->subtype);
    if (item->promised) {
      const std::string* name = item->userData<std::string>("DropName");
      line += " promised " + (name ? *name : std::string("?"));
    }
    if (const std::string* module = item->userData<std::string>("ShortModuleType"))
      line += " module=" + *module;
    trace.line(line);
    for (const fs::path& file : item->files)
      trace.line("dragout file " + AM_Presets::narrowPath(file));
    // Without a directory a promised item gets its item line but no wrote lines.
    if (item->promised && !directory.empty())
      for (const fs::path& written : AM_Clipboard::promisedPathsFor(*item, directory))
        trace.line("dragout wrote " + AM_Presets::narrowPath(written));
  }
  viewMan.handleMouseUp(at, modifiers);
  return true;
}
