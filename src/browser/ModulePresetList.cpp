// The list controller's current preset, the pending hand-over from the host side, the core's
// preset parameters, the folder on show and the selected folder, the selection and the marks.
// The library's news and the folder-tree rebuild are ModulePresetListLibrary.cpp.
#include "ModulePresetList.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_PreferencesView.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetFolders.h"
#include "AM_PresetVocabulary.h"
#include "AM_RootView.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "PresetListSettings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCoreModule = "PCore";
constexpr const char* kRootTreePath = "\\";

}  // namespace

void ModulePresetList::install(AM_PresetManagerImpl& manager) {
  // The factory captures nothing, so it may run long after install has returned. It builds a list
  // only when the editor services are also an AM_IViewParts; otherwise it logs the module and
  // returns null, which the caller has to expect.
  manager.setListFactory([](AM_Presets::EditorServices& editor, const std::string& productName,
                            const std::string& moduleName, const std::string& shortName,
                            int kind) -> std::unique_ptr<PresetListController> {
    auto* viewMan = dynamic_cast<AM_IViewParts*>(&editor);
    if (!viewMan) {
      AM_STD::debugPrintf("ERROR: the preset list '%s' needs an editor.", moduleName.c_str());
      return nullptr;
    }
    return std::make_unique<ModulePresetList>(*viewMan, productName, moduleName, shortName, kind);
  });
}

// The preferences view is dereferenced here, so it must exist before a list is made. Members
// initialise in declaration order: mShortName has to be declared before mShortPresetTypeName,
// which is computed from it after shortName was moved away.
ModulePresetList::ModulePresetList(AM_IViewParts& viewMan, std::string productName,
                                   std::string moduleName, std::string shortName, int kind)
    : PresetListController(viewMan.session(), moduleName, kind),
      AM_ViewPresetList(moduleName, kind),
      mViewMan(viewMan),
      mShortName(std::move(shortName)),
      mPresetTypeName(presetModuleTypeName(moduleName)),
      mShortPresetTypeName(presetModuleShortTypeName(mShortName)),
      mProductName(std::move(productName)),
      mPreferences(*viewMan.preferences().getPreferencesView(), nullptr,
                   [this](bool value) { onShowJunkChanged(value); }) {
  // The qualified call stores the placeholder in the base only. The list's own setCurrentPreset
  // would also read the core's parameters, broadcast and take the revert snapshot.
  AM_ViewPresetList::setCurrentPreset("...", "host", -1);
  mViewMan.session().addTimerTask(this);
  mCurrentFolderPath = mSelectedFolderPath = AM_Presets::widePath(kRootTreePath);
}

ModulePresetList::~ModulePresetList() {
  mViewMan.session().removeTimerTask(this);
  // The library is the process's and outlives the list: it must not call a list that is gone.
  if (library()) library()->removeListener(this);
  // Items point into the tree, which the base deletes after this.
  mItems.clear();
}

// ---- Helpers

void ModulePresetList::broadcast(std::int32_t code, std::int32_t argument, const void* data) {
  // Without a root view the message is dropped. The cast only fits the signature of send:
  // receivers get pointers to the list's own data and to local strings, and must not write through
  // them.
  if (AM_RootView* root = mViewMan.tree().getRootView())
    root->send(0, code, argument, const_cast<void*>(data));
}

int ModulePresetList::libraryStatus() const {
  return library() ? library()->impl().publishedStatus() : 0;
}

// Null without a library or in another state than these three. Lookups are thus allowed while the
// library still reads or walks, whereas setting marks demands kStatusReady.
AM_Presets::Database::Impl* ModulePresetList::usableLibrary() const {
  const int status = libraryStatus();
  if (!library()) return nullptr;
  return status == AM_Presets::kStatusReady || status == AM_Presets::kStatusReading ||
                 status == AM_Presets::kStatusWalking
             ? &library()->impl()
             : nullptr;
}

std::int32_t ModulePresetList::databaseState() const { return libraryStatus(); }

// Folders are kept as paths and resolved here at each use, so a rebuilt tree leaves no stale
// pointer behind. An empty path or a missing tree gives null.
PresetFolder* ModulePresetList::folderAtTreePath(const fs::path& path) const {
  PresetFolder* root = rootFolder();
  if (!root || path.empty()) return nullptr;
  if (AM_Presets::sameDatabasePath(root->treePath(), path)) return root;
  return root->findFolderByTreePath(path, false);
}

