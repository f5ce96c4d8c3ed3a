// Saving the instrument's state as a preset file: the folder and writer chosen, the question
// before a file is replaced with its ".bak" copies, the write through a temporary file, and the
// library, the current preset and the core's "PFile"/"PFold" brought up to date only once the
// new file is on disk.
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "AM_AtomicFile.h"
#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_NksPresetWriter.h"
#include "AM_PluginDefinition.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetFolders.h"
#include "AM_PresetVocabulary.h"
#include "AM_View_Interface.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PresetListSettings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSavingPresetFailed = "Saving preset failed";
constexpr std::int32_t kFolderRowsChanged = 117;
// The engine's request code for the pages an NKS file carries, and the slots of a page.
constexpr std::int32_t kNksLayoutRequest = 5;
constexpr std::int32_t kNksPageSize = 8;

// The file name with a suffix appended ("Pad.qvp" + ".bak").
fs::path withSuffix(const fs::path& path, const char* suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// Sets a float parameter of the core while it lives, back to 0 when it ends.
class CoreFlag {
 public:
  CoreFlag(AM_View_Interface* vi, const char* name) : mInterface(vi) {
    // Without an interface mRecord stays null, and set() then does nothing. Testing mRecord alone
    // is therefore enough there, because a record can come from no other place than a live
    // interface.
    if (mInterface) mRecord = mInterface->findParameter("PCore", name);
    set(1.0f);
  }
  ~CoreFlag() { set(0.0f); }
  // A copy would write 0 to the parameter when it ends, while the first object is still meant to
  // hold it at 1.
  CoreFlag(const CoreFlag&) = delete;
  CoreFlag& operator=(const CoreFlag&) = delete;

 private:
  void set(float value) {
    if (mRecord) mInterface->view_setParameter(mRecord->ParamID, &value);
  }
  AM_View_Interface* mInterface;
  const ParameterInfo* mRecord = nullptr;
};

// Asks before the file at path is replaced ("Patch" or "Module Patch" in the log) and makes the
// backup asked for. Nothing when the save stops; else whether the test write still runs (not
// after "Backup + Save" or "Overwrite").
std::optional<bool> answerPresetExists(AM_IViewParts& viewMan, const std::string& name,
                                       const fs::path& path, const char* what) {
  const std::string shown = AM_Presets::narrowPath(path);
  // Answer 0 stops the save, 1 copies the old file first and 2 replaces it as it is. Any other
  // answer goes on as well, but with the test write.
  switch (viewMan.session().askPresetExists(name)) {
    case 0:
      return std::nullopt;
    case 1:
      AM_STD::debugPrintf("backing up %s @ path '%s'", what, shown.c_str());
      try {
        // backupFileAsBak reports failure by throwing, so the catch below is what turns a failed
        // copy into a stopped save.
        ModulePresetList::backupFileAsBak(path);
      } catch (const std::exception& e) {
        // No backup, no save: the user asked for the old file to be kept.
        AM_STD::debugPrintf("ERROR: backing up '%s': %s", shown.c_str(), e.what());
        viewMan.session().queueMessageBox(kSavingPresetFailed,
                                          "The old preset could not be backed up.");
        return std::nullopt;
      }
      return false;
    case 2:
      AM_STD::debugPrintf("overwriting %s @ path '%s'", what, shown.c_str());
      return false;
    default:
      return true;
  }
}

// The test write of a save; a failure is logged and told.
bool testWriteOrTell(AM_IViewParts& viewMan, const fs::path& path) {
  if (ModulePresetList::testWriteFile(path)) return true;
  AM_STD::debugPrintf("Error occured while test writing file: '%s'",
                      AM_Presets::narrowPath(path).c_str());
  viewMan.session().queueMessageBox(
      "Saving file failed",
      "Sorry, this didn't work. \nPlease check your permissions or contact "
      "Qorv support.");
  return false;
}

}  // namespace

// ---- Files

