// AM_AudioMan: MIDI programs (every preset file of the product's "MIDI Programs" folder, recalled
// by program change within the bank that bank select chose) and the MIDI settings.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AM_AtomicFile.h"
#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_InterComObject.h"
#include "AM_MidiPrograms.h"
#include "AM_ParaMan.h"
#include "AM_PreferencesAudio.h"
#include "AM_RealtimeLog.h"
#include "AM_TextUtils.h"
#include "MidiAssignMap.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlainProgramsProductName = "AM_Plugin";
constexpr const char* kBankCacheName = "Midi.Bank.Cache.txt";

bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

void AM_AudioMan::createMidiPrograms() {
  AM_STD::debugPrintf("void AM_AudioMan::createMidiPrograms()");
  // Loading the programs changes the state: the current one comes back at the end.
  std::int32_t keptLength = 0;
  const AM_StateText kept = getStateInfo(keptLength, 0, nullptr);

  if (mCountedInRecord) {
    std::vector<MidiProgramEntry> programs;
    std::vector<fs::path> folders;
    const auto root = SFindDirectory(AM_STD::kFolderMidiPrograms, 0, mProcessDescription.maker,
                                     mProcessDescription.productName, "", AM_STD::kMustExist);
    if (root) {
      try {
        folders = AM_STD::listVisibleEntriesSorted(*root);
        if (!folders.empty() && (folders.size() > 1 || isFolder(folders.front()))) {
          createMidiBank(folders, 0, programs);
          std::int32_t bank = 1;
          for (const fs::path& entry : folders) {
            if (!isFolder(entry)) continue;
            createMidiBank(AM_STD::listVisibleEntriesSorted(entry), bank++, programs);
          }
        }
      } catch (const std::exception& error) {
        AM_STD::debugPrintf("ERROR: Could not list the MIDI programs - %s", error.what());
      }
    }
    AM_MidiPrograms::publish(mPluginId, std::move(programs), std::move(folders));
  }

  if (kept) setStateInfo(kept->data(), keptLength, 0);
}

void AM_AudioMan::createMidiBank(const std::vector<fs::path>& paths, std::int32_t bank,
                                 std::vector<MidiProgramEntry>& programs) {
  AM_STD::debugPrintf("void AM_AudioMan::createMidiBank()");
  const ParameterInfo* folderInfo = findParameter("PCore", "PFold");
  const ParameterInfo* displayInfo = findParameter("PCore", "DFold");
  std::int32_t program = 0;
  for (const fs::path& path : paths) {
    if (isFolder(path)) continue;
    const std::string extension = path.extension().string();
    if (extension != ".qvp" && extension != ".fxp") continue;
    const std::int32_t number = program++;
    // A file that cannot be loaded would only repeat the previous program's values.
    if (!loadPreset(path)) continue;

    if (folderInfo) {
      // Both texts are cut to the capacity of "PFold".
      const auto capacity = std::size_t(std::max(folderInfo->maxValue, 0.f));
      std::vector<char> folder(capacity, 0);
      const std::string text = path.parent_path().string();
      if (capacity > 0) AM_STD::copyTextToField(folder.data(), capacity, std::string_view(text));
      setParameterValueComplex(folderInfo->ParamID, folder.data(), std::int32_t(capacity));
      if (displayInfo) {
        const auto displayCapacity = std::size_t(std::max(displayInfo->maxValue, 0.f));
        folder.resize(std::max(displayCapacity, capacity), 0);
        setParameterValueComplex(displayInfo->ParamID, folder.data(),
                                 std::int32_t(std::min(displayCapacity, folder.size())));
      }
    }

    MidiProgramEntry entry;
    const std::string fileName = path.filename().string();
    char name[256] = {};
    AM_STD::sprintf(name, "%d:%d %s", bank, number, fileName.c_str());
    setCurrentPresetName(name);
    AM_STD::removeKnownExtension(name, kPresetExtensions);
    AM_STD::copyTextToField(entry.name, 63, name);  // 62 bytes; the field stays terminated

    std::int32_t snapshotSize = 0;
    if (mParaMan) {
      std::lock_guard<std::recursive_mutex> guard(mStateLock);
      std::int32_t stateSize = 0;
      // The snapshot is built in the state buffer that getState sizes.
      mParaMan->getState(stateSize, 0, nullptr);
      const std::uint8_t* snapshot = mParaMan->getBinaryState(snapshotSize);
      if (snapshot && snapshotSize > 0) {
        entry.snapshot.assign(snapshot, snapshot + snapshotSize);
        entry.snapshot.resize(std::size_t(snapshotSize) + 4, 0);
      }
    }
    if (snapshotSize <= 0) continue;
    entry.path = path;
    entry.bank = bank;
    entry.program = number;
    entry.snapshotSize = snapshotSize;
    programs.push_back(std::move(entry));
  }
}

bool AM_AudioMan::setMidiProgram(std::int32_t program, char* nameOut, std::size_t nameSize) {
  AM_STD::RealtimeLog::shared().post("AM_AudioMan::setMidiProgram( int inProgram, char* outText )");
  mActivity.store(1.f, std::memory_order_relaxed);
  if (!mCountedInRecord || !mParaMan) return false;
  AM_MidiPrograms::Reader reader(mPluginId);
  const MidiProgramEntry* entry = reader.find(midiBank(), program);
  if (!entry) return false;
  // A state load or save running on another thread owns the parameters: rather than wait for
  // it (this is normally the audio thread), the program is left to the timer step.
  std::unique_lock<std::recursive_mutex> lock(mStateLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    mPendingProgram.store(program, std::memory_order_release);
    AM_STD::RealtimeLog::shared().post("MIDI program %d waits for a state operation", program);
    return false;
  }
  if (nameOut && nameSize > 0) {
    const std::size_t n = AM_STD::utf8CutLength(
        std::string_view(entry->name, ::strnlen(entry->name, sizeof entry->name)), nameSize - 1);
    std::memcpy(nameOut, entry->name, n);
    nameOut[n] = 0;
  }
  mPendingProgram.store(-1, std::memory_order_release);  // this change comes after it
  startOutputFade();  // the render holds the output silent, then fades it back in
  setSoundEdited(false);
  mParaMan->setBinaryState(entry->snapshot.data(), std::size_t(entry->snapshotSize));
  return true;
}

void AM_AudioMan::saveMidiSettings() {
  if (std::strcmp(mProcessDescription.productName, kPlainProgramsProductName) == 0) return;
  if (mCountedInRecord && mAudioPreferences) {
    if (const auto path = mAudioPreferences->midiAssignFilePath()) {
      if (MidiAssignMap* map = mAudioPreferences->midiAssignMap()) {
        if (!map->writeFile(*path, this))
          AM_STD::debugPrintf("ERROR: Can't write MIDI Assign file '%s'", path->string());
      }
      mAudioPreferences->sendUpdateMessage(mInterCom);
    }
  }
  const auto root = SFindDirectory(AM_STD::kFolderMidiPrograms, 0, mProcessDescription.maker,
                                   mProcessDescription.productName, "", AM_STD::kMustExist);
  if (!root) return;
  const std::string text = AM_MidiPrograms::bankCacheText(AM_MidiPrograms::bankFolders(mPluginId));
  // Written to a temporary file and renamed: a reader never sees half a cache.
  std::string error;
  AM_STD::debugPrintf("WRITING midiBankCache");
  if (!AM_STD::replaceFileContents(*root / kBankCacheName, text, error))
    AM_STD::debugPrintf("Can't open midiBankCacheFile for writing (%s)", error);
}
