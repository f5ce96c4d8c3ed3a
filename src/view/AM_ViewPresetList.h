#pragma once
// AM_ViewPresetList: what the view framework asks of a module's preset list (the preset
// browser's list controller implements it; the view framework cannot include the browser). The
// editor parameter provider creates the lists through the preset manager and finds them by name;
// the timer step steps the list "Presets" through its presets; the editor's preferences include
// the browser's twelve preference descriptions.
//
// The list keeps, under its own mutex, the current preset name and extension (the texts "..."
// and "initialize" are special names) and the current suffix, and a pending preset (name,
// extension and an atomic flag) that the provider raises when a restored state names a preset
// file and the list's own timer consumes:
//
//   list->setPendingPreset("/Fat One", ".qvp");   // the provider, on the editor thread
//   if (list->takePendingPreset(name, extension)) load(name + extension);   // the list's timer
//
// Thread: [editor] for every operation, except that the pending preset and the current names are
// read and written under the list's mutex, which the host side may take from any thread to leave
// a pending preset. The mutex is recursive: the browser holds it across a whole file load, and a
// load may set the current names.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct AM_ViewPreferenceDescription;
namespace AM_DragDrop {
class Session;
}

class AM_ViewPresetList {
 public:
  // List kinds.
  static constexpr std::int32_t kKindMain = 0;
  static constexpr std::int32_t kKindModule = 2;
  static constexpr std::int32_t kKindTuning = 4;
  // The browser's preference descriptions (section "PresetBrowser").
  static constexpr std::int32_t kBrowserPreferenceCount = 12;

  AM_ViewPresetList(std::string name, std::int32_t kind) : mName(std::move(name)), mKind(kind) {}
  virtual ~AM_ViewPresetList() = default;
  AM_ViewPresetList(const AM_ViewPresetList&) = delete;
  AM_ViewPresetList& operator=(const AM_ViewPresetList&) = delete;

  const std::string& presetListName() const { return mName; }
  std::int32_t presetListKind() const { return mKind; }

  // Loads the next (previous) preset of the list's current folder, or of the folders after
  // (before) it; the index of the loaded preset in the folder on show, -1 when none was loaded
  // there by a plain step (nothing loaded, or a wrap to another end of the tree).
  virtual std::int32_t selectNextPreset() = 0;
  virtual std::int32_t selectPreviousPreset() = 0;
  // Reads the current folder again (true keeps the position).
  virtual void refreshPresetList(bool keepPosition) = 0;
  // The browser's ShowJunk and ShowEmptyFolders preferences, the tag inspector, and the database
  // state sent again to the list's views (the editor's commands "tgsj", "tgef", "tgti").
  virtual bool showJunk() const { return false; }
  virtual void setShowJunk(bool /*on*/) {}
  virtual bool showEmptyFolders() const { return false; }
  virtual void setShowEmptyFolders(bool /*on*/) {}
  virtual void toggleTagInspector() {}
  virtual void notifyDatabaseState() {}
  // The editor window got the keyboard focus: the list looks for changes another process made
  // to its library.
  virtual void pollDatabaseChanges() {}
  // Takes the current preset name and extension (an undo record restoring a state does this).
  virtual void setCurrentPreset(const std::string& name, const std::string& extension,
                                std::int64_t presetId) {
    (void)presetId;
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mCurrentName = name;
    mCurrentExtension = extension;
  }
  // Appends the twelve process-wide preference descriptions of the preset browser (keys
  // "ShowJunk", "ShowEmptyFolders", "ShowTagInspector", "ShowPresetInspector", "Always Save Into
  // User Folder", "Generational Save", "Duplicate Names Folder", "Scan On Startup", "Profile
  // Preset Scan", "Slow Preset Scan", "Show Folder Icons", "Consolidate Library"), in this order.
  virtual void appendPresetBrowserPreferences(
      std::vector<const AM_ViewPreferenceDescription*>& out) = 0;
  // The parameter the list is bound to (a tuning list: the tuning parameter's index + 1).
  virtual void setBoundParameter(std::int32_t parameter) { mBoundParameter = parameter; }
  std::int32_t boundParameter() const { return mBoundParameter; }

  std::string currentPresetName() const {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return mCurrentName;
  }
  std::string currentExtension() const {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return mCurrentExtension;
  }
  // The current name and extension into the caller's strings, whose room is reused: a caller
  // that keeps them allocates nothing once they are long enough.
  void copyCurrentPreset(std::string& name, std::string& extension) const {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    name = mCurrentName;
    extension = mCurrentExtension;
  }
  std::string currentSuffix() const {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return mCurrentSuffix;
  }
  void setCurrentSuffix(const std::string& suffix) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mCurrentSuffix = suffix;
  }
  // Stores the pending preset and raises the pending flag, both under the mutex.
  void setPendingPreset(const std::string& name, const std::string& extension) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mPendingName = name;
    mPendingExtension = extension;
    mPending.exchange(1, std::memory_order_acq_rel);
  }
  // Consumes the pending preset: false when none is pending. The texts are copied and the flag
  // lowered under the mutex, so a preset left meanwhile is taken once, by the next call, and
  // never a second time with the texts already taken.
  bool takePendingPreset(std::string& name, std::string& extension) {
    if (mPending.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mPending.exchange(0, std::memory_order_acq_rel) == 0) return false;
    name = mPendingName;
    extension = mPendingExtension;
    return true;
  }
  bool isPresetPending() const { return mPending.load(std::memory_order_acquire) != 0; }
  // The presets of the current folder in list order (name and full path), the current one's
  // position among them (-1: none), and a load by path (false when the file is not a preset the
  // list can load); the information line offers them in its menu. Nothing in the base.
  struct FolderPreset {
    std::string name;
    std::string path;
  };
  virtual std::vector<FolderPreset> currentFolderPresets() const { return {}; }
  virtual std::int32_t currentPresetIndex() const { return -1; }
  virtual bool loadPresetFromPath(const std::string& /*path*/) { return false; }
  // For drops of preset files: the identity text a drag from this library names as its source,
  // the current folder's path when it is a file-system folder (else empty), the list's check of
  // dropped files, and the current folder's taking of dropped files (copies them and leaves the
  // copies' paths in the session's data under "ResultingPaths"; false when nothing was taken).
  virtual std::string sourceIdentity() const { return {}; }
  virtual std::filesystem::path currentFolderPath() const { return {}; }
  virtual bool checkDroppedPresetFiles(const std::vector<std::filesystem::path>& /*files*/) {
    return false;
  }
  virtual bool dropIntoCurrentFolder(AM_DragDrop::Session& /*session*/,
                                     const std::vector<std::filesystem::path>& /*files*/) {
    return false;
  }
  // Saves the editor's current state as a preset of that name in the list's current folder
  // (the "Save Preset" form); false when nothing was saved. Nothing in the base.
  virtual bool savePreset(const std::string& /*name*/) { return false; }
  // The state its database last reported (kDatabaseReady: ready; 0 without a database), and the
  // database's tag data for the tag editors (null without one).
  static constexpr std::int32_t kDatabaseReady = 6;
  virtual std::int32_t databaseState() const { return 0; }
  virtual void* tagData() const { return nullptr; }
  std::recursive_mutex& presetMutex() const { return mMutex; }

 private:
  std::string mName;
  std::int32_t mKind;
  std::int32_t mBoundParameter = -1;
  mutable std::recursive_mutex mMutex;
  std::string mCurrentName;
  std::string mCurrentExtension;
  std::string mCurrentSuffix;
  std::string mPendingName;
  std::string mPendingExtension;
  std::atomic<std::uint8_t> mPending{0};
};