bool ModulePresetList::testWriteFile(const fs::path& path) {
  // A new file beside the target, never the target: the old preset must survive the test.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // The process ID keeps two running instances from using the same probe. "Pad.qvp" in process
  // 4711 gives ".Pad.qvp.write-test-4711" in the target's own folder, so the test covers that
  // folder's permissions.
  const fs::path probe =
      folder / ("." + path.filename().string() + ".write-test-" + std::to_string(::getpid()));
  // The "x" makes fopen fail when the name is already taken, so the probe can't truncate an
  // existing file.
  std::FILE* file = std::fopen(probe.c_str(), "wbx");
  if (!file) return false;
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  // Removal is tried even if closing failed, so that no probe is left behind. fs::remove returns
  // false without an error when nothing was there, hence both conditions.
  const bool removed = fs::remove(probe, error) && !error;
  return closed && removed;
}

bool ModulePresetList::writeStateFile(const fs::path& path, const std::string& bytes) {
  const std::string shown = AM_Presets::narrowPath(path);
  // An empty state counts as a failure before the disk is touched; otherwise a good preset could
  // be replaced by an empty file.
  if (bytes.empty()) {
    AM_STD::debugPrintf("ERROR: state of plugin empty on saving '%s'.", shown.c_str());
    return false;
  }
  std::string error;
  if (!AM_STD::replaceFileContents(path, bytes, error)) {
    AM_STD::debugPrintf("ERROR: saving state info '%s': %s", shown.c_str(), error.c_str());
    return false;
  }
  return true;
}

// The backups cycle between one and two copies. The first goes to ".bak", the second to ".bak1";
// at the third both names are taken, so the old copies are removed and ".bak" is written anew. The
// file at path must exist. The filesystem calls here throw on failure, and answerPresetExists
// relies on that to stop the save.
void ModulePresetList::backupFileAsBak(const fs::path& path) {
  const fs::path bak = withSuffix(path, ".bak");
  const fs::path bak1 = withSuffix(path, ".bak1");
  fs::path target = bak;
  if (AM_STD::somethingStandsAt(bak)) {
    if (!AM_STD::somethingStandsAt(bak1)) {
      target = bak1;
    } else {
      // target still names ".bak" on this branch. A missing ".bak2" is no error: fs::remove just
      // returns false for it.
      for (const fs::path& old : {bak, bak1, withSuffix(path, ".bak2")}) fs::remove(old);
    }
  }
  // A copy, not a rename: the preset stays in place until its new content replaces it whole.
  fs::copy_file(path, target, fs::copy_options::overwrite_existing);
}

// ---- Folders and targets

PresetFileFolder* ModulePresetList::defaultSaveFolder() const {
  // The cast gives null for a null folder and for one that isn't a file folder, so each lookup
  // below can pass its result in unchecked and the next fallback takes over.
  auto fileFolder = [](PresetFolder* folder) { return dynamic_cast<PresetFileFolder*>(folder); };
  PresetFileFolder* candidate = fileFolder(currentFolder());
  // The fallbacks run from the most specific place to the most general: the current folder, the
  // folder of the current preset's row, the folder path remembered for that preset, the selected
  // folder, and last a top folder.
  if (!candidate)
    if (const PresetListItem* item = findCurrentPresetIndex().first; item && item->folder())
      candidate = fileFolder(folderAtTreePath(item->folder()->treePath()));
  if (!candidate && !mCurrentPresetFolderPath.empty())
    candidate = fileFolder(folderAtTreePath(mCurrentPresetFolderPath));
  if (!candidate && !mSelectedFolderPath.empty()) candidate = fileFolder(selectedFolder());
  PresetFileFolder* user = nullptr;
  PresetFileFolder* local = nullptr;
  // The conditional picks which of the two pointers is assigned. Every top folder not named "User"
  // lands in local, and with several of them the last one stays.
  for (PresetFileFolder* top : domainFileFolders()) (top->name() == "User" ? user : local) = top;
  if (!candidate) candidate = user ? user : local;
  // If user is set, candidate can't be null here, because the line above falls back to user. The
  // preference redirects the save only when the candidate lies outside the user folder and the
  // rule isn't suspended.
  if (user && mPreferences.alwaysSaveIntoUserFolder.value() && !mUserFolderRuleSuspended &&
      !liesWithin(candidate, user))
    return user;
  return candidate;
}

