// The list controller and its library: the status and content news, the folder-tree rebuild
// from the library's folder trees, the user's rescan, the poll for other processes' changes, the
// folder counts in slices, the file-system event batches and the consolidation of meta comments.
#include <fmt/format.h>

#include <set>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_MetaCommentRewrite.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetUtilities.h"
#include "AM_PresetVocabulary.h"
#include "AM_SearchList.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

namespace {

// Both readings must come from monotonicNanoseconds. The difference is taken in integers before
// the conversion, so large clock values lose no precision: 2,500,000,000 ns apart gives 2.5.
double secondsSince(std::uint64_t start) { return double(monotonicNanoseconds() - start) * 1e-9; }

// The directories of the expanded folders bound to one.
std::set<fs::path> expandedDirectories(PresetFolder& root) {
  // Paths rather than folder pointers, because a rebuild may replace the folder objects while the
  // directories keep their identity.
  std::set<fs::path> paths;
  forEachFolder(root, [&](PresetFolder& folder) {
    // Folders not bound to a directory, and collapsed ones, are left out.
    if (auto* onDisk = dynamic_cast<PresetFileFolder*>(&folder); onDisk && folder.isExpanded())
      paths.insert(onDisk->fileSystemPath());
  });
  return paths;
}

}  // namespace

// ---- The library's news

void ModulePresetList::databaseStateChanged(AM_Presets::Database* database, int status, bool flag) {
  // The busy statuses only mark the tree as out of date; the rebuild waits for kStatusReady.
  // Several busy statuses in a row therefore lead to one rebuild.
  switch (status) {
    case AM_Presets::kStatusReplacing:
      mTreeOutOfDate = true;
      broadcast(PresetListMessage::kLibraryRebuilding, 0, moduleName().c_str());
      break;
    case AM_Presets::kStatusWalking:
    case AM_Presets::kStatusReading:
    case AM_Presets::kStatusOtherOwner:
      mTreeOutOfDate = true;
      // The argument is the distance from kStatusWalking, so walking itself is sent as 0.
      broadcast(PresetListMessage::kLibraryBusy, status - AM_Presets::kStatusWalking,
                moduleName().c_str());
      break;
    case AM_Presets::kStatusReady:
      onDatabaseReady(database, flag);
      break;
    default:
      break;
  }
}

// With an outdated tree, rebuilds it and brings back the current preset, the open folders and the
// folder on show. With a tree that is up to date, it only passes the news on, and that only when
// flag is set. Without a root folder the outdated mark stays for a later call.
void ModulePresetList::onDatabaseReady(AM_Presets::Database* database, bool flag) {
  (void)database;
  if (mTreeOutOfDate && rootFolder()) {
    const std::uint64_t start = monotonicNanoseconds();
    rebuildFolderTree();
    // A copy, so the folder on show can be found again at the end whatever the steps between do to
    // mCurrentFolderPath.
    const fs::path remembered = mCurrentFolderPath;
    // Cleared only after the rebuild returned: if it throws, the tree still counts as out of date.
    mTreeOutOfDate = false;
    applyFolderExpansionLevel();
    readCurrentPresetParams();
    // For the extension "host" there is no lookup in the library, and mCurrentPresetId and the
    // selection stay as they are.
    if (currentExtension() != "host") {
      if (AM_Presets::Database::Impl* impl = usableLibrary())
        mCurrentPresetId =
            impl->findPresetID(currentPresetName(), currentExtension(), mCurrentFolderPath);
      // The selection is replaced only when the current preset is in the list and not yet
      // selected; a selection of several items that includes it survives.
      if (const PresetListItem* item = findCurrentPresetIndex().first; item && !isSelected(item)) {
        mSelection.clear();
        addToSelection(item);
      }
    }
    // Noted by tree path and looked up again after the folders have handled the news, so a folder
    // that no longer exists is simply skipped.
    std::vector<fs::path> expanded;
    forEachFolder(*rootFolder(), [&](PresetFolder& folder) {
      if (folder.isExpanded()) expanded.push_back(folder.treePath());
    });
    forEveryFolder(&PresetFolder::onDatabaseReady);
    for (const fs::path& path : expanded)
      if (PresetFolder* folder = folderAtTreePath(path)) folder->setExpanded(true);
    if (!remembered.empty())
      if (PresetFolder* folder = folderAtTreePath(remembered)) showFolder(folder, 1);
    // Sent last, so that receivers find the tree, the open folders and the folder on show already
    // in place.
    broadcast(PresetListMessage::kLibraryReady, 0, moduleName().c_str());
    if (mPreferences.profilePresetScan.value())
      AM_STD::debugPrintf("database ready update in %.3f sec.\n", secondsSince(start));
  } else if (flag) {
    broadcast(PresetListMessage::kLibraryReady, 0, moduleName().c_str());
  }
  // Reached on both paths, also when nothing was broadcast.
  mViewMan.session().setDatabaseReady(true);
  mFolderCounts.invalidate();
}