const ParameterInfo* ModulePresetList::coreParameter(const char* name) const {
  AM_View_Interface* vi = mViewMan.values();
  return vi ? vi->findParameter(kCoreModule, name) : nullptr;
}

std::string ModulePresetList::readCoreText(const char* name) const {
  const ParameterInfo* record = coreParameter(name);
  AM_View_Interface* vi = mViewMan.values();
  if (!record || !vi) return {};
  const auto* text = static_cast<const char*>(vi->getParameterValuePointer(record->ParamID));
  const double capacity = record->maxValue;
  if (!text || capacity < 1.0) return {};
  // maxValue is the capacity of the text buffer. The length stops at the terminator or at the
  // capacity, whichever comes first: 10 characters in a buffer of 64 give 10, and an unterminated
  // buffer gives 64 without reading past it.
  return std::string(text, ::strnlen(text, std::size_t(capacity)));
}

void ModulePresetList::writeCoreText(const char* name, const std::string& text) {
  const ParameterInfo* record = coreParameter(name);
  AM_View_Interface* vi = mViewMan.values();
  if (!record || !vi) return;
  // The guard must live until setStringParameter has returned, so that the list's own write counts
  // as loading for its whole duration.
  LoadingGuard loading(*this);
  vi->setStringParameter(record, text.c_str());
}

PresetFolderQuery ModulePresetList::folderQuery() const {
  PresetFolderQuery query;
  query.showJunk = mPreferences.showJunk.value();
  // The virtual folders (searches, marks, tags, duplicates, authors, banks) keep to the
  // directory chosen last; none for no directory or "/".
  if (selectedFolderScope()) query.directoryFilter = mSelectedFolderPath;
  return query;
}

void ModulePresetList::forEveryFolder(void (PresetFolder::*event)()) {
  if (PresetFolder* root = rootFolder())
    forEachFolder(*root, [event](PresetFolder& folder) { (folder.*event)(); });
}

// Without a library the list calls its own handler directly, so the same update path runs; that
// handler must therefore accept a null database. notifyUpdatesEnd follows the same pattern.
void ModulePresetList::notifyUpdatesBegin() {
  if (library())
    library()->impl().notifyUpdatesBegin(this);
  else
    databasePresetsChanged(nullptr);
}

void ModulePresetList::notifyUpdatesEnd() {
  if (library())
    library()->impl().notifyUpdatesEnd(this);
  else
    databaseFolderContentsChanged(nullptr);
}

// ---- Current preset

void ModulePresetList::setCurrentPreset(const std::string& name, const std::string& extension,
                                        std::int64_t presetId) {
  // During loading the call is dropped, not queued: name, id and selection stay as they were and
  // nothing is broadcast.
  if (mLoadingDepth > 0) return;
  // Runs before the new name is stored because it may show another folder and clears the
  // selection. The code below then searches the final item list and fills the selection again.
  readCurrentPresetParams();
  AM_ViewPresetList::setCurrentPreset(name, presetExtensionWithDot(extension), presetId);
  // The local hides the method of the same name even inside its own initialiser, hence the
  // explicit this. The value is read back from the base so that it has the form stored there, with
  // the dot.
  const std::string currentExtension = this->currentExtension();
  if (presetId >= 0) {
    mCurrentPresetId = presetId;
  } else if (AM_Presets::Database::Impl* impl = usableLibrary()) {
    // Without an id from the caller, a folder that is still in the tree decides which of several
    // equally named presets is meant. The search across the whole library runs only when that
    // folder is gone and no id is known yet, and it takes the first hit.
    if (!mCurrentFolderPath.empty() && folderAtTreePath(mCurrentFolderPath)) {
      mCurrentPresetId = impl->findPresetID(name, currentExtension, mCurrentFolderPath);
    } else if (!mCurrentPresetId) {
      fs::path file = AM_Presets::widePath(name);
      // Appends without a separator: "Lead" and ".x" become "Lead.x", where the / operator would
      // make "Lead/.x".
      file += AM_Presets::widePath(currentExtension);
      const std::vector<std::int64_t> ids = impl->findPresetIDs(name, file);
      if (!ids.empty()) {
        mCurrentPresetId = ids.front();
        const bool listed = std::any_of(mItems.begin(), mItems.end(), [&](const auto& item) {
          return item.data() && item.data()->id == ids.front();
        });
        if (!listed) mCurrentFolderPath = impl->presetPath(ids.front());
      }
    }
  }
  const auto [item, index] = findCurrentPresetIndex();
  (void)index;
  if (item) {
    // Kept apart from the folder on show: showFolder compares it later to find the current
    // preset's row in a folder on disk.
    if (item->folder()) mCurrentPresetFolderPath = item->folder()->treePath();
    mSelection.clear();
    addToSelection(item);
  }
  // Taken once, at the first preset that gets this far, and after the search above so that the
  // item's folder can be recorded. Later presets leave the snapshot alone.
  if (!mSnapshotTaken) {
    mSnapshotTaken = true;
    captureRevertSnapshot();
  }
  broadcastPresetsChanged(false);
}