std::optional<fs::path> ModulePresetList::nksPresetFolder(const fs::path& relative) const {
  const ProductIdentity identity = mViewMan.session().productIdentity();
  const std::optional<fs::path> folder =
      SFindDirectory(AM_STD::kFolderNks, 0, identity.makerName, identity.productFolderName, "",
                     AM_STD::kMustExist);
  if (!folder) {
    AM_STD::debugPrintf("AM_FileErr occurred while trying to get the NKS preset folder");
    return std::nullopt;
  }
  std::error_code error;
  // The overload with an error code doesn't throw; the error is judged below, after the
  // permissions have been logged.
  const fs::perms perms = fs::status(*folder, error).permissions();
  const std::string text = AM_STD::permissionsText(perms);
  const std::string shown = AM_Presets::narrowPath(*folder);
  AM_STD::debugPrintf("%s - %s", shown.c_str(), text.c_str());
  const fs::perms needed = fs::perms::owner_read | fs::perms::owner_write;
  // Both owner bits are required, so the masked value is compared with the whole mask and not with
  // zero. A read-only folder gives 0400 against 0600 and is refused.
  if (error || (perms & needed) != needed) {
    AM_STD::debugPrintf("No permission to save in nks preset directory: '%s' - %s", shown.c_str(),
                        text.c_str());
    return std::nullopt;
  }
  return *folder / relative;
}

// Turns the export format into extension, kind and path. An empty path means there is nowhere to
// write, and the caller must check for it. The fallback extension of format 0 has no dot while the
// others do, so writePresetFile normalizes it before asking the library.
PresetSaveTarget ModulePresetList::makeSaveTarget(const std::string& name,
                                                  const PresetFolder* folder,
                                                  std::int32_t exportFormat) const {
  PresetSaveTarget target;
  AM_View_Interface* vi = mViewMan.values();
  switch (exportFormat) {
    case 0:
      target.extension = vi ? vi->getPresetExtension() : "qvp";
      target.kind = PresetSaveTarget::kNativeData;
      break;
    case 3:
      target.extension = mViewMan.session().productIdentity().instrument ? ".nksf" : ".nksfx";
      target.kind = PresetSaveTarget::kNks;
      break;
    case 45:
      target.extension = ".repatch";
      target.kind = PresetSaveTarget::kRepatch;
      break;
    default:
      target.extension = ".qvp";
      target.kind = PresetSaveTarget::kStateText;
      break;
  }
  // An NKS file goes to the NKS folder, whatever folder was passed in. Without access to it the
  // path stays empty, and writePresetFile shows its own dialog for that case.
  if (target.kind == PresetSaveTarget::kNks) {
    if (auto path = nksPresetFolder(AM_Presets::widePath(name + target.extension)))
      target.path = *path;
  } else if (const auto* onDisk = dynamic_cast<const PresetFileFolder*>(folder)) {
    // A folder that isn't a file folder has no place on disk, so the cast fails and the path stays
    // empty.
    target.path = AM_STD::withExtension(onDisk->fileSystemPath(), name, target.extension);
  }
  return target;
}

// The result points into mItems, so use it before the list is reloaded again.
const PresetListItem* ModulePresetList::findItemByPresetID(std::optional<std::int64_t> presetId,
                                                           bool refresh) {
  // The reload comes before the ID is checked: writePresetFile also calls this without an ID and
  // still needs the rows brought up to date.
  if (refresh && currentFolder()) reloadItems();
  if (!presetId) return nullptr;
  for (const PresetListItem& item : mItems)
    if (item.data() && item.data()->id == *presetId) return &item;
  return nullptr;
}

// ---- Saving

bool ModulePresetList::savePreset(const std::string& name, bool overwriteSilently, bool keepCurrent,
                                  PresetFolder* folder) {
  if (!AM_STD::isValidFileName(name)) {
    mViewMan.session().queueMessageBox(kSavingPresetFailed,
                                       "The name '" + name + "' can't be used.");
    return false;
  }
  // Checked again after trimming, because " .. " turns into "..", which names a folder and not a
  // file.
  const std::string cleaned = AM_STD::trimmedName(name);
  if (cleaned.empty() || cleaned == "." || cleaned == "..") {
    mViewMan.session().queueMessageBox(kSavingPresetFailed,
                                       "The name '" + name + "' can't be used.");
    return false;
  }
  mApplyingPendingPreset = true;
  // Resets the flag on every way out of the function, including an exception from one of the
  // writers.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{mApplyingPendingPreset};
  switch (kind()) {
    case AM_ViewPresetList::kKindMain:
    case 1:
      return writePresetFile(cleaned, overwriteSilently, keepCurrent, folder);
    // Module presets take just the name: the silent overwrite, keepCurrent and the folder have no
    // effect on them.
    case AM_ViewPresetList::kKindModule:
      return saveModulePreset(cleaned);
    default:
      return false;
  }
}

