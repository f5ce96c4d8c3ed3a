// Loading presets into the engine: list items and files by path, the readers by list kind and
// extension (the formats themselves are PresetFileReaders.h), module presets, tuning files, the
// revert to the snapshot, and the NKS preset folder.
//
// A load reads the file first and changes the list only when its state went to the engine: a
// file that fails leaves the current preset, the core's "PFile" and "PFold", the selection and
// the undo history as they were, and tells the engine nothing.
#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_PluginDefinition.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetVocabulary.h"
#include "AM_TuningFile.h"
#include "AM_UndoObject.h"
#include "AM_View_Interface.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PresetFileReaders.h"
#include "PresetListSettings.h"
#include "ProcessDescription.h"

namespace fs = std::filesystem;

namespace {

constexpr float kMaxTuningValue = 150.0f;

const char* const kOutdatedTitle = "Plug-In too old for Preset!";
const char* const kOutdatedText =
    "This preset was created with a much newer software version. It may not sound as "
    "intended.\n\nPlease download the latest update of the instrument from the maker's web "
    "site, www.qorv.example.";

// The whole-state undo record of a load, kept only when the load succeeds.
class PendingUndo {
 public:
  // The record is made right here, so the object must be created before the engine gets the new
  // state. Destroyed without push, it leaves the history untouched.
  explicit PendingUndo(AM_IViewParts& viewMan)
      : mViewMan(viewMan),
        mRecord(std::make_unique<AM_ViewControl_StateUndo>(&viewMan, viewMan.tree().getRoot())) {}
  // Enters the history; commit ends the step once the list shows the new preset.
  void push() { mViewMan.undos().pushUndo(mRecord.release()); }
  void commit() { mViewMan.undos().commitUndo(); }

 private:
  AM_IViewParts& mViewMan;
  // Empty after push, which hands the record over to the undo history; push may therefore run only
  // once.
  std::unique_ptr<AM_ViewControl_StateUndo> mRecord;
};

}  // namespace

// Loads the item's file and then moves the list along: folder, current preset, selection and news,
// in that order. Returns false with the list unchanged when the item has no data or the file
// fails.
bool ModulePresetList::loadPresetItem(const PresetListItem& item) {
  const PresetListItem::Data* data = item.data();
  if (!data) return false;
  // Copied: the load may rebuild the items.
  const fs::path path = item.fullPath();
  const std::string name = data->name, extension = data->extension;
  // An item without a folder gives an empty path.
  const fs::path folderPath = item.folder() ? item.folder()->treePath() : fs::path();
  const std::optional<std::int64_t> presetId = data->id;

  PendingUndo undo(mViewMan);
  LoadingGuard loading(*this);
  if (!loadFile(path)) return false;
  undo.push();
  // The folder on show stays if it also lists the preset, as a search might, so a load does not
  // throw the user out of it. Otherwise the list changes to the preset's own folder.
  if (!AM_Presets::sameDatabasePath(folderPath, mCurrentFolderPath)) {
    const bool listed = std::any_of(mItems.begin(), mItems.end(), [&](const PresetListItem& i) {
      return i.data() && i.data()->id == *presetId;
    });
    if (mCurrentFolderPath.empty() || !listed) {
      mCurrentFolderPath = folderPath;
      reloadItems();
    }
  }
  makeCurrent(name, extension, folderPath, presetId);
  // Uses the copied path, because reloadItems above may have destroyed the item.
  mSelection.assign(1, path);
  broadcast(PresetListMessage::kSelection, 0, this);
  announceLoad();
  // Last, when the list already shows the new preset, so the whole load is one undo step.
  undo.commit();
  return true;
}

// A file the list shows is loaded as its item. Another file gets its id and folder from the
// library, or neither if the library doesn't know it. Without a usable library, the previous id
// and folder are kept.
bool ModulePresetList::loadPresetFromPath(const fs::path& path) {
  std::optional<std::int64_t> presetId = mCurrentPresetId;
  fs::path folderPath = mCurrentPresetFolderPath;
  if (AM_Presets::Database::Impl* impl = usableLibrary()) {
    if (const PresetListItem* item = itemAtPath(path)) return loadPresetItem(*item);
    presetId = impl->presetIDForFile(path);
    folderPath = presetId ? impl->toDatabasePath(path.parent_path()) : fs::path();
  }
  // "Pad.qvp" gives the name "Pad" and the extension ".qvp", dot included.
  const std::string name = AM_Presets::narrowPath(path.stem());
  const std::string extension = AM_Presets::narrowPath(path.extension());

  PendingUndo undo(mViewMan);
  LoadingGuard loading(*this);
  if (!loadFile(path)) return false;
  undo.push();
  makeCurrent(name, extension, folderPath, presetId);
  // The list changes folder only when the preset's folder is known and the present list does not
  // contain the preset.
  if (!folderPath.empty() && !AM_Presets::sameDatabasePath(folderPath, mCurrentFolderPath)) {
    const bool listed = presetId && std::any_of(mItems.begin(), mItems.end(), [&](const auto& i) {
                          return i.data() && i.data()->id == *presetId;
                        });
    if (!listed) {
      mCurrentFolderPath = folderPath;
      reloadItems();
    }
  }
  // No list item was found for this path, so nothing is selected.
  mSelection.clear();
  broadcast(PresetListMessage::kSelection, 0, this);
  announceLoad();
  undo.commit();
  return true;
}