void ModulePresetList::databasePresetsChanged(AM_Presets::Database* database) {
  (void)database;
  broadcast(PresetListMessage::kPresetsChanged, 0, moduleName().c_str());
  mFolderCounts.invalidate();
}

// For changes inside folders: the list and the folders refresh, but the tree is not rebuilt as in
// databaseFoldersChanged.
void ModulePresetList::databaseFolderContentsChanged(AM_Presets::Database* database) {
  (void)database;
  refreshPresetList(false);
  forEveryFolder(&PresetFolder::onFoldersChanged);
  broadcast(PresetListMessage::kFolderContents, 0, moduleName().c_str());
  mFolderCounts.invalidate();
}

// Also called directly with a null database when there is no library, so the pointer must stay
// unused. deleteFolder passes false because it has already taken the folder out of the tree
// itself.
void ModulePresetList::databaseFoldersChanged(AM_Presets::Database* database, bool rebuildTree) {
  (void)database;
  // Must come before the refresh, so that the list is filled from the new tree.
  if (rebuildTree) rebuildFolderTree();
  refreshPresetList(false);
  forEveryFolder(&PresetFolder::onFoldersChanged);
  broadcast(PresetListMessage::kFolderTree, 0, moduleName().c_str());
  mFolderCounts.invalidate();
}

void ModulePresetList::databaseTagsChanged(AM_Presets::Database* database) {
  (void)database;
  forEveryFolder(&PresetFolder::onTagsChanged);
  notifyUpdatesBegin();
  refreshPresetList(true);
  mFolderCounts.invalidate();
}

// Each folder gets the field code and can decide for itself whether the change concerns it; the
// tree, the update news and the list follow after that.
void ModulePresetList::databaseMetaFieldChanged(AM_Presets::Database* database, int fieldCode) {
  (void)database;
  if (PresetFolder* root = rootFolder())
    forEachFolder(*root,
                  [fieldCode](PresetFolder& folder) { folder.onMetaDataChanged(fieldCode); });
  // Asks every listener of the library to rebuild its tree; without a library, only this list does
  // so.
  notifyDatabaseState();
  notifyUpdatesEnd();
  notifyUpdatesBegin();
  refreshPresetList(true);
  mFolderCounts.invalidate();
}

void ModulePresetList::databaseSearchesChanged(AM_Presets::Database* database) {
  (void)database;
  // The search on show: its folder is made anew below.
  struct ShownSearch {
    std::string name;
    std::int64_t id;
    // Only compared, not dereferenced. The lookups below match only if this same parent object is
    // still in the tree after onSearchesChanged; otherwise the choice falls to "Local".
    const PresetFolder* parent;
    std::optional<std::int64_t> equalSearch;  // another search of the list with its query
  };
  // Filled with copies before the folders hear the news, since the current folder's object may not
  // outlive onSearchesChanged.
  std::optional<ShownSearch> shown;
  if (const auto* item = dynamic_cast<const PresetSearchItemFolder*>(currentFolder())) {
    shown = ShownSearch{item->name(), item->search().ID, item->parent(), std::nullopt};
    const auto* list = dynamic_cast<const PresetSearchFolder*>(item->parent());
    // An empty query is not matched, or any two empty searches would count as equal. With search 7
    // on show and search 9 holding the same query, equalSearch becomes 9.
    if (list && list->searchList() && !item->search().query.empty())
      for (const auto& other : list->searchList()->items())
        if (other && other->ID != item->search().ID && other->query == item->search().query) {
          shown->equalSearch = other->ID;
          break;
        }
  }
  // Done before the folders change and again at the end, when the folder on show is settled, so
  // counts begun in between are not kept.
  mFolderCounts.invalidate();
  forEveryFolder(&PresetFolder::onSearchesChanged);
  broadcast(PresetListMessage::kSearches, 0, mShortPresetTypeName.c_str());
  if (shown && rootFolder()) {
    // A null name means the id alone decides. The search itself must match in both id and name,
    // its equal only in id.
    auto searchFolder = [&](std::int64_t id, const std::string* name) {
      return findFolderIf(*rootFolder(), [&](const PresetFolder& folder) {
        const auto* item = dynamic_cast<const PresetSearchItemFolder*>(&folder);
        return item && item->search().ID == id && folder.parent() == shown->parent &&
               (!name || folder.name() == *name);
      });
    };
    // The same search again; else one that searches the same; else "Local".
    PresetFolder* next = searchFolder(shown->id, &shown->name);
    if (!next && shown->equalSearch) next = searchFolder(*shown->equalSearch, nullptr);
    if (!next) next = rootFolder()->findFolderByName("Local", true);
    if (next)
      showFolder(next, 1);
    else
      reloadItems();  // the items' folder is gone
  }
  mFolderCounts.invalidate();
}