bool ModulePresetList::writePresetFile(const std::string& name, bool overwriteSilently,
                                       bool keepCurrent, PresetFolder* inFolder) {
  PresetFolder* folder = inFolder ? inFolder : defaultSaveFolder();
  AM_View_Interface* vi = mViewMan.values();
  if (!folder || !vi) return false;
  const PresetSaveTarget target = makeSaveTarget(name, folder, vi->getPresetFormat());
  if (target.kind == PresetSaveTarget::kNks && target.path.empty()) {
    AM_STD::runDialog("Error", "Can't access NKS directory", {"OK"}, 4);
    return false;
  }
  if (target.path.empty()) return false;
  const std::string shownPath = AM_Presets::narrowPath(target.path);
  const std::string extension = presetExtensionWithDot(target.extension);
  const bool exists = AM_STD::somethingStandsAt(target.path);
  // A new file and a silent overwrite both get the test write. Once the user has chosen "Backup +
  // Save" or "Overwrite", it is skipped.
  bool testFirst = true;
  std::optional<std::int64_t> existingId;
  if (exists) {
    if (!overwriteSilently) {
      const std::optional<bool> test = answerPresetExists(mViewMan, name, target.path, "Patch");
      if (!test) return false;
      testFirst = *test;
    }
    // This ID decides later between updating the library's row and adding one. It stays empty when
    // the file exists on disk but the library has no row for it.
    if (AM_Presets::Database::Impl* impl = library() ? &library()->impl() : nullptr)
      existingId = impl->findPresetID(name, extension, folder->treePath());
  }
  if (testFirst && !testWriteOrTell(mViewMan, target.path)) return false;

  // The state names its own file and folder, so they go to the core before the state is taken;
  // a failed write puts everything back.
  const std::string oldFile = readCoreText("PFile");
  const std::string oldFolderText = readCoreText("PFold");
  const std::string oldName = currentPresetName();
  const std::string oldExtension = currentExtension();
  const std::optional<std::int64_t> oldId = mCurrentPresetId;
  const fs::path oldPresetFolder = mCurrentPresetFolderPath;
  const fs::path oldShown = mCurrentFolderPath;
  const fs::path oldSelected = mSelectedFolderPath;
  const std::vector<fs::path> oldSelection = mSelection;

  sendFolderToAudioMan(folder);
  // -1 stands for "no library ID yet"; the real one is set after the file has been entered. A
  // ".repatch" is an export, so it doesn't become the current preset.
  if (target.kind != PresetSaveTarget::kRepatch) setCurrentPreset(name, target.extension, -1);
  sendPresetNameToAudioMan(name, target.extension);
  bool ok = false;
  {
    // The block limits the flag to taking and writing the state. It is back to 0 before the
    // rollback or the library work starts.
    CoreFlag instance(vi, "0Instnc");
    switch (target.kind) {
      case PresetSaveTarget::kNativeData:
        // Must come before getPresetFileChunk, so that the chunk is taken with the meta texts
        // already empty.
        clearMetaParams();
        ok = writeStateFile(target.path, vi->getPresetFileChunk());
        break;
      case PresetSaveTarget::kStateText:
        ok = writeStateFile(target.path,
                            vi->getStateInfo(std::string(AM_PresetVocabulary::kPresets).c_str()));
        break;
      case PresetSaveTarget::kNks:
        ok = saveNksPreset(name, target.path);
        break;
      case PresetSaveTarget::kRepatch:
        ok = writeStateFile(target.path, vi->exportDevicePatch());
        break;
      default:
        break;
    }
  }
  if (!ok) {
    {
      LoadingGuard loading(*this);
      // Qualified, so the base class version runs, here under the loading guard. It takes a plain
      // number, which turns a missing ID into -1; the next assignment puts the original optional
      // back.
      AM_ViewPresetList::setCurrentPreset(oldName, oldExtension, oldId.value_or(-1));
    }
    mCurrentPresetId = oldId;
    mCurrentPresetFolderPath = oldPresetFolder;
    mCurrentFolderPath = oldShown;
    mSelectedFolderPath = oldSelected;
    // The folder paths are restored before the reload and the selection after it, so the rows are
    // read with the old paths in place and the old selection has the last word.
    reloadItems();
    mSelection = oldSelection;
    writeCoreText("PFold", oldFolderText);
    writeCoreText("PFile", oldFile);
    broadcastPresetsChanged(false);
    return false;
  }
  // The NKS file lies outside the folder passed to the library, so neither the library nor the
  // list has anything to take up.
  if (target.kind == PresetSaveTarget::kNks) return true;

  // Compared now, because the reload and showFolder further down may change what is shown.
  const bool inside = liesWithin(folder, selectedFolder());
  std::optional<std::int64_t> presetId;
  try {
    // Also while a scan runs: the scan may have passed the folder already.
    AM_Presets::Database::Impl* impl = library() ? &library()->impl() : nullptr;
    // A file the library already knows keeps its row and its ID. A new file gets a row, and so
    // does one that was on disk but unknown to the library.
    if (exists && existingId) {
      if (impl) impl->updatePresetFile(*existingId, target.path);
      presetId = existingId;
    } else {
      if (impl && isNotAppleDoubleFile(target.path)) {
        presetId = impl->addPresetFile(target.path, std::nullopt);
        impl->bumpChangeCounter();
        notifyUpdatesBegin();
        notifyUpdatesEnd();
      }
      // Replaces the provisional -1 with the new row's ID. Without a library, presetId is empty
      // and -1 remains.
      if (!keepCurrent) setCurrentPreset(name, target.extension, presetId.value_or(-1));
    }
  } catch (const std::exception& e) {
    // The file is saved; the next scan enters it.
    AM_STD::debugPrintf("ERROR: the library could not take '%s': %s", shownPath.c_str(), e.what());
  }
  const PresetListItem* shown = findItemByPresetID(presetId, true);
  // The list moves to the target folder only if that folder lies within the selected one, isn't
  // already open, and the new preset isn't among the reloaded rows. Saving into "User/Bass" with
  // "User" selected is such a case.
  if (inside && folder != currentFolder() && !keepCurrent && !shown) {
    showFolder(folder, 1);
    broadcast(kFolderRowsChanged, 0, this);
  }
  notifyDatabaseState();
  return true;
}