bool ModulePresetList::onTimer() {
  std::string name, extension;
  if (!takePendingPreset(name, extension)) return true;
  // While set, readCurrentPresetParams, reached through setCurrentPreset, takes the selected
  // folder as its reference instead of "DFold" and leaves that selection unchanged. It has to be
  // reset before the next ordinary preset change.
  mApplyingPendingPreset = true;
  setCurrentPreset(name, extension, -1);
  mApplyingPendingPreset = false;
  mViewMan.session().requestParameterRefresh();
  return true;
}

// The first match wins, and a known id must match too: with two rows named "Bass" of ids 7 and 9
// and a current id of 9, the row of 9 is found. No match gives null and -1. The pointer is valid
// only until mItems is filled again.
std::pair<const PresetListItem*, int> ModulePresetList::findCurrentPresetIndex() const {
  // Kept between calls: the preset bar asks at every timer step.
  std::string& name = mCurrentNameCopy;
  std::string& extension = mCurrentExtensionCopy;
  copyCurrentPreset(name, extension);
  for (std::size_t i = 0; i < mItems.size(); ++i) {
    const PresetListItem::Data* data = mItems[i].data();
    if (!data || data->name != name || data->extension != extension) continue;
    if (mCurrentPresetId && data->id != *mCurrentPresetId) continue;
    return {&mItems[i], int(i)};
  }
  return {nullptr, -1};
}

// Resolves the core's "PFold" to a folder of the tree and shows it if it lies within a reference
// folder. The reference is the selected folder for a pending preset, otherwise the "DFold" folder,
// or the root when that is empty or no longer found.
void ModulePresetList::readCurrentPresetParams() {
  if (mLoadingDepth > 0) return;
  const fs::path presetFolder = AM_Presets::widePath(readCoreText("PFold"));
  PresetFolder* reference = nullptr;
  if (mApplyingPendingPreset) {
    reference = selectedFolder();
  } else {
    const std::string shown = readCoreText("DFold");
    reference = shown.empty() ? nullptr : folderAtTreePath(AM_Presets::widePath(shown));
    if (!reference) reference = rootFolder();
  }
  PresetFolder* found = nullptr;
  if (!presetFolder.empty() && rootFolder()) {
    found = folderAtTreePath(presetFolder);
    const std::string text = AM_Presets::narrowPath(presetFolder);
    // A path stored without a leading separator gets a second try from the root: "Local/Bass" is
    // looked up as "/Local/Bass".
    if (!found && !text.starts_with('/') && !text.starts_with('\\'))
      found = folderAtTreePath(AM_Presets::widePath("/" + text));
    if (!found) {
      // The folder may have moved: look for its last name anywhere in the tree.
      const std::size_t cut = text.find_last_of("/\\");
      // For "/Local/Old/Bass" this is "Bass"; a text without a separator is used whole. A trailing
      // separator leaves an empty name, for which no search is made.
      const std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
      if (!last.empty()) found = rootFolder()->findFolderByName(last, false);
    }
  }
  if (found && reference) {
    const bool within = liesWithin(found, reference);
    PresetFolder* shown = currentFolder();
    bool go = true;
    // The shown folder is replaced only if it is a PresetFileFolder. With a folder of another kind
    // on show, such as a search, the cast gives null and the user's list stays in place.
    if (found != shown && dynamic_cast<PresetFileFolder*>(shown)) {
      if (within)
        showFolder(found, 1);
      else
        go = false;
    }
    // The reference becomes the selected folder without being written back: outside a pending
    // preset it came from "DFold" itself or is the root fallback. That is why selectFolder, which
    // writes the parameter, is not used here.
    if (go && within && isDirectoryBound(reference) && !mApplyingPendingPreset &&
        !AM_Presets::sameDatabasePath(reference->treePath(), mSelectedFolderPath)) {
      mSelectedFolderPath = reference->treePath();
      reference->setExpanded(true);
      forEveryFolder(&PresetFolder::onCurrentFolderChanged);
      mFolderCounts.invalidate();
    }
  }
  // Cleared even if no folder was found; setCurrentPreset selects the matching item afterwards.
  mSelection.clear();
  broadcast(PresetListMessage::kSelection, 0, this);
}