void ModulePresetList::databaseSearchUpdated(AM_Presets::Database* database) {
  (void)database;
  forEveryFolder(&PresetFolder::onSavedSearchUpdated);
  mFolderCounts.invalidate();
}

// A second call finds no library and does nothing.
void ModulePresetList::databaseClosing(AM_Presets::Database* database) {
  (void)database;
  if (!library()) return;
  // The listener must leave before the library is let go: after setLibrary(nullptr) there is
  // nothing left to unregister from.
  library()->removeListener(this);
  setLibrary(nullptr);
}

void ModulePresetList::databaseContentInstalled(AM_Presets::Database* database) {
  (void)database;
  mViewMan.session().sendToEditor(0, 198, 0, nullptr);
}

// ---- The folder tree

void ModulePresetList::rebuildFolderTree() {
  PresetFolder* root = rootFolder();
  // Without a root there is nothing to restore either, so this return comes before the guard is
  // set up.
  if (!root) return;
  // Collected before anything changes. It must also be declared before the guard, which holds a
  // reference to it and is destroyed first.
  const std::set<fs::path> expanded = expandedDirectories(*root);
  // However the rebuild ends, the folders that were open stay open and no item keeps a link to
  // a folder that is gone.
  struct Restore {
    ModulePresetList& list;
    const std::set<fs::path>& expanded;
    // Runs on each return below and when an exception passes through. It only opens folders and
    // closes none, and it asks for the root again instead of keeping the pointer.
    ~Restore() {
      if (PresetFolder* top = list.rootFolder())
        forEachFolder(*top, [&](PresetFolder& folder) {
          if (auto* onDisk = dynamic_cast<PresetFileFolder*>(&folder);
              onDisk && !folder.isExpanded() && expanded.count(onDisk->fileSystemPath()))
            folder.setExpanded(true);
        });
      // After the folders are settled, so that the items link to the ones now in the tree.
      list.reloadItems();
      list.mFolderCounts.invalidate();
    }
  } restore{*this, expanded};

  // Filled but not looked at: a directory that cannot be created does not stop the rebuild.
  std::error_code error;
  if (library()) {
    const std::vector<PresetFileFolder*> domains = domainFileFolders();
    for (PresetFileFolder* domain : domains)
      fs::create_directories(domain->fileSystemPath(), error);
    AM_Presets::Database::Impl& impl = library()->impl();
    // The stored tree is preferred, the scan's tree is the fallback. Shared ownership keeps the
    // nodes alive while the folders are built from them, even if the library swaps its own tree
    // meanwhile.
    std::shared_ptr<const PresetDirCacheNode> tree;
    if (impl.storedFolderTreeValid())
      tree = impl.storedFolderTree();
    else if (impl.scanFolderTreeValid())
      tree = impl.scanFolderTree();
    // With no tree, or an empty one, the present folders stay instead of being wiped.
    if (!tree || tree->children.empty()) return;
    // The top nodes of the cache are matched to the domains by name; a domain without a node keeps
    // its subfolders.
    for (PresetFileFolder* domain : domains)
      if (auto* libraryFolder = dynamic_cast<PresetDBFolder*>(domain))
        if (const PresetDirCacheNode* node = tree->findChild(domain->name()))
          libraryFolder->buildFromDirectoryCache(node);
    return;
  }
  // Read again in place: the folders the views point at, open or selected, stay the same.
  for (const auto& child : root->children()) {
    auto* onDisk = dynamic_cast<PresetFSFolder*>(child.get());
    if (!onDisk) continue;
    // Only "Local" is created when missing; the other folders are just read again.
    if (onDisk->name() == "Local") fs::create_directories(onDisk->fileSystemPath(), error);
    onDisk->rescanSubfolders();
  }
}

