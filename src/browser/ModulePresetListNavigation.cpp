// Stepping through the presets of the folder tree (the preset selector's and the editor's
// next/previous), the finds of list items by file, and the rows of the folder view.
//
// The two directions differ past the ends: forward restarts at "Local" and looks only at the
// folders bound to a directory; backward goes to the very end of the tree, virtual folders
// included. A step that passes folders shows each one (message 116 goes out for each, so the
// browser follows); only the folder it stops at is shown with the full notification, which
// refreshes every list of the library once rather than once per folder passed.
#include <mutex>
#include <string_view>
#include <utility>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetVocabulary.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

namespace {

// A saved or recent search's folder has ended: the search field lets go of it (before 116).
constexpr std::int32_t kSearchFolderLeft = 115;

constexpr std::string_view kJunkFolder = "Junk";
constexpr std::string_view kLocalFolder = "Local";

bool isFileFolder(const PresetFolder* folder) {
  return dynamic_cast<const PresetFileFolder*>(folder) != nullptr;
}

// The folder after the folder's whole branch: the next sibling of it or of its nearest ancestor
// that has one.
PresetFolder* nextOutside(PresetFolder* folder) {
  for (; folder && folder->parent(); folder = folder->parent()) {
    const auto& siblings = folder->parent()->children();
    for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
      if (siblings[i].get() == folder) return siblings[i + 1].get();
  }
  return nullptr;
}

PresetFolder* topFolderNamed(PresetFolder* root, std::string_view name) {
  if (!root) return nullptr;
  for (const auto& child : root->children())
    if (child->name() == name) return child.get();
  return nullptr;
}

// The item's name and extension are the file name's (compared as paths, element by element).
bool sameFileName(const PresetListItem::Data& data, const fs::path& path) {
  return AM_Presets::widePath(data.name) == path.stem() &&
         AM_Presets::widePath(data.extension) == path.extension();
}

PresetFolder* folderAt(const ModulePresetList& list, const fs::path& treePath) {
  PresetFolder* root = list.rootFolder();
  if (!root || treePath.empty()) return nullptr;
  if (AM_Presets::sameDatabasePath(root->treePath(), treePath)) return root;
  return root->findFolderByTreePath(treePath, false);
}

// Where both directions start: the current preset's folder shown unless its item is listed
// already, and the folder on show again when the item belongs to another. The item and its
// index; {null, -1} without one or when the current preset's folder is gone.
std::pair<const PresetListItem*, int> currentItemForStep(ModulePresetList& list) {
  PresetFolder* presetFolder = folderAt(list, list.currentPresetFolderPath());
  if (!presetFolder) return {nullptr, -1};
  if (!list.currentPresetId() || !list.findItemByPresetID(list.currentPresetId(), false))
    list.showFolder(presetFolder, 1);
  auto found = list.findCurrentPresetIndex();
  if (PresetFolder* shown = list.currentFolder();
      found.first && shown && found.first->folder() != shown) {
    list.showFolder(shown, 1);
    found = list.findCurrentPresetIndex();
  }
  return found;
}

// Shows a folder passed on the way (message 116 only) and, when it has presets, again with the
// notification of the list's library: the step stops there. True when it has presets.
bool showAndHasPresets(ModulePresetList& list, PresetFolder* folder) {
  list.showFolder(folder, 0);
  if (list.items().empty()) return false;
  list.showFolder(folder, 1);
  return !list.items().empty();
}

}  // namespace

// ---- Stepping

std::int32_t ModulePresetList::selectNextPreset() {
  if (library() && !usableLibrary()) return -1;
  std::lock_guard<std::recursive_mutex> lock(presetMutex());
  const auto [item, index] = currentItemForStep(*this);
  if (item) {
    if (std::size_t(index) + 1 < mItems.size()) {
      loadPresetItem(mItems[std::size_t(index) + 1]);
      return index + 1;
    }
    // The end of the folder: on into the folders after it.
    PresetFolder* from = folderAtTreePath(mCurrentFolderPath);
    if (dynamic_cast<const PresetSearchItemFolder*>(from)) {
      broadcast(kSearchFolderLeft, 0, mShortName.c_str());
      broadcast(PresetListMessage::kFolderShown, 0, mShortName.c_str());
    }
    for (PresetFolder* folder = from ? from->nextInTree(true) : nullptr; folder;
         folder = folder->nextInTree(true))
      if (showAndHasPresets(*this, folder)) {
        loadPresetItem(mItems.front());
        return 0;
      }
  }
  if (const PresetListItem* first = firstPresetFromLocal()) loadPresetItem(*first);
  return -1;
}