void ModulePresetList::sendPresetNameToAudioMan(const std::optional<std::string>& name,
                                                const std::optional<std::string>& extension) {
  // Checked first so that a core without this parameter causes neither the text to be built nor a
  // log line.
  if (!coreParameter("PFile")) return;
  const std::string stem = name.value_or(currentPresetName());
  const std::string suffix = extension.value_or(currentExtension());
  // Both forms of extension are accepted: "Pad" with "abc" and "Pad" with ".abc" each give
  // "Pad.abc".
  const std::string text = suffix.starts_with('.') ? stem + suffix : stem + "." + suffix;
  AM_STD::debugPrintf("AM_View_Interface::sendPresetNameToAudioMan() %s", text.c_str());
  writeCoreText("PFile", text);
}

void ModulePresetList::sendFolderToAudioMan(PresetFolder* folder) {
  // Null stands for the folder on show. If that one cannot be resolved either, the parameter keeps
  // its old value.
  if (!folder) folder = currentFolder();
  if (folder) writeCoreText("PFold", AM_Presets::narrowPath(folder->treePath()));
}

void ModulePresetList::sendDirectoryToAudioMan() {
  if (!mSelectedFolderPath.empty())
    writeCoreText("DFold", AM_Presets::narrowPath(mSelectedFolderPath));
}

void ModulePresetList::broadcastPresetsChanged(bool loaded) {
  broadcast(PresetListMessage::kPresetsChanged, loaded ? 1 : 0, moduleName().c_str());
  // Only the list of this one module announces the name; lists of other modules send just the
  // change message above. The string is local, so receivers may use the pointer only during the
  // call.
  if (moduleName() == AM_PresetVocabulary::kPresets) {
    const std::string name = currentPresetName();
    broadcast(PresetListMessage::kPresetName, 0, name.c_str());
  }
}

void ModulePresetList::captureRevertSnapshot() {
  auto snapshot = std::make_unique<PresetRevertSnapshot>();
  snapshot->name = currentPresetName();
  snapshot->extension = currentExtension();
  // If the current preset is not among the items, the folder path stays empty; the snapshot is
  // still made with name, extension and id.
  if (const PresetListItem* item = findCurrentPresetIndex().first; item && item->folder())
    snapshot->folderTreePath = item->folder()->treePath();
  snapshot->presetId = mCurrentPresetId;
  if (AM_View_Interface* vi = mViewMan.values())
    snapshot->state = vi->getStateInfo(moduleName().c_str());
  // Replaced only once complete, so an exception while the state is gathered leaves the former
  // snapshot intact.
  mRevertSnapshot = std::move(snapshot);
}

// ---- Folders

PresetFolder* ModulePresetList::currentFolder() const {
  // The disk is asked at each call, so a directory deleted meanwhile counts as no folder although
  // the tree still has it. Other kinds of folder are returned unchecked. The error_code overload
  // reports a failure as "no directory" instead of throwing.
  PresetFolder* folder = folderAtTreePath(mCurrentFolderPath);
  if (const auto* onDisk = dynamic_cast<const PresetFileFolder*>(folder)) {
    std::error_code error;
    if (!fs::is_directory(onDisk->fileSystemPath(), error)) return nullptr;
  }
  return folder;
}

PresetFolder* ModulePresetList::selectedFolder() const {
  return mSelectedFolderPath.empty() ? nullptr : folderAtTreePath(mSelectedFolderPath);
}

std::optional<std::string> ModulePresetList::selectedFolderScope() const {
  // The root counts as no scope, since restricting a query to it would exclude nothing.
  const std::string text = AM_Presets::narrowPath(mSelectedFolderPath);
  if (text.empty() || text == "/") return std::nullopt;
  return text;
}