bool ModulePresetList::saveNksPreset(const std::string& name, const fs::path& path) {
  AM_View_Interface* vi = mViewMan.values();
  if (!vi) return false;
  // Remembers whether each parameter exists, since readCoreText returns just a text; a missing
  // parameter is then neither emptied nor restored.
  const bool hasFolder = coreParameter("PFold") != nullptr;
  const bool hasShown = coreParameter("DFold") != nullptr;
  const std::string folderText = readCoreText("PFold");
  const std::string shownText = readCoreText("DFold");
  // The file must not carry this machine's folder paths.
  if (hasFolder) writeCoreText("PFold", "");
  if (hasShown) writeCoreText("DFold", "");
  bool ok = false;
  // Exceptions are caught inside the function so that the two folder texts are put back below
  // after a failed write too.
  try {
    AM_Presets::NksPresetSave save;
    save.name = name;
    const ProductIdentity identity = mViewMan.session().productIdentity();
    save.pluginName = identity.name;
    save.instrument = identity.instrument;
    if (const PluginDefinition* definition = findPluginDefinitionByName(identity.name))
      save.pluginId = definition->pluginId;
    // Has to be taken after the folder texts were emptied, or the paths would be part of the
    // state.
    save.state = vi->getStateInfo(moduleName().c_str());
    vi->getControllerLayout(kNksLayoutRequest, kNksPageSize, save.layout);
    // save.tags borrows the library's own taxonomy, which must stay alive until writeNksPreset
    // returns. Without a usable library or a loaded taxonomy it isn't set.
    if (AM_Presets::Database::Impl* impl = usableLibrary(); impl && impl->taxonomyLoaded())
      save.tags = &impl->taxonomy();
    AM_Presets::writeNksPreset(path, save);
    ok = true;
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("Error while trying to write nks file! %s\n", e.what());
  }
  if (hasShown) writeCoreText("DFold", shownText);
  if (hasFolder) writeCoreText("PFold", folderText);
  return ok;
}