void ModulePresetList::updateFolderList() {
  const std::uint64_t start = monotonicNanoseconds();
  // Cleared before the work, so a mark set during the rebuild is not lost.
  mFolderListStale = false;
  rebuildFolderTree();
  AM_STD::debugPrintf("update folder list in %.3f sec.\n", secondsSince(start));
}

// The tree is brought up to date from what is already known before the library is asked to scan.
// Without a library the update is the whole rescan, and "Local" is shown.
void ModulePresetList::rescanLibrary() {
  updateFolderList();
  if (library()) {
    try {
      // A scan that cannot start is logged, and the counts are still invalidated.
      library()->impl().startRescan(mPreferences.profilePresetScan.value(),
                                    mPreferences.slowPresetScan.value(), 0);
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
  } else if (PresetFolder* root = rootFolder()) {
    if (PresetFolder* local = root->findFolderByName("Local", true)) showFolder(local, 1);
  }
  mFolderCounts.invalidate();
}

// The way to tell the lists that the tree changed. With a library, the news goes through its
// listeners, so other lists on the same library rebuild too.
void ModulePresetList::notifyDatabaseState() {
  if (!library()) {
    databaseFoldersChanged(nullptr, true);
    return;
  }
  for (AM_Presets::DatabaseUpdatesDelegate* listener : library()->impl().listeners())
    listener->databaseFoldersChanged(library().get(), true);
}

// Without a change from outside this ends at the second check, so a poll costs no rebuild. After a
// change, this list's tree comes first, then the listeners, then the update news.
void ModulePresetList::pollDatabaseChanges() {
  if (!library()) return;
  if (!library()->impl().pollDatabaseChanges(mPreferences.profilePresetScan.value(),
                                             mPreferences.slowPresetScan.value()))
    return;
  updateFolderList();
  notifyDatabaseState();
  library()->impl().notifyUpdatesEnd(nullptr);
  library()->impl().notifyUpdatesBegin(nullptr);
}

// Does one slice of the counting per call. Returns false without work when inactive, when the
// counts are done or while the library is not ready.
bool ModulePresetList::updateFolderCounts(bool active) {
  if (!active || mFolderCounts.state() == FolderCountSlices::kDone) return false;
  if (libraryStatus() != AM_Presets::kStatusReady) return false;
  return mFolderCounts.step(
      active, true,
      [this] {
        // The rows of the selected folder's subtree that the tree view can show.
        std::vector<PresetFolder*> rows;
        // Without a selected folder the whole tree is counted.
        PresetFolder* top = selectedFolder();
        if (!top) top = rootFolder();
        // A collapsed or childless top gives no rows, and the top itself is not among them. The
        // walk ends at the first folder whose parent lies outside top: with A on top and D its
        // next sibling, D's parent is not within A, so D is not added.
        for (PresetFolder* folder =
                 top && top->isExpanded() && !top->children().empty() ? top->firstChild() : nullptr;
             folder && liesWithin(folder->parent(), top); folder = folder->nextInTree(false))
          rows.push_back(folder);
        return rows;
      },
      folderQuery());
}

// Rewrites the meta comment in the ".qvp" files below the given folders from the library's data.
// It works in two passes: first the ids are collected, then the files are written, so no folder's
// items are being iterated during the writes.
void ModulePresetList::consolidatePresets(const std::vector<PresetFolder*>& folders) {
  if (folders.empty() || moduleName() != AM_PresetVocabulary::kPresets ||
      libraryStatus() != AM_Presets::kStatusReady)
    return;
  AM_Presets::Database::Impl& impl = library()->impl();
  const std::uint64_t start = monotonicNanoseconds();
  AM_STD::debugPrintf("Starting to consolidate presets...");
  // A set, since the same preset can turn up in several folders, or in a folder passed along with
  // its parent; each file is rewritten once.
  std::set<std::int64_t> ids;
  const PresetFolderQuery query = folderQuery();
  for (PresetFolder* top : folders) {
    if (!top) continue;
    // A stack of its own instead of recursion, so deep trees need no call depth.
    std::vector<PresetFolder*> pending{top};
    while (!pending.empty()) {
      PresetFolder* folder = pending.back();
      pending.pop_back();
      for (const PresetListItem& item : folder->presets(query))
        if (item.data() && item.data()->extension == ".qvp") ids.insert(item.data()->id);
      // Pushed in reverse so the first child is popped first: children A, B go in as B, A, and A
      // is handled next.
      for (auto child = folder->children().rbegin(); child != folder->children().rend(); ++child)
        pending.push_back(child->get());
    }
  }
  AM_STD::debugPrintf("%s", fmt::format("Found {} presets to consolidate in {:.6f} seconds.",
                                        ids.size(), secondsSince(start))
                                .c_str());
  for (std::int64_t id : ids) {
    const std::unique_ptr<PresetListItem::Data> entry = impl.presetEntry(id);
    const std::unique_ptr<PresetMetaData> meta = impl.presetMetaData(id);
    // A preset whose entry or meta data cannot be had is skipped, and the others still go on.
    if (!entry || !meta || !impl.taxonomyLoaded()) continue;
    fs::path file = entry->directoryPath() / AM_Presets::widePath(entry->name);
    // Appended as text, since replacing the extension would cut names that contain a dot: "Pad
    // 1.2" must become "Pad 1.2.qvp", not "Pad 1.qvp".
    file += AM_Presets::widePath(entry->extension);
    rewritePresetMetaComment(file, *meta, impl.taxonomy());
  }
  AM_STD::debugPrintf(
      "%s", fmt::format("Finished consolidating in {:.6f} seconds.", secondsSince(start)).c_str());
}

// ---- File-system event batches

void ModulePresetList::created(const fs::path& path, int kind) {
  (void)path;
  // Only marks are set here; the work waits for endEvents, so a batch of a thousand files costs
  // one update. A folder concerns the tree, a file its folder's contents and the presets.
  if (kind == AM_FilesystemObserver::kFolder) {
    mTreeDirty = true;
  } else if (kind == AM_FilesystemObserver::kFile) {
    mFoldersDirty = true;
    mPresetsDirty = true;
  }
}

void ModulePresetList::removed(const fs::path& path, int kind) { created(path, kind); }

// A changed file is still in the same folder, so unlike in created the folder contents are not
// marked.
void ModulePresetList::modified(const fs::path& path, int kind) {
  (void)path;
  if (kind == AM_FilesystemObserver::kFolder)
    mTreeDirty = true;
  else if (kind == AM_FilesystemObserver::kFile)
    mPresetsDirty = true;
}

// Marked like a creation: the kind alone decides, so the old path is not needed.
void ModulePresetList::nameChanged(const fs::path& oldPath, const fs::path& newPath, int kind) {
  (void)oldPath;
  created(newPath, kind);
}

void ModulePresetList::moved(const fs::path& oldPath, const fs::path& newPath, int kind) {
  (void)oldPath;
  created(newPath, kind);
}

// Each batch starts with clean marks; without this, those of the previous batch would be acted on
// again.
void ModulePresetList::beginEvents() { mFoldersDirty = mPresetsDirty = mTreeDirty = false; }

void ModulePresetList::endEvents(bool inconclusive) {
  // The events do not tell the whole story here, so everything is taken as changed.
  if (inconclusive) mFoldersDirty = mPresetsDirty = mTreeDirty = true;
  if (mTreeDirty) {
    if (AM_Presets::Database::Impl* impl = usableLibrary()) {
      try {
        // Comes before rebuildFolderTree, which builds from the library's cached tree. If it
        // fails, the error is logged and the tree is rebuilt from what the library has.
        impl->rebuildFolderCache();
      } catch (const std::exception& e) {
        AM_STD::debugPrintf("sqlite error:%s\n", e.what());
      }
    }
    rebuildFolderTree();
    notifyDatabaseState();
  }
  // The tree is already up to date when the news about folders and presets goes out.
  if (mFoldersDirty) notifyUpdatesEnd();
  if (mPresetsDirty) notifyUpdatesBegin();
}
