#pragma once
// ModulePresetList: the model behind the preset views of one open editor, one per preset list
// (the main list "Presets" with the library, a module list, the tuning list). It owns the folder
// tree (through PresetListController), the presets of the folder on show, the multi-selection,
// the current preset and the snapshot to revert to; mirrors the current preset into the core's
// text parameters "PFile", "PFold" and "DFold"; follows its library's news (the
// DatabaseUpdatesDelegate operations, ModulePresetListLibrary.cpp) and tells the browser
// controls about every change by numbered view messages through the editor's root view.
//
//   ModulePresetList::install(manager);   // the preset manager makes these from now on
//   auto* list = viewInterface.createPresetList("Presets", "main", 0, 64);
//   list->setCurrentPreset("Fat One", "qvp", -1);   // ".qvp", the folders follow "PFold"
//
// Thread: [editor] for every operation, with one exception: the host side may leave a pending
// preset from any thread (AM_ViewPresetList::setPendingPreset, under the list's recursive mutex);
// onTimer, on the editor thread, takes it under the same mutex and applies it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AM_DragDrop.h"
#include "AM_FilesystemObserver.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetManager.h"
#include "AM_TimerClient.h"
#include "AM_ViewPresetList.h"
#include "FolderCountSlices.h"
#include "PresetBrowserPreferences.h"
#include "PresetSaveTarget.h"

class AM_IViewParts;
struct ParameterInfo;

// The view messages the list broadcasts (integer and pointer as each says).
namespace PresetListMessage {
inline constexpr std::int32_t kPresetName = 63;          // 0, current preset name (main list)
inline constexpr std::int32_t kPresetsChanged = 70;      // 1 after a load by the list, moduleName
inline constexpr std::int32_t kFolderContents = 71;      // 0, moduleName
inline constexpr std::int32_t kFolderTree = 72;          // 0, moduleName
inline constexpr std::int32_t kSearches = 114;           // 0, short preset type name
inline constexpr std::int32_t kFolderShown = 116;        // 0, short name
inline constexpr std::int32_t kTagInspector = 118;       // 0, moduleName
inline constexpr std::int32_t kLibraryReady = 120;       // 0, moduleName
inline constexpr std::int32_t kLibraryBusy = 121;        // 0 scan, 1 scan, 2 wait; moduleName
inline constexpr std::int32_t kLibraryRebuilding = 122;  // 0, moduleName
inline constexpr std::int32_t kSelection = 126;          // 0, the list
inline constexpr std::int32_t kTaggerShown = 195;        // received: the tagger panel is visible
}  // namespace PresetListMessage

// The state a revert goes back to.
struct PresetRevertSnapshot {
  std::string name;
  std::string extension;
  std::filesystem::path folderTreePath;
  std::optional<std::int64_t> presetId;
  std::string state;
};