std::vector<PresetFileFolder*> ModulePresetList::domainFileFolders() const {
  std::vector<PresetFileFolder*> folders;
  if (!rootFolder()) return folders;
  // The result is in the order "Local", "User", whatever the order in the tree, with at most one
  // folder for each name. A child with the right name but of another type is passed over and the
  // search goes on.
  for (const char* name : {"Local", "User"})
    for (const auto& child : rootFolder()->children())
      if (child->name() == name)
        if (auto* folder = dynamic_cast<PresetFileFolder*>(child.get())) {
          folders.push_back(folder);
          break;
        }
  return folders;
}

void ModulePresetList::showFolder(PresetFolder* folder, int notify) {
  // Expanding folders and sending notices can lead back here. A nested call is ignored, as it
  // would replace mItems while the outer call is still working with it.
  if (mShowingFolder || !folder) return;
  mShowingFolder = true;
  // Resets the flag on each way out, including the early return below and exceptions; a flag left
  // set would block every later call.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{mShowingFolder};

  // A folder missing on disk keeps the old items and path on show; checkFileExists marks the
  // folder list as stale where a rebuild is needed.
  if (const auto* onDisk = dynamic_cast<const PresetFSFolder*>(folder))
    if (!checkFileExists(onDisk->fileSystemPath(), false)) return;
  // Must be worked out before mCurrentFolderPath is overwritten two lines below, or the comparison
  // would always find the same folder.
  const bool changed = !AM_Presets::sameDatabasePath(folder->treePath(), mCurrentFolderPath);
  mItems.clear();
  mCurrentFolderPath = folder->treePath();
  // Opens the folders above so that the row can be seen in the tree; whether the folder itself is
  // open is left as it was.
  for (PresetFolder* above = folder->parent(); above; above = above->parent())
    if (!above->isExpanded()) above->setExpanded(true);
  mItems = folder->presets(folderQuery());

  if (changed) {
    mSelection.clear();
    if (mCurrentPresetId) {
      const bool onDisk = dynamic_cast<const PresetFSFolder*>(folder) != nullptr;
      const std::string name = currentPresetName();
      for (const PresetListItem& item : mItems) {
        const PresetListItem::Data* data = item.data();
        if (!data) continue;
        // On disk the row must have the current name and the folder must be the preset's own;
        // elsewhere the id decides. If the current "Pad" lies in /Local/A, showing /Local/B does
        // not select a "Pad" there, while a search result with the same id is selected.
        const bool match =
            onDisk ? AM_Presets::sameDatabasePath(mCurrentPresetFolderPath, folder->treePath()) &&
                         data->name == name
                   : data->id == *mCurrentPresetId;
        if (match) {
          mSelection.push_back(item.fullPath());
          break;
        }
      }
    }
    broadcast(PresetListMessage::kFolderShown, 0, mShortName.c_str());
  } else {
    // The same folder shown again keeps the user's selection, less the paths that are no longer
    // listed.
    std::erase_if(mSelection, [this](const fs::path& path) { return !itemAtPath(path); });
  }
  if (notify) {
    notifyUpdatesEnd();
    notifyUpdatesBegin();
    broadcast(PresetListMessage::kSelection, 0, this);
  }
}

bool ModulePresetList::checkFileExists(const fs::path& path, bool showMessage) {
  std::error_code error;
  if (fs::exists(path, error)) return true;
  // A link whose target is missing still exists itself, so the folder list is not out of date: the
  // answer is false, without a message or a refresh.
  if (fs::is_symlink(fs::symlink_status(path, error))) return false;
  if (showMessage)
    mViewMan.session().queueMessageBox(
        "Files/Folder Changed Error",
        "File at " + AM_Presets::narrowPath(path) + " could not be found. Will refresh now.");
  mFolderListStale = true;
  return false;
}

void ModulePresetList::refreshPresetList(bool notify) {
  // A library that exists but cannot be used yet empties the list and forgets the id, so that it
  // is looked up again later. Having no library at all is a different case and goes on to the
  // folders.
  if (library() && !usableLibrary()) {
    mItems.clear();
    mCurrentPresetId.reset();
    return;
  }
  PresetFolder* folder = currentFolder();
  // When the former folder is gone, the root's first child is shown, or the root itself if it has
  // no children.
  if (!folder && rootFolder())
    folder = rootFolder()->children().empty() ? rootFolder() : rootFolder()->firstChild();
  if (folder) showFolder(folder, notify ? 1 : 0);
}