bool ModulePresetList::saveModulePreset(const std::string& name) {
  AM_View_Interface* vi = mViewMan.values();
  if (!vi) return false;
  // The state is taken before anything is asked or written, so an empty one ends the save with the
  // old file untouched and no question shown.
  const std::string state = vi->getStateInfo(moduleName().c_str());
  if (state.empty()) {
    AM_STD::debugPrintf("Error can't save module preset: state empty.");
    return false;
  }
  // Unlike writePresetFile, this has no fallback: without a file folder open in the list, the save
  // is refused.
  const auto* folder = dynamic_cast<const PresetFileFolder*>(currentFolder());
  if (!folder) {
    AM_STD::debugPrintf("Error can't save module preset: no target folder selected.");
    return false;
  }
  const fs::path path = AM_STD::withExtension(folder->fileSystemPath(), name, ".qvp");
  bool testFirst = true;
  if (AM_STD::somethingStandsAt(path)) {
    const std::optional<bool> test = answerPresetExists(mViewMan, name, path, "Module Patch");
    if (!test) return false;
    testFirst = *test;
  }
  if (testFirst && !testWriteOrTell(mViewMan, path)) return false;
  if (!writeStateFile(path, state)) return false;
  // The rows must be refreshed first, because itemAtPath below looks for the new file among them.
  refreshPresetList(true);
  {
    LoadingGuard loading(*this);
    AM_ViewPresetList::setCurrentPreset(name, currentExtension(), -1);
  }
  mSelection.clear();
  addToSelection(itemAtPath(path));
  broadcastPresetsChanged(true);
  return true;
}

std::string ModulePresetList::proposeSaveName(const std::string& name) const {
  std::string start = name;
  if (start.empty()) start = mPresetTypeName;
  if (start.empty()) start = "...";
  const PresetFileFolder* folder = defaultSaveFolder();
  // Without the generational preference the name is returned as it is, even if a file of that name
  // exists; the question about replacing it comes at the save.
  if (!mPreferences.generationalSave.value() || mGenerationalSaveSuspended || !folder) return start;
  std::string extension = currentExtension();
  // "host" is no file ending, so such a preset is checked against ".qvp" files instead.
  if (extension == "host" || extension.empty()) extension = ".qvp";
  extension = presetExtensionWithDot(extension);
  try {
    if (!AM_STD::somethingStandsAt(
            AM_STD::withExtension(folder->fileSystemPath(), start, extension)))
      return start;
    // A maximum of 0 or less means that the name length has no limit.
    const std::size_t limit =
        maxNameLength() > 0 ? std::size_t(maxNameLength()) : AM_STD::kNoNameLimit;
    // stem() drops just the last extension, so a dot inside the name survives: "Pad.1.qvp" gives
    // "Pad.1".
    return AM_STD::makeUniqueNumberedPath(folder->fileSystemPath(), start, limit, extension)
        .stem()
        .string();
  } catch (const std::exception& e) {
    // A folder that can't be examined costs only the numbering; the caller still gets a name to
    // offer.
    AM_STD::debugPrintf("proposeSaveName '%s': %s", start.c_str(), e.what());
    return start;
  }
}

// All or nothing: the first loop looks for all seven parameters, and if one is missing none is
// emptied. Merging the loops could leave some texts cleared and others not.
void ModulePresetList::clearMetaParams() {
  static constexpr const char* kMeta[] = {"MetaA",   "MetaD", "MetaH",  "MetaB",
                                          "MetaCat", "MetaF", "MetaCha"};
  for (const char* name : kMeta)
    if (!coreParameter(name)) return;
  for (const char* name : kMeta) writeCoreText(name, "");
}