void ModulePresetList::makeCurrent(const std::string& name, const std::string& extension,
                                   const fs::path& folderTreePath,
                                   const std::optional<std::int64_t>& presetId) {
  // The base class takes a plain number, with -1 for a preset that has no id; mCurrentPresetId
  // keeps the difference as an empty optional.
  AM_ViewPresetList::setCurrentPreset(name, presetExtensionWithDot(extension),
                                      presetId.value_or(-1));
  mCurrentPresetId = presetId;
  mCurrentPresetFolderPath = folderTreePath;
}

// Called after makeCurrent, so the news goes out with the new preset in place. The name and folder
// are sent only for the presets module; the other lists just broadcast.
void ModulePresetList::announceLoad() {
  if (moduleName() == AM_PresetVocabulary::kPresets) {
    sendPresetNameToAudioMan();
    sendFolderToAudioMan();
  }
  broadcastPresetsChanged(true);
  if (AM_View_Interface* vi = mViewMan.values())
    vi->messageToInterCom("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
}

bool ModulePresetList::loadFile(const fs::path& path) {
  // Held for the whole load. It is recursive, so code called from here on the same thread may lock
  // it again.
  std::lock_guard<std::recursive_mutex> lock(presetMutex());
  try {
    bool loaded = false;
    // The kind of list chooses the reader, and only kinds 0 and 1 then look at the extension. An
    // unknown kind fails without a log line.
    switch (kind()) {
      case 0:
      case 1:
        loaded = loadPresetByExtension(path);
        break;
      case AM_ViewPresetList::kKindModule:
        loaded = loadModulePreset(path);
        break;
      case AM_ViewPresetList::kKindTuning:
        loaded = loadTuningFile(path);
        break;
      default:
        return false;
    }
    // The check has to follow the load, since it reads a parameter of the state just handed on.
    // The message is only a notice: the preset still counts as loaded.
    if (loaded) {
      AM_View_Interface* vi = mViewMan.values();
      const ParameterInfo* outdated = coreParameter("outDtd");
      if (vi && outdated && vi->getParameterValue(outdated->ParamID, false) != 0.0f)
        mViewMan.session().queueMessageBox(kOutdatedTitle, kOutdatedText);
    }
    return loaded;
  } catch (const std::exception&) {
  } catch (...) {
    // Nothing may leave a load: the editor's timer or a host call is above it.
  }
  // Reached only after an exception; a reader that merely returns false has left through the
  // return above.
  AM_STD::debugPrintf("Error: could not load path %s\n", AM_Presets::narrowPath(path).c_str());
  return false;
}

// Without the values interface the state goes nowhere, and the caller is not told.
void ModulePresetList::handStateOn(const char* data, std::int32_t size) {
  if (AM_View_Interface* vi = mViewMan.values()) vi->setStateInfo(data, size, moduleName().c_str());
}

bool ModulePresetList::loadPresetByExtension(const fs::path& path) {
  if (!checkFileExists(path, true)) return false;
  // Looked up by the list's product name first, then by the session's. If both fail, the reader
  // gets plug-in id 0.
  const PluginDefinition* definition = findPluginDefinitionByName(mProductName.c_str());
  if (!definition)
    definition = findPluginDefinitionByName(mViewMan.session().getProcessDescription().productName);
  std::optional<PresetFileState> state =
      PresetFileReaders::readByExtension(path, definition ? definition->pluginId : 0);
  // Leaves before anything is sent, so a file that cannot be read does not touch the engine.
  if (!state) return false;
  handStateOn(state->data(), state->size());
  // Name and extension are passed explicitly: the list still holds the previous preset, as
  // makeCurrent runs only after loadFile has returned.
  sendPresetNameToAudioMan(AM_Presets::narrowPath(path.stem()),
                           AM_Presets::narrowPath(path.extension()));
  sendFolderToAudioMan();
  return true;
}

bool ModulePresetList::loadModulePreset(const fs::path& path) {
  if (!checkFileExists(path, true)) return false;
  std::optional<PresetFileState> state = PresetFileReaders::readQvp(path);
  if (!state) {
    AM_STD::debugPrintf("Error while loading '%s': %s", AM_Presets::narrowPath(path).c_str(),
                        "no module state");
    return false;
  }
  handStateOn(state->data(), state->size());
  // Comes after the state is handed on, so that the refresh reads the new values. A module that is
  // not found only skips the refresh; the load still succeeds.
  if (AM_View_Interface* vi = mViewMan.values())
    if (const AM_ModuleDescription* module = vi->findModuleInfo(moduleName().c_str()))
      vi->refreshModuleParameters(module->moduleId);
  return true;
}

bool ModulePresetList::loadTuningFile(const fs::path& path) {
  AM_View_Interface* vi = mViewMan.values();
  // The bound parameter counts from 1, with 0 or less for none: a value of 1 asks for index 0.
  const ParameterInfo* tuning =
      vi && boundParameter() > 0 ? vi->getParameterInfo(boundParameter() - 1, false) : nullptr;
  if (!tuning) {
    AM_STD::debugPrintf("Error can't load tuning: Tune Parameter ID not set.");
    return false;
  }
  if (!checkFileExists(path, true)) return false;
  AM_FileView file = AM_FileView::open(path);
  if (!file) {
    AM_STD::debugPrintf("Error while loading '%s': %s", AM_Presets::narrowPath(path).c_str(),
                        "the file cannot be read");
    return false;
  }
  // Copied into a string because the reader wants text ending in a null character, which the
  // file's bytes need not have.
  const std::string text(file.data(), std::size_t(file.size()));
  float values[kTuningNotes];
  readTuningFile(values, text.c_str());
  // The parameter copies its whole size from the value: never less than the 128 values.
  const std::size_t capacity = tuning->maxValue > 0.0f ? std::size_t(tuning->maxValue) : 0;
  // The capacity is in bytes, rounded up to whole floats of 4 bytes: 1024 gives 256 floats, 513
  // gives 129, and 0 falls back to the 128 notes. Floats beyond the notes stay 0.
  std::vector<float> block(std::max<std::size_t>(kTuningNotes, (capacity + 3) / 4), 0.0f);
  // Only the upper end is limited: 180 becomes 150, while lower values pass unchanged.
  for (int note = 0; note < kTuningNotes; ++note)
    block[std::size_t(note)] = std::min(values[note], kMaxTuningValue);
  vi->view_setParameter(tuning->ParamID, block.data());
  return true;
}

// Hands the snapshot's state to the engine and makes its preset current again; without a snapshot
// it does nothing.
void ModulePresetList::revertToSnapshot() {
  if (!mRevertSnapshot) return;
  // A copy, so the values stay valid if the steps below replace the member.
  const PresetRevertSnapshot snapshot = *mRevertSnapshot;
  // The undo step holds the state from before the revert (taken before anything changes).
  PendingUndo undo(mViewMan);
  // Pushed at once, unlike in the loads: no file has to be read first that could fail.
  undo.push();
  LoadingGuard loading(*this);
  handStateOn(snapshot.state.data(), std::int32_t(snapshot.state.size()));
  AM_ViewPresetList::setCurrentPreset(snapshot.name, snapshot.extension,
                                      snapshot.presetId.value_or(-1));
  mCurrentPresetId = snapshot.presetId;
  // A snapshot without a folder leaves the present one in force.
  if (!snapshot.folderTreePath.empty()) mCurrentPresetFolderPath = snapshot.folderTreePath;
  // If another folder is on show, the list changes to the preset's folder before the selection is
  // made from its items.
  if (!mCurrentPresetFolderPath.empty() &&
      !AM_Presets::sameDatabasePath(mCurrentFolderPath, mCurrentPresetFolderPath)) {
    mCurrentFolderPath = mCurrentPresetFolderPath;
    refreshPresetList(true);
    sendFolderToAudioMan();
    broadcast(PresetListMessage::kFolderShown, 0, mShortName.c_str());
  }
  if (moduleName() == AM_PresetVocabulary::kPresets) {
    sendPresetNameToAudioMan();
    sendFolderToAudioMan();
  }
  mSelection.clear();
  // Looked up only after the refresh above, which may rebuild mItems and would leave an earlier
  // pointer dangling.
  const PresetListItem* carrier = nullptr;
  if (mCurrentPresetId)
    for (const PresetListItem& item : mItems)
      if (item.data() && item.data()->id == *mCurrentPresetId) carrier = &item;
  addToSelection(carrier);
  broadcastPresetsChanged(true);
  undo.commit();
}