void ModulePresetList::reloadItems() {
  // Fills the items again without touching selection, expansion or listeners, and without asking
  // the disk as currentFolder does. Item pointers handed out earlier are invalid afterwards.
  PresetFolder* folder = folderAtTreePath(mCurrentFolderPath);
  mItems = folder ? folder->presets(folderQuery()) : std::vector<PresetListItem>();
}

void ModulePresetList::selectFolder(PresetFolder* folder) {
  if (!isDirectoryBound(folder)) return;
  if (AM_Presets::sameDatabasePath(folder->treePath(), mSelectedFolderPath)) return;
  // Set before the calls below, since each depends on it: sendDirectoryToAudioMan writes this
  // path, and refreshPresetList uses it as the directory filter of its query. The folder counts
  // depend on the same filter and are therefore invalidated.
  mSelectedFolderPath = folder->treePath();
  sendDirectoryToAudioMan();
  folder->setExpanded(true);
  forEveryFolder(&PresetFolder::onCurrentFolderChanged);
  refreshPresetList(true);
  broadcast(PresetListMessage::kFolderTree, 0, moduleName().c_str());
  mFolderCounts.invalidate();
}

int ModulePresetList::folderExpansionLevel() const {
  AM_PreferencesView* store = mViewMan.preferences().getPreferencesView();
  const PreferenceRecord* record =
      store ? store->getSetupPreferences("PresetManager", "Folder Expansion Level", 0) : nullptr;
  // The leading :: reaches the free function, which the method of the same name would otherwise
  // hide. Null stands for no stored preference.
  return ::folderExpansionLevel(record ? record->value : nullptr);
}

void ModulePresetList::applyFolderExpansionLevel() {
  if (PresetFolder* root = rootFolder()) ::applyFolderExpansionLevel(*root, folderExpansionLevel());
}

// ---- Selection and marks

void ModulePresetList::addToSelection(const PresetListItem* item) {
  if (item) {
    // The selection holds paths, not item pointers, so it survives a refill of mItems. A path is
    // stored once at most; a null item only sends the message.
    const fs::path path = item->fullPath();
    if (std::find(mSelection.begin(), mSelection.end(), path) == mSelection.end())
      mSelection.push_back(path);
  }
  broadcast(PresetListMessage::kSelection, 0, this);
}

void ModulePresetList::removeFromSelection(const PresetListItem* item) {
  if (item) std::erase(mSelection, item->fullPath());
  broadcast(PresetListMessage::kSelection, 0, this);
}

bool ModulePresetList::isSelected(const PresetListItem* item) const {
  return item &&
         std::find(mSelection.begin(), mSelection.end(), item->fullPath()) != mSelection.end();
}

const PresetListItem* ModulePresetList::itemAtPath(const fs::path& path) const {
  for (const PresetListItem& item : mItems)
    if (item.fullPath() == path) return &item;
  return nullptr;
}

std::vector<const PresetListItem*> ModulePresetList::selectedItems() const {
  std::vector<const PresetListItem*> found;
  // The result follows the order of selection, not that of the list, and leaves out paths without
  // a current item. The pointers last until mItems is next filled.
  for (const fs::path& path : mSelection)
    if (const PresetListItem* item = itemAtPath(path)) found.push_back(item);
  return found;
}

void ModulePresetList::setFavouriteMark(const std::vector<const PresetListItem*>& items, int mark) {
  if (libraryStatus() != AM_Presets::kStatusReady) return;
  AM_Presets::Database::Impl& impl = library()->impl();
  for (const PresetListItem* item : items) {
    if (!item || !item->data()) continue;
    // The library is changed first, then the copy in the shown item, so the mark appears without a
    // reload. Listeners are told once, after the whole batch.
    impl.replaceTagInRange(item->data()->id, mark);
    // The items are the list's own; the pointer is const for the callers' sake.
    for (PresetListItem& own : mItems)
      if (&own == item) own.data()->mark = mark;
  }
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(library().get());
}