class ModulePresetList final : public PresetListController,
                               public AM_ViewPresetList,
                               public AM_FilesystemObserver::Listener,
                               public AM_TimerClient {
 public:
  // Installs the factory that makes these lists (for editors that are view managers).
  static void install(AM_PresetManagerImpl& manager);

  ModulePresetList(AM_IViewParts& viewMan, std::string productName, std::string moduleName,
                   std::string shortName, int kind);
  ~ModulePresetList() override;

  // ---- Current preset
  // Makes a preset current without loading it; ignored while the list itself loads. presetId
  // below 0 means none.
  void setCurrentPreset(const std::string& name, const std::string& extension,
                        std::int64_t presetId) override;
  // Applies a pending preset left by the host side; always true.
  bool onTimer();
  bool timerTask() override { return onTimer(); }
  // The first item of the current preset's name, extension and (when known) id.
  std::pair<const PresetListItem*, int> findCurrentPresetIndex() const;
  // Aligns the selected and shown folders with "PFold" and "DFold".
  void readCurrentPresetParams();
  // The core's text parameters: name + extension to "PFile", a folder's tree path to "PFold",
  // the selected folder's to "DFold".
  void sendPresetNameToAudioMan(const std::optional<std::string>& name = std::nullopt,
                                const std::optional<std::string>& extension = std::nullopt);
  void sendFolderToAudioMan(PresetFolder* folder = nullptr);
  void sendDirectoryToAudioMan();
  void broadcastPresetsChanged(bool loaded);
  void captureRevertSnapshot();
  // The browser was hidden: "RESTORE" has nothing to go back to until it is shown again.
  void dropRevertSnapshot() { mRevertSnapshot.reset(); }
  const PresetRevertSnapshot* revertSnapshot() const { return mRevertSnapshot.get(); }
  const std::optional<std::int64_t>& currentPresetId() const { return mCurrentPresetId; }
  const std::filesystem::path& currentPresetFolderPath() const { return mCurrentPresetFolderPath; }
  // The list changes the instrument's preset itself while a guard lives.
  class LoadingGuard {
   public:
    explicit LoadingGuard(ModulePresetList& list) : mList(list) { ++mList.mLoadingDepth; }
    ~LoadingGuard() { --mList.mLoadingDepth; }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

   private:
    ModulePresetList& mList;
  };

  // ---- Loading (ModulePresetListLoad.cpp). A load records an undo step, hands the file's
  // state to the engine through the view interface and makes the preset current, writing
  // "PFile" and "PFold" (main list), the selection and the view messages, and tells the engine
  // ("PRESET_CHANGED_VIA_GUI"). A failed load changes none of that: the current preset, the
  // core's parameters and the selection stay, and no undo step is kept. False after a failure.
  bool loadPresetItem(const PresetListItem& item);
  bool loadPresetFromPath(const std::filesystem::path& path);
  bool loadPresetFromPath(const std::string& path) override {
    return loadPresetFromPath(std::filesystem::path(path));
  }
  // The file load under the list's mutex, by the list's kind (main and product lists by
  // extension, module presets, tuning files); no exception leaves it. A preset of a newer
  // version queues "Plug-In too old for Preset!".
  bool loadFile(const std::filesystem::path& path);
  // Goes back to the state of the snapshot taken when the first preset became current; nothing
  // without a snapshot.
  void revertToSnapshot();

  // ---- Folders
  PresetFolder* currentFolder() const;
  PresetFolder* selectedFolder() const;
  std::optional<std::string> selectedFolderScope() const;
  std::vector<PresetFileFolder*> domainFileFolders() const;
  void showFolder(PresetFolder* folder, int notify) override;
  void selectFolder(PresetFolder* folder);
  void refreshPresetList(bool notify) override;
  int folderExpansionLevel() const;
  void applyFolderExpansionLevel() override;
  // False when nothing is at the path; a vanished target marks the folder list stale and, with
  // showMessage, queues the "Files/Folder Changed Error" box. A dangling link answers false only.
  bool checkFileExists(const std::filesystem::path& path, bool showMessage) override;
  // (ModulePresetListFolders.cpp) Renames a file folder's directory beside itself; the
  // library's rows (and so the user's marks), the tree and the list's paths follow. False when
  // the name is refused, the folder is missing, nothing would change or after an error (a
  // taken name, a refusal of the system, a library that cannot follow); true once renamed. A
  // name never replaces another folder.
  bool renameFolder(PresetFolder& folder, const std::string& newName) override;
  // Moves a folder below a top folder to the recycle bin (alreadyGone: it is gone already) and
  // takes it out of the library and the tree; the folder on show, or one inside it, gives way
  // to its neighbour. False when nothing was taken out.
  bool deleteFolder(PresetFolder& folder, bool alreadyGone) override;
  // (ModulePresetListDrops.cpp) A drop onto a folder of the tree. What it takes here is a
  // folder promised by a drag (another list's folder, or one of this list's virtual folders):
  // dropped on a folder bound to a directory it answers "Copy To %1" with the folder's name, and
  // anything else "Not Allowed"; files, folders and zip files from elsewhere dropped on a file
  // folder are answered by fileFolderDropResponse. Nothing is written while the drag only hovers.
  AM_DragDrop::Response folderDropResponse(AM_DragDrop::Session& session, PresetFolder& target);
  // Asks the promised folder to write itself into the target's directory now (a taken name is
  // asked about: "Replace", "Keep Both" or "Stop") and the library and the tree take in what was
  // written. The written paths; none when the drop was refused or the user stopped.
  std::vector<std::filesystem::path> dropOnFolder(AM_DragDrop::Session& session,
                                                  PresetFolder& target);
  // ---- Moving and copying dropped presets and folders, drops onto folders bound to a
  // directory (ModulePresetListTransfer.cpp, ModulePresetListFileDrops.cpp)
  // Moves or copies the paths into the folder's directory, asking once ("Replace", "Keep Both",
  // "Cancel") when names are taken there; "Replace" puts the old items into the recycle bin only
  // once the new ones are in place. A folder never goes into itself or below itself (refused,
  // false). Copying into the sources' own folder numbers the copies; moving there does nothing.
  // False when nothing was moved or copied. copyItems fills written with every source's target.
  bool moveItems(const std::vector<std::filesystem::path>& paths, PresetFileFolder& target);
  bool copyItems(const std::vector<std::filesystem::path>& paths, PresetFileFolder& target,
                 std::vector<std::filesystem::path>* written = nullptr);
  // Enters written files into the library (a known one is read again, keeping its marks); a
  // record asking for it gives the new preset its source preset's mark.
  void registerUnpackedFiles(const std::vector<std::filesystem::path>& written,
                             const std::vector<std::pair<std::filesystem::path, bool>>& sources);
  // After folders were written: the library's folder cache (when ready), the tree and the
  // library state sent again.
  void takeInNewFolders();
  // Enters the preset files at the paths (folders walked) into the library; false when the
  // library is not ready.
  bool registerDroppedPaths(const std::vector<std::filesystem::path>& paths);
  // The clipboard type of this list's presets (AM_Clipboard::Type).
  std::int32_t dragDataType() const;
  // Every path of the item fits this product and module; else a "Drag & Drop Error" box.
  bool checkDroppedItemFiles(const AM_Clipboard::Item& item) const;
  // A preset file dropped on the information line: the identity a drag from this list's own
  // browser names, the same check of the files (false also for no files), and the copy into the
  // folder on show, which must be bound to a directory; the copies' paths go into the session
  // under "ResultingPaths". False when nothing was copied.
  std::string sourceIdentity() const override { return mShortPresetTypeName; }
  bool checkDroppedPresetFiles(const std::vector<std::filesystem::path>& files) override;
  bool dropIntoCurrentFolder(AM_DragDrop::Session& session,
                             const std::vector<std::filesystem::path>& files) override;
  // A drop of files, folders or zip files onto a folder bound to a directory: what it would do
  // ("Copy To %1", "Move To %1", "Unpack In %1", "Duplicate", "Not Allowed"), and doing it.
  AM_DragDrop::Response fileFolderDropResponse(AM_DragDrop::Session& session,
                                               PresetFileFolder& target);
  bool performFileFolderDrop(AM_DragDrop::Session& session, PresetFileFolder& target);
  // Whether the item's files lie on the directory's file system (none: unknown).
  using VolumeCheck =
      std::function<std::optional<bool>(const AM_Clipboard::Item&, const std::filesystem::path&)>;
  void setVolumeCheck(VolumeCheck check) { mVolumeCheck = std::move(check); }
  VolumeCheck mVolumeCheck;

  const std::filesystem::path& currentFolderTreePath() const { return mCurrentFolderPath; }
  // The directory of the folder on show when it is bound to one.
  std::filesystem::path currentFolderPath() const override;
  const std::filesystem::path& selectedFolderPath() const { return mSelectedFolderPath; }
  const std::vector<PresetListItem>& items() const { return mItems; }
  bool folderListStale() const { return mFolderListStale; }

  // ---- Selection and marks
  void addToSelection(const PresetListItem* item);
  void removeFromSelection(const PresetListItem* item);
  bool isSelected(const PresetListItem* item) const;
  const PresetListItem* itemAtPath(const std::filesystem::path& path) const;
  std::vector<const PresetListItem*> selectedItems() const;
  const std::vector<std::filesystem::path>& selection() const { return mSelection; }
  void setFavouriteMark(const std::vector<const PresetListItem*>& items, int mark);
  int setFavouriteMarkOfFiles(const std::vector<std::filesystem::path>& paths, int mark);
  bool isTagInspectorShown() const;
  void toggleTagInspector() override;

  // ---- The preset selector's calls (ModulePresetListSelector.cpp)
  // The selection becomes the paths, in order; message 126 tells the views.
  void setSelection(std::vector<std::filesystem::path> paths);
  // Moves the presets' files to the recycle bin. When one is missing nothing is moved (the user
  // is told and the list refreshes): false. A library row goes only with a file that went to
  // the bin; a file the bin refused keeps its row. True when every file went.
  bool recyclePresets(const std::vector<std::filesystem::path>& paths);
  // The favourite marks offered: the tag count of the library's first tag group less one (the
  // junk mark); 0 without a library.
  int favouriteMarkCount() const;
  // ---- end of the preset selector's calls

  // ---- Saving (ModulePresetListSave.cpp)
  // Saves the instrument's (a module list: the module's) state as a preset file. overwriteSilently
  // replaces an existing file without the "Preset exists" question; keepCurrent leaves the
  // current preset and the folder on show alone; folder null: defaultSaveFolder. A refused name
  // queues "Saving preset failed". True when the file was written. A failed save leaves the
  // old file, the current preset, "PFile", "PFold" and the library as they were.
  bool savePreset(const std::string& name, bool overwriteSilently, bool keepCurrent,
                  PresetFolder* folder);
  // The "Save Preset" form's save: into the default folder, asking before a file is replaced.
  bool savePreset(const std::string& name) override {
    return savePreset(name, false, false, nullptr);
  }
  // The folder a save goes to when the caller names none (the "User" rule applied); null: none.
  PresetFileFolder* defaultSaveFolder() const;
  PresetSaveTarget makeSaveTarget(const std::string& name, const PresetFolder* folder,
                                  std::int32_t exportFormat) const;
  bool writePresetFile(const std::string& name, bool overwriteSilently, bool keepCurrent,
                       PresetFolder* folder);
  bool saveNksPreset(const std::string& name, const std::filesystem::path& path);
  bool saveModulePreset(const std::string& name);
  // The name the preset saver offers: with "Generational Save" the next free numbered name.
  std::string proposeSaveName(const std::string& name) const;
  // The product's NKS preset folder joined with the relative path; nothing (logged) when there
  // is none or it is not the owner's to read and write.
  std::optional<std::filesystem::path> nksPresetFolder(const std::filesystem::path& relative) const;
  const PresetListItem* findItemByPresetID(std::optional<std::int64_t> presetId, bool refresh);
  // The folder of the path takes a new file (made and removed beside it); the file at the path
  // itself is never opened.
  static bool testWriteFile(const std::filesystem::path& path);
  // Replaces the file's content with the bytes through a temporary file: false (logged) for no
  // bytes or a failed write, the old file then untouched.
  static bool writeStateFile(const std::filesystem::path& path, const std::string& bytes);
  // Keeps a copy of the file under "<name>.bak", "<name>.bak1" when that exists, or, when both
  // exist, again as the only "<name>.bak". The file itself stays. Throws
  // std::filesystem::filesystem_error when no copy could be made.
  static void backupFileAsBak(const std::filesystem::path& path);
  // Empties the core's seven meta texts ("MetaA" ... "MetaCha") when all of them exist.
  void clearMetaParams();

  // ---- Renaming, deleting and duplicating presets (ModulePresetListRename.cpp)
  // Renames the item's file beside itself: the name is checked (the 11 characters, ".", "..",
  // below maxNameLength bytes once trimmed), the library's row (and so its mark) and the current
  // preset follow. Never replaces another file; only a letter-case change of the same file may
  // meet its own name. False when refused, when the file is missing, when nothing would change
  // and after an error (a message says which); true once renamed.
  bool renamePreset(const PresetListItem& item, const std::string& newName);
  // A transfer's "Replace": the path goes to the recycle bin and leaves the library and the tree
  // (the folder on show gives way to a neighbour). False when a library is there but not ready,
  // for a top folder, or when the bin refused; true also when nothing is at the path.
  bool deletePath(const std::filesystem::path& path);
  // After another program or list moved the paths of a transfer away: source 0 forgets the
  // vanished preset files' rows, source 1 the vanished folders of the tree. True when something
  // was forgotten (source 0 without a library: always).
  bool forgetVanishedPaths(const std::vector<std::filesystem::path>& paths, int source);
  // False when "Always Save Into User Folder" sends copies of the main list's presets to "User"
  // ("Copy to User Folder") because one of them lies outside it.
  bool canDuplicateInPlace(const std::vector<const PresetListItem*>& items) const;
  // Copies each preset under the next free numbered name (beside it, or in "User" by the rule
  // above) with its mark, loads the first copy and selects the others. A copy that failed is
  // neither entered nor loaded. False for no items; the paths written to written.
  bool duplicatePresets(const std::vector<const PresetListItem*>& items,
                        std::vector<std::filesystem::path>* written = nullptr);

  // ---- Library (ModulePresetListLibrary.cpp)
  void databaseStateChanged(AM_Presets::Database* database, int status, bool flag) override;
  void databasePresetsChanged(AM_Presets::Database* database) override;
  void databaseFolderContentsChanged(AM_Presets::Database* database) override;
  void databaseFoldersChanged(AM_Presets::Database* database, bool rebuildTree) override;
  void databaseTagsChanged(AM_Presets::Database* database) override;
  void databaseMetaFieldChanged(AM_Presets::Database* database, int fieldCode) override;
  void databaseSearchesChanged(AM_Presets::Database* database) override;
  void databaseSearchUpdated(AM_Presets::Database* database) override;
  void databaseClosing(AM_Presets::Database* database) override;
  void databaseContentInstalled(AM_Presets::Database* database) override;
  void onDatabaseReady(AM_Presets::Database* database, bool flag);
  void rebuildFolderTree() override;
  void updateFolderList();
  void rescanLibrary();
  void notifyDatabaseState() override;
  void pollDatabaseChanges() override;
  bool updateFolderCounts(bool active);
  void consolidatePresets(const std::vector<PresetFolder*>& folders);
  int folderCountState() const { return mFolderCounts.state(); }
  bool treeOutOfDate() const { return mTreeOutOfDate; }
  // The clock of the count slices (tests use their own).
  void setCountClock(FolderCountSlices::Clock clock) { mFolderCounts = FolderCountSlices(clock); }

  // ---- File-system events, in batches
  void created(const std::filesystem::path& path, int kind) override;
  void removed(const std::filesystem::path& path, int kind) override;
  void modified(const std::filesystem::path& path, int kind) override;
  void nameChanged(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                   int kind) override;
  void moved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
             int kind) override;
  void beginEvents() override;
  void endEvents(bool inconclusive) override;

  // ---- Stepping, folder rows and tags (ModulePresetListNavigation.cpp, ModulePresetListTags.cpp)
  // Loads the preset after (before) the current one, going on into the following (preceding)
  // folders of the tree, also collapsed ones, and showing each folder it passes. Past the end
  // it starts again at the first preset of "Local" and the file folders after it; before the
  // start it goes to the last preset of the whole tree. The index of the loaded item, -1 after
  // a wrap, a first preset found elsewhere, or nothing done (a library that is not usable).
  // Runs under the list's mutex.
  std::int32_t selectNextPreset() override;
  std::int32_t selectPreviousPreset() override;
  // The searches behind the wraps: they show the folders as they look; the item found (in the
  // folder on show) or null.
  const PresetListItem* firstPresetFromLocal();
  const PresetListItem* lastPresetOfTree(bool inFileFoldersOnly);
  // The first item with the path's stem, extension and folder (compared element by element).
  const PresetListItem* findItemByPath(const std::filesystem::path& path) const;
  // The first item with the path's stem and extension, whatever its folder; {null, -1} if none.
  std::pair<const PresetListItem*, int> findItemIndexByFileName(
      const std::filesystem::path& path) const;
  // The rows of the folder view below the selected folder (expanded on the way), depth counted
  // from it; then, unless it is the root, every other top folder that is neither above it nor
  // bound to a directory, with its open rows. "Junk" only while "ShowJunk" is on; a tag
  // folder's children only when they have presets.
  struct FolderRow {
    std::int32_t depth = 0;
    PresetFolder* folder = nullptr;
  };
  std::vector<FolderRow> collectFolderRows(bool inAllFolders);
  // One tag on one preset. Mode 0 the library only; 1 also the ".qvp" file's meta comment; 2
  // also the core's meta text of the tag's group and the library's listeners. False when the
  // library refuses (10 category tags already).
  bool addTagToPreset(std::int64_t presetID, std::int64_t tagID, int mode);
  // The same with the group rules: a paired tag replaces its partner; with a taxonomy that shows
  // sub-groups, a sub-group's own tag replaces its other tags and another tag replaces the own
  // one. Only for a ".qvp" preset of a ready library; a refusal in mode 2 queues "Tag could not
  // be set.".
  bool setCategoryTags(std::int64_t presetID, std::int64_t tagID, int mode);
  // The tag on every ".qvp" file among the paths that the library knows (mode 1); one box for
  // the refusals. The number of presets the library knew.
  std::int32_t setCategoryTagsOfSelection(const std::vector<std::filesystem::path>& paths,
                                          std::int64_t tagID);
  // Removes the tags lowest..highest from every ".qvp" file among the paths that the library
  // knows; unless mode 0, their meta comments and the current preset's meta texts follow and
  // the listeners are told. The number of presets the library knew.
  std::int32_t removeTagRangeOfFiles(const std::vector<std::filesystem::path>& paths,
                                     std::int64_t lowest, std::int64_t highest, int mode);
  // Presets dragged onto a tag folder ("Add Tag %1", "Change Tag To %1" replacing the tags of
  // the tag's group, "Presets have already Tag %1") or onto "[no Tags]" ("Remove All Tags").
  AM_DragDrop::Response tagFolderDropResponse(AM_DragDrop::Session& session,
                                              PresetTagFolder& target);
  bool performTagFolderDrop(AM_DragDrop::Session& session, PresetTagFolder& target);
  AM_DragDrop::Response untaggedFolderDropResponse(AM_DragDrop::Session& session);
  bool performUntaggedFolderDrop(AM_DragDrop::Session& session);
  // The tag folder's remove action on the selected items.
  void removeFolderTagFromItems(PresetTagFolder& folder,
                                const std::vector<const PresetListItem*>& items);

  // ---- The view framework's calls
  bool showJunk() const override { return mPreferences.showJunk.value(); }
  void setShowJunk(bool on) override { mPreferences.showJunk.set(on); }
  bool showEmptyFolders() const override { return mPreferences.showEmptyFolders.value(); }
  void setShowEmptyFolders(bool on) override { mPreferences.showEmptyFolders.set(on); }
  void appendPresetBrowserPreferences(
      std::vector<const AM_ViewPreferenceDescription*>& out) override;
  std::vector<FolderPreset> currentFolderPresets() const override;
  std::int32_t currentPresetIndex() const override;
  std::int32_t databaseState() const override;
  bool preference(std::string_view key) const override { return mPreferences.value(key); }
  // Message 195: the tagger panel shown (true) or hidden.
  void setTaggerShown(bool shown) {
    mGenerationalSaveSuspended = shown;
    mUserFolderRuleSuspended = shown;
  }

  const std::string& shortName() const { return mShortName; }
  const std::string& productName() const { return mProductName; }
  PresetBrowserPreferences& preferences() { return mPreferences; }

  // ---- Conversion, bank and author edits, new folders, meta parameters
  // (ModulePresetListConvert.cpp)
  // Loads each item and saves it again in the view interface's current patch format beside it
  // (NKS: into the product's NKS folder), asking once when targets exist ("Replace", "Skip",
  // "Cancel"); the instrument's state and the current preset are put back afterwards. False for
  // no items, an unreachable target folder or "Cancel".
  bool convertPresets(const std::vector<const PresetListItem*>& items);
  // Renames a bank (kind 7) or author (kind 1) value in the whole library, asking ("Merge") when
  // the new value exists already; the ".qvp" files' meta comments follow. True when renamed.
  bool mergeMetaValue(int kind, const std::string& oldValue, const std::string& newValue);
  // Gives the value to every library ".qvp" preset among the paths (folders: everything below
  // them); unless skipQuestion, asks ("Add") when the value exists already. True when assigned.
  bool assignMetaValue(int kind, const std::vector<std::filesystem::path>& paths,
                       const std::string& value, bool skipQuestion);
  // The library's record of a ".qvp" preset written back into its file's meta comment.
  void rewriteMetaCommentOfPreset(std::int64_t presetId);
  void rewriteMetaCommentsOfItems(const std::vector<const PresetListItem*>& items);
  void rewriteMetaCommentsOfPaths(const std::vector<std::filesystem::path>& paths);
  // Makes a directory in a directory-bound folder and shows it; null (told) for a refused or
  // taken name or a failure.
  PresetFolder* createFolder(PresetFolder& parent, const std::string& name);
  // The current preset's tags and bank into the core's "MetaCat", "MetaF", "MetaCha", "MetaB".
  void writeMetaCategories();
  void writeMetaFeatures();
  void writeMetaCharacter();
  void writeMetaBank();
  void writeMetaParamForTag(std::int64_t tagId);
  // The clipboard type of the list's files: 3 presets, 5 module presets, 6 tuning files; throws
  // std::runtime_error("unsupported type") for other lists.
  std::int32_t clipboardFileType() const;
  // The paths the tree knows: folders it holds, and files the filter takes in folders it holds.
  std::size_t countKnownItems(const std::vector<std::filesystem::path>& paths,
                              std::function<bool(const std::filesystem::path&)> filter) const;
  // Applies a favourites file's marks (all, or sourceCategory's to targetMark); clearOld first
  // takes the imported marks off every preset, in the import's own transaction.
  void importFavourites(const std::filesystem::path& file, bool clearOld, int sourceCategory,
                        std::optional<int> targetMark);

  // What every folder is counted and listed with: junk shown or not, and the directory the
  // virtual folders keep to (the one the user chose last).
  PresetFolderQuery folderQuery() const override;

  // ---- Favourite and search folders (ModulePresetListFavourites.cpp)
  std::optional<std::int64_t> selectedFolderTag() const override;
  int markPresetPaths(const std::vector<std::filesystem::path>& paths, int mark) override {
    return setFavouriteMarkOfFiles(paths, mark);
  }
  // A drop on "Favourites" or on a mark folder: presets and folders of this list's tree get the
  // mark ("Mark As %1"), another mark folder of this list merges into it ("Merge Favourite 1
  // With Favourite 4"), and a favourites file of this product is imported ("Import %1",
  // "Import Favourite 2 to %1", "Import Favourites" on the parent; a file of several marks only
  // on the parent, one of the junk mark alone not there). Anything else: "Not Allowed".
  AM_DragDrop::Response favouritesDropResponse(AM_DragDrop::Session& session, PresetFolder& target);
  // Does the drop: marks the presets, or asks how to import the file (only when the target
  // holds marks already: replace or merge) and imports it. True when marks were given (and,
  // for a mark folder, after any import of a file).
  bool performFavouritesDrop(AM_DragDrop::Session& session, PresetFolder& target);
  // The favourites file a drop brings: the last path of a files item, or, for a promised item,
  // the file its source writes into a folder of its own made for this item (mode 0700, removed
  // with the item); delivered once and reused. None when nothing was delivered (logged).
  std::optional<std::filesystem::path> droppedFavouritesFile(AM_Clipboard::Item& item);
  // The items of "Favourites" or of a mark folder leaving the editor for the requested type:
  // 0 the folder itself, 1 a promised favourites file "<name>.qorv-fav" (all marks, or the
  // folder's), 2 a promised zip; the parent offers only 1 and 2.
  void addFavouritesClipboardItems(PresetFolder& folder,
                                   std::vector<std::unique_ptr<AM_Clipboard::Item>>& items,
                                   int requestedType);
  // ---- Author and bank folders (ModulePresetListMetaFolders.cpp)
  // What a drop onto an author or bank folder (a parent or a value) would do: the value given to
  // the dropped presets and folders' presets, a value folder of this list's tree merged into
  // another, a parent keeping the drop until the new value is named; "Not Allowed" for other
  // folders and for drops that bring no preset of the list's folders. Needs the drag to allow
  // the own effect A (16).
  AM_DragDrop::Response metaFolderDropResponse(AM_DragDrop::Session& session, PresetFolder& target);
  // Does it: true when the library changed (a parent: when it kept something to name).
  bool dropOnMetaFolder(AM_DragDrop::Session& session, PresetFolder& target);
  // "New Author..." / "New Bank..." with the one name: the value given to the presets of the
  // parent's last drop, asking first ("Add") when the value is taken.
  bool performMetaParentAction(PresetMetaParentFolder& parent, const std::string& label,
                               const std::vector<std::string>& arguments);
  // The value renamed over the whole library (merged, after "Merge", into a taken one); a name
  // with "/" or "\" is refused with the "Invalid Characters" box, a blank one silently.
  bool renameMetaValue(PresetMetaDataFolder& folder, const std::string& newName);
  // The value taken from the presets the folder lists.
  bool removeMetaValue(PresetMetaDataFolder& folder);
  // The folder of this list's tree a promised drag item stands for; null for anything else.
  PresetFolder* draggedTreeFolder(const AM_Clipboard::Item& item) const;
  // The current preset's author into the core's "MetaA" after an author edit.
  void writeMetaAuthor();

  // ---- The folder tree view's requests (AM_View_PresetManager)
  // Drawn folders whose count is unknown: the next timer steps count them.
  void invalidateFolderCounts() { mFolderCounts.invalidate(); }
  // ---- end of the folder tree view's requests

 private:
  // After a file went to the Trash: its library row goes too (a failing delete is logged; the
  // next scan drops the row), and it is no longer the current preset.
  void forgetRecycledPreset(AM_Presets::Database::Impl* impl, const std::filesystem::path& path);
  // Tells the user that the path could not go to the recycle bin.
  void tellRecycleBinRefused(const std::filesystem::path& path);
  // The readers behind loadFile (ModulePresetListLoad.cpp).
  bool loadPresetByExtension(const std::filesystem::path& path);
  bool loadModulePreset(const std::filesystem::path& path);
  bool loadTuningFile(const std::filesystem::path& path);
  // The state to the engine for this list's module.
  void handStateOn(const char* data, std::int32_t size);
  // After a successful load: the preset becomes current; then the core's "PFile" and "PFold"
  // (main list), the views and the engine are told.
  void makeCurrent(const std::string& name, const std::string& extension,
                   const std::filesystem::path& folderTreePath,
                   const std::optional<std::int64_t>& presetId);
  void announceLoad();
  // Broadcasts a view message through the editor's root view (nothing without one).
  void broadcast(std::int32_t code, std::int32_t argument, const void* data);
  // The library while it answers queries (status 6, 3 or 2).
  AM_Presets::Database::Impl* usableLibrary() const;
  int libraryStatus() const;
  PresetFolder* folderAtTreePath(const std::filesystem::path& path) const;
  const ParameterInfo* coreParameter(const char* name) const;
  std::string readCoreText(const char* name) const;
  void writeCoreText(const char* name, const std::string& text);
  void forEveryFolder(void (PresetFolder::*event)());
  // The items again from the folder on show (or none): their folder links stay valid after the
  // tree was rebuilt.
  void reloadItems();
  void onShowJunkChanged(bool value);
  // All listeners of the library get presets- or folder-contents-changed (this list alone
  // without a library).
  void notifyUpdatesBegin();
  void notifyUpdatesEnd();

  AM_IViewParts& mViewMan;
  std::string mShortName;
  std::string mPresetTypeName;
  std::string mShortPresetTypeName;
  std::string mProductName;
  bool mTreeOutOfDate = true;
  std::filesystem::path mCurrentFolderPath;
  std::filesystem::path mSelectedFolderPath;
  std::filesystem::path mCurrentPresetFolderPath;
  bool mSnapshotTaken = false;
  std::optional<std::int64_t> mCurrentPresetId;
  std::unique_ptr<PresetRevertSnapshot> mRevertSnapshot;
  std::vector<std::filesystem::path> mSelection;
  std::vector<PresetListItem> mItems;
  // findCurrentPresetIndex's copies of the current name and extension (their room kept).
  mutable std::string mCurrentNameCopy, mCurrentExtensionCopy;
  int mLoadingDepth = 0;
  bool mGenerationalSaveSuspended = false;
  bool mUserFolderRuleSuspended = false;
  bool mFolderListStale = false;
  PresetBrowserPreferences mPreferences;
  FolderCountSlices mFolderCounts;
  bool mShowingFolder = false;
  bool mApplyingPendingPreset = false;
  bool mFoldersDirty = false, mPresetsDirty = false, mTreeDirty = false;
};