std::int32_t ModulePresetList::selectPreviousPreset() {
  if (library() && !usableLibrary()) return -1;
  std::lock_guard<std::recursive_mutex> lock(presetMutex());
  const auto [item, index] = currentItemForStep(*this);
  const PresetListItem* found = nullptr;
  if (item) {
    if (index - 1 >= 0) {
      loadPresetItem(mItems[std::size_t(index) - 1]);
      return index - 1;
    }
    // The start of the folder: back through the folders before it (never the root).
    PresetFolder* from = folderAtTreePath(mCurrentFolderPath);
    for (PresetFolder* folder = from ? from->previousInTree(true) : nullptr;
         folder && !folder->isRoot(); folder = folder->previousInTree(true))
      if (showAndHasPresets(*this, folder)) {
        const std::int32_t last = std::int32_t(mItems.size()) - 1;
        loadPresetItem(mItems.back());
        return last;
      }
    found = lastPresetOfTree(false);
  } else {
    found = lastPresetOfTree(true);
  }
  if (found) loadPresetItem(*found);
  return -1;
}

const PresetListItem* ModulePresetList::firstPresetFromLocal() {
  for (PresetFolder* folder = topFolderNamed(rootFolder(), kLocalFolder); isFileFolder(folder);
       folder = folder->nextInTree(true))
    if (showAndHasPresets(*this, folder)) return &mItems.front();
  return nullptr;
}

const PresetListItem* ModulePresetList::lastPresetOfTree(bool inFileFoldersOnly) {
  PresetFolder* folder =
      mCurrentPresetFolderPath.empty() ? nullptr : folderAtTreePath(mCurrentPresetFolderPath);
  if (!folder || folder->isRoot()) folder = topFolderNamed(rootFolder(), kLocalFolder);
  if (!folder) return nullptr;
  for (PresetFolder* next = folder->nextInTree(true);
       next && (!inFileFoldersOnly || isFileFolder(next)); next = next->nextInTree(true))
    folder = next;
  for (; folder && !folder->isRoot(); folder = folder->previousInTree(true))
    if (showAndHasPresets(*this, folder)) return &mItems.back();
  return nullptr;
}

// ---- Finds

const PresetListItem* ModulePresetList::findItemByPath(const fs::path& path) const {
  for (const PresetListItem& item : mItems)
    if (const PresetListItem::Data* data = item.data();
        data && sameFileName(*data, path) && data->directoryPath() == path.parent_path())
      return &item;
  return nullptr;
}

std::pair<const PresetListItem*, int> ModulePresetList::findItemIndexByFileName(
    const fs::path& path) const {
  for (std::size_t i = 0; i < mItems.size(); ++i)
    if (const PresetListItem::Data* data = mItems[i].data(); data && sameFileName(*data, path))
      return {&mItems[i], int(i)};
  return {nullptr, -1};
}

// ---- Folder rows

std::vector<ModulePresetList::FolderRow> ModulePresetList::collectFolderRows(bool inAllFolders) {
  std::vector<FolderRow> rows;
  PresetFolder* selected = selectedFolder();
  if (!selected) return rows;
  if (!selected->isExpanded()) selected->setExpanded(true);
  const bool showJunk = mPreferences.showJunk.value();
  const auto isJunk = [showJunk](const PresetFolder& folder) {
    return !showJunk && folder.name() == kJunkFolder;
  };
  // The rows below a folder through open folders (all: also closed ones), from the folder's
  // depth down, each at its depth minus base.
  const auto appendBelow = [&](PresetFolder* from, bool all, int base) {
    for (PresetFolder* folder = from->nextInTree(all); folder && folder->depth() > from->depth();) {
      if (isJunk(*folder)) {
        folder = folder->nextInTree(all);
      } else if (const auto* tag = dynamic_cast<const PresetTagFolder*>(folder->parent());
                 tag && !PresetTagFolder::listsChild(*folder)) {
        folder = nextOutside(folder);
      } else {
        rows.push_back({folder->depth() - base, folder});
        folder = folder->nextInTree(all);
      }
    }
  };
  appendBelow(selected, inAllFolders, selected->depth());
  if (selected->depth() == 0) return rows;
  for (const auto& child : rootFolder()->children()) {
    PresetFolder* folder = child.get();
    bool above = false;
    for (const PresetFolder* f = selected; f && !above; f = f->parent()) above = f == folder;
    if (above || isDirectoryBound(folder) || isJunk(*folder)) continue;
    rows.push_back({folder->depth(), folder});
    appendBelow(folder, false, 0);
  }
  return rows;
}