int ModulePresetList::setFavouriteMarkOfFiles(const std::vector<fs::path>& paths, int mark) {
  if (libraryStatus() != AM_Presets::kStatusReady) return 0;
  AM_Presets::Database::Impl& impl = library()->impl();
  std::deque<fs::path> queue(paths.begin(), paths.end());
  int count = 0;
  std::error_code error;
  while (!queue.empty()) {
    const fs::path path = std::move(queue.front());
    queue.pop_front();
    // symlink_status does not follow links, so linked directories are not entered and a link back
    // to a parent cannot make the walk endless. A link to a regular file passes the check below
    // and is handled like the file.
    if (fs::is_directory(fs::symlink_status(path, error))) {
      for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        queue.push_back(it->path());
      error.clear();
      continue;
    }
    if (!fs::is_regular_file(path, error)) continue;
    const std::optional<std::int64_t> id = impl.presetIDForFile(path);
    if (!id) continue;
    impl.replaceTagInRange(*id, mark);
    for (PresetListItem& item : mItems)
      if (item.data() && item.data()->id == *id) item.data()->mark = mark;
    // Counts marks set, not distinct files: a folder passed together with a file inside it counts
    // that file twice. Files the library does not know are not counted, and with a count of 0 no
    // listener is called.
    ++count;
  }
  if (count > 0)
    for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
      listener->databaseTagsChanged(library().get());
  return count;
}

bool ModulePresetList::isTagInspectorShown() const {
  if (AM_Presets::Database::Impl* impl = usableLibrary())
    if (impl->taxonomyLoaded() && impl->taxonomy().groups().size() <= 1) return false;
  return mPreferences.showTagInspector.value();
}

void ModulePresetList::toggleTagInspector() {
  // Negates what is shown, not the stored value, as the two can differ while the taxonomy keeps
  // the inspector hidden.
  mPreferences.showTagInspector.set(!isTagInspectorShown());
  broadcast(PresetListMessage::kTagInspector, 0, moduleName().c_str());
}

void ModulePresetList::onShowJunkChanged(bool value) {
  (void)value;
  // The value itself is not needed, because folderQuery reads the preference. Folders and counts
  // are invalidated before the refresh, so that the list is not filled from results of the former
  // setting.
  forEveryFolder(&PresetFolder::onTagsChanged);
  mFolderCounts.invalidate();
  notifyUpdatesBegin();
  refreshPresetList(true);
}

// ---- The view framework's calls

void ModulePresetList::appendPresetBrowserPreferences(
    std::vector<const AM_ViewPreferenceDescription*>& out) {
  // Built once and never changed afterwards. The pointers handed out below go into this vector, so
  // it must be static and must not grow later.
  static const std::vector<AM_ViewPreferenceDescription> descriptions = [] {
    static const char kNoYes[2][32] = {"NO", "YES"};
    std::vector<AM_ViewPreferenceDescription> made;
    for (const PreferenceDefault* definition : presetBrowserPreferenceDefinitions()) {
      AM_ViewPreferenceDescription description{};
      // Copies as many bytes as the destination holds, not just up to the terminator, so the
      // source fields must be at least that large.
      std::memcpy(description.section, definition->section, sizeof description.section);
      std::memcpy(description.key, definition->key, sizeof description.key);
      std::memcpy(description.defaultValue, definition->defaultValue,
                  sizeof description.defaultValue);
      description.id = definition->id;
      description.kind = definition->kind;
      description.scope = AM_ViewPreferenceDescription::kScopeSection;
      description.options = kNoYes;
      description.optionCount = 2;
      made.push_back(description);
    }
    return made;
  }();
  for (const AM_ViewPreferenceDescription& description : descriptions) out.push_back(&description);
}

std::vector<AM_ViewPresetList::FolderPreset> ModulePresetList::currentFolderPresets() const {
  std::vector<FolderPreset> presets;
  for (const PresetListItem& item : mItems)
    presets.push_back({item.shownName(), AM_Presets::narrowPath(item.fullPath())});
  return presets;
}

fs::path ModulePresetList::currentFolderPath() const {
  // Gives an empty path for a folder that is not a PresetFileFolder, and also when the directory
  // has vanished from disk.
  const auto* onDisk = dynamic_cast<const PresetFileFolder*>(currentFolder());
  return onDisk ? onDisk->fileSystemPath() : fs::path();
}

std::int32_t ModulePresetList::currentPresetIndex() const {
  return findCurrentPresetIndex().second;
}
