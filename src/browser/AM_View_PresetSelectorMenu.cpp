// The preset selector's menu: favourite and junk marks, the junk filter, the folder's remove
// action, selecting, renaming, duplicating, revealing, converting and the recycle bin. Each
// action keeps the paths of its presets from the moment the menu opened and looks them up in
// the list when it runs: the list may have refilled its items meanwhile.
#include <fmt/format.h>

#include <cstring>

#include "AM_FilesystemSupport.h"
#include "AM_IViewParts.h"
#include "AM_Menu.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_RootView.h"
#include "AM_View_Interface.h"
#include "AM_View_PresetSelector.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PresetSaveTarget.h"

namespace fs = std::filesystem;

namespace {

// Paths without a row in the list are skipped, so the result can be shorter than paths, or empty.
// The pointers refer to the list's current items, which is why the actions call this when they run
// and keep none of its results.
std::vector<const PresetListItem*> resolveTargets(ModulePresetList& list,
                                                  const std::vector<fs::path>& paths) {
  std::vector<const PresetListItem*> items;
  for (const fs::path& path : paths)
    if (const PresetListItem* item = list.itemAtPath(path)) items.push_back(item);
  return items;
}

// Ready library whose scan flag allows marks (0 idle, 3 a scan left unfinished).
bool selectorMarksAllowed(ModulePresetList& list) {
  if (!list.library()) return false;
  AM_Presets::Database::Impl& impl = list.library()->impl();
  if (impl.publishedStatus() != AM_Presets::kStatusReady) return false;
  const int flag = impl.readScanFlag();
  return flag == 0 || flag == 3;
}

}  // namespace

// A null item means no row was pressed: the menu still opens, with its mark, rename, duplicate,
// convert and recycle entries disabled.
bool AM_View_PresetSelector::showContextMenu(const AM_Point& point, std::uint32_t /*modifiers*/,
                                             const PresetListItem* item) {
  if (!mViewMan || !mList) return false;
  viewParts()->drawing().invalidateRect(mBounds);
  AM_Menu::Menu menu;
  buildContextMenu(menu, item);
  return viewParts()->menus().showMenuModel(menu, point);
}

