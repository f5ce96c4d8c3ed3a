#pragma once
// Drops onto the favourite folders of the "Presets" list and the actions of its folders, as
// trommelux-gui's "markdrop" and "folderaction" commands do them. The trace gets the drag's
// feedback, the dialogs the drop or the action showed (GuiDialogs) and one closing line:
// "drop done" or "drop refused", "folderaction LABEL done" or "folderaction LABEL not offered".
//
// Thread: the driver's one thread.
#include <functional>
#include <string>

class GuiTrace;
class ModulePresetList;

// SOURCE is a tree path of the list's folders ("\" first: the folder tree view's drag of it) or
// a file (a ".qorv-fav" favourites file, else a preset of the list); TARGET a favourite folder's
// tree path. False with an error when a tree path names no folder.
// Both first wait (ticking) until the library is ready, as a user waits for its first scan.
bool dropOnFavouriteFolder(ModulePresetList& list, const std::string& source,
                           const std::string& targetTreePath, const std::function<void()>& tick,
                           GuiTrace& trace, std::string& error);

// The folder's action of that label (its menu's extra actions and its delete action).
bool performFolderAction(ModulePresetList& list, const std::string& treePath,
                         const std::string& label, const std::function<void()>& tick,
                         GuiTrace& trace, std::string& error);