// The item is read only while the menu is being built. No closure captures it; they hold paths and
// plain numbers, plus raw pointers to the list and this view, both of which have to outlive the
// menu.
void AM_View_PresetSelector::buildContextMenu(AM_Menu::Menu& menu, const PresetListItem* item) {
  if (!mList) return;
  ModulePresetList* list = mList;
  AM_View_PresetSelector* self = this;
  // The targets: the whole selection when the pressed row is selected, else that row.
  std::vector<fs::path> targets;
  const fs::path pressed = item ? item->fullPath() : fs::path();
  // With A and B selected, a press on B targets A and B. A press on C targets C alone and leaves
  // the selection as it is.
  if (item && list->isSelected(item)) {
    for (const PresetListItem* selected : list->selectedItems())
      targets.push_back(selected->fullPath());
  } else if (item) {
    targets.push_back(pressed);
  }
  // -1 stands for no mark, 0 for junk and k for favourite k. The pressed row's mark sets caption
  // and effect for all targets: if it is 2, "Unmark as Favourite 2" clears the mark of every
  // target, even one marked 3.
  const int pressedMark = item && item->data() ? item->data()->mark : -1;
  const bool marksOn = item && selectorMarksAllowed(*list);
  bool itemsOn = item != nullptr;
  if (item && list->library()) {
    AM_Presets::Database::Impl& impl = list->library()->impl();
    // This is the same condition as for marks, with -1 standing in for a database that is not
    // ready. The two differ without a library: marks are then off, while the file actions stay on
    // for a pressed row.
    const int flag = impl.publishedStatus() == AM_Presets::kStatusReady ? impl.readScanFlag() : -1;
    itemsOn = flag == 0 || flag == 3;
  }

  if (list->library()) {
    const int marks = list->favouriteMarkCount();
    for (int k = 1; k <= marks; ++k) {
      const bool unmark = pressedMark == k;
      AM_Menu::Action* action =
          menu.addAction(fmt::format("{} as Favourite {}", unmark ? "Unmark" : "Mark", k),
                         [list, targets, k, unmark] {
                           list->setFavouriteMark(resolveTargets(*list, targets), unmark ? -1 : k);
                         });
      // Slot 1 holds the junk icon and slots 2 to 9 those of favourites 1 to 8. A ninth mark and
      // beyond get no icon.
      if (k <= 8) action->setIcon(mGraphicSlots[k + 1]);
      action->setEnabled(marksOn);
    }
    menu.addSeparator();
    const bool unjunk = pressedMark == 0;
    AM_Menu::Action* junk =
        menu.addAction(unjunk ? "Unmark as Junk" : "Mark as Junk", [list, pressed, unjunk] {
          // Unlike the favourite marks, this acts on the pressed row alone, even when more rows
          // are selected.
          list->setFavouriteMark(resolveTargets(*list, {pressed}), unjunk ? -1 : 0);
        });
    junk->setIcon(mGraphicSlots[1]);
    junk->setEnabled(marksOn);
    menu.addSeparator();
    AM_Menu::Action* showJunk = menu.addAction("Show Junk", [list] {
      list->setShowJunk(!list->showJunk());
      list->refreshPresetList(true);
    });
    showJunk->setCheckable(true, list->showJunk());
    menu.addSeparator();
    if (PresetFolder* folder = list->currentFolder();
        folder && !folder->removeActionLabel().empty()) {
      AM_Menu::Action* remove = menu.addAction(folder->removeActionLabel(), [list, targets] {
        // The folder on show is asked for again when the action runs. If it is no tag folder by
        // then, nothing happens.
        if (auto* tagFolder = dynamic_cast<PresetTagFolder*>(list->currentFolder()))
          list->removeFolderTagFromItems(*tagFolder, resolveTargets(*list, targets));
      });
      remove->setEnabled(marksOn);
      menu.addSeparator();
    }
  }
  const std::int32_t selected = selectedItemCount();
  AM_Menu::Action* all = menu.addAction("Select All", [list, self] {
    std::vector<fs::path> paths;
    paths.reserve(list->items().size());
    for (const PresetListItem& each : list->items()) paths.push_back(each.fullPath());
    list->setSelection(std::move(paths));
    self->invalidate();
  });
  // The counts also match in an empty list (0 and 0), so the entry is disabled there too.
  all->setEnabled(selected != itemCount());
  AM_Menu::Action* none = menu.addAction("Deselect", [list, self] {
    list->setSelection({});
    self->invalidate();
  });
  none->setEnabled(selected > 0);
  menu.addSeparator();
  menu.addAction("Rename...", [self, pressed] { self->startRename(pressed); })->setEnabled(itemsOn);
  // Resolved here just to choose the caption; the action resolves the paths again when it runs.
  const std::vector<const PresetListItem*> targetItems = resolveTargets(*list, targets);
  menu.addAction(list->canDuplicateInPlace(targetItems) ? "Duplicate" : "Copy to User Folder",
                 [list, targets] { list->duplicatePresets(resolveTargets(*list, targets)); })
      ->setEnabled(itemsOn);
  // This entry stays enabled without a pressed row, so the empty path has to be caught inside the
  // action.
  AM_Menu::Action* reveal = menu.addAction("Show in Explorer", [pressed] {
    if (!pressed.empty()) AM_STD::revealInExplorer(pressed);
  });
  // Where a search or the favourites are on show, the preset's own folder is one step away.
  PresetFolder* shown = list->currentFolder();
  reveal->addAlternative("Show in Browser", [self] { self->showCurrentPresetInBrowser(); })
      ->setEnabled((!shown || !dynamic_cast<PresetFileFolder*>(shown)) && selected == 1);
  if (list->moduleName() == "Presets" && mViewMan && viewParts()->values()) {
    AM_View_Interface* provider = viewParts()->values();
    const ParameterInfo* format = provider->findParameter("PCore", "PForm");
    // A conversion into NKS files is not offered: the editor saves no NKS presets.
    if (format && PresetSaveTarget::offeredFormat(provider->getPresetFormat())) {
      char text[32] = {};
      const float value = float(provider->getPresetFormat());
      provider->getParameterValueText(format->ParamID, &value, text);
      // The length is bounded by the buffer, so a text that fills all 32 characters without a
      // terminator is still read correctly.
      const std::string name(text, ::strnlen(text, sizeof text));
      bool convertOn = itemsOn;
      // For "native" the pressed row decides for all targets: its extension must be ".qvp".
      if (convertOn && name == "native")
        convertOn = item && item->data() && item->data()->extension == ".qvp";
      menu.addAction(fmt::format("Convert to {}", name),
                     [list, targets] { list->convertPresets(resolveTargets(*list, targets)); })
          ->setEnabled(convertOn);
    }
  }
  menu.addSeparator();
  // The paths go to the list as they are, without being resolved to items first.
  menu.addAction("Move to Recycle Bin", [list, targets] { list->recyclePresets(targets); })
      ->setEnabled(itemsOn);
}

bool AM_View_PresetSelector::showCurrentPresetInBrowser() {
  if (!mList || !mList->rootFolder()) return false;
  const auto [current, index] = mList->findCurrentPresetIndex();
  (void)index;
  if (!current || !current->data() || current->data()->sourcePath().empty()) return false;
  PresetFolder* folder =
      mList->rootFolder()->findFolderByTreePath(current->data()->sourcePath(), true);
  if (!folder) return false;
  mList->showFolder(folder, 1);
  // Computed after showFolder, because the row count of the horizontal layout depends on the items
  // now in the list. Otherwise the height is divided by 16 and truncated: 200 gives 12 rows.
  mLayout.visibleRows = mLayout.horizontal() ? mLayout.horizontalRows(itemCount(), mBounds.height)
                                             : std::int32_t(mBounds.height * 0.0625f);
  makeCurrentPresetVisible();
  invalidate();
  // The folder tree scrolls to the folder now on show.
  if (AM_RootView* root = mViewMan ? viewParts()->tree().getRootView() : nullptr)
    root->send(0, 117, 0, this);
  return true;
}
