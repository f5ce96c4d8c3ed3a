// Folders bound to a directory: what may be done with them, their sub-folders, and the listing
// of a plain file-system folder.
#include <algorithm>
#include <set>

#include "AM_FilesystemSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_PathComponent.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetFormat.h"
#include "AM_PresetManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDeepestScannedLevel = 16;
// A folder this deep offers no new sub-folder.
constexpr int kDeepestNewSubfolder = 6;
constexpr std::string_view kMidiProgramsFolder = "MIDI Programs";
// The list kinds (the product's presets are kinds 0 and 1).
constexpr int kModuleListKind = 2;
constexpr int kTuningListKind = 4;

// Whatever stands at the path, followed or not: a dangling link is still "there".
bool directoryIsThere(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The files a list of that kind shows (extensions compared exactly).
bool fileListTakes(int kind, const fs::path& file) {
  if (kind == kModuleListKind) return isModulePresetFile(file);
  if (kind == kTuningListKind) return isTuningFile(file);
  return AM_Presets::isPresetFile(file);
}

int listKindOf(const PresetFolder& folder) {
  const PresetListController* owner = folder.ownerList();
  return owner ? owner->kind() : 0;
}

// Calls visit(path) for each regular file (links followed) directly in the directory that a
// list of the kind takes, in the order read, until visit answers false. An unreadable
// directory has none.
template <class Visit>
void forEachListedFile(const fs::path& directory, int kind, Visit visit) {
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code statusError;
    if (!entry->is_regular_file(statusError) || statusError) continue;
    if (!fileListTakes(kind, entry->path())) continue;
    if (!visit(entry->path())) return;
  }
}

}  // namespace

// ---- Children of any folder

void PresetFolder::removeAllChildren() {
  // Through the destructor's loop, so a deep branch goes without recursion.
  std::unique_ptr<PresetFolder> holder = std::make_unique<PresetVirtualFolder>("");
  holder->mChildren = std::move(mChildren);
  mChildren.clear();
}

void PresetFolder::sortChildrenByName() {
  std::stable_sort(mChildren.begin(), mChildren.end(), [](const auto& a, const auto& b) {
    return AM_STD::compareNamesLogically(a->name(), b->name()) < 0;
  });
}

// ---- The list's base answers

bool PresetListController::checkFileExists(const fs::path& path, bool report) {
  (void)report;
  return directoryIsThere(path);
}

bool PresetListController::renameFolder(PresetFolder& folder, const std::string& newName) {
  (void)folder;
  (void)newName;
  return false;
}

bool PresetListController::deleteFolder(PresetFolder& folder, bool alreadyGone) {
  (void)folder;
  (void)alreadyGone;
  return false;
}

// ---- PresetFileFolder

int PresetFileFolder::kindCode(bool modifier) const {
  (void)modifier;
  return 54;  // move, copy and the two effects of a drag out of the editor
}

bool PresetFileFolder::canRename() const {
  return directoryIsThere(mPath) && parent() && !parent()->isRoot() &&
         name() != kMidiProgramsFolder;
}

bool PresetFileFolder::existsBelowTopLevel() const {
  return directoryIsThere(mPath) && depth() >= 2;
}

bool PresetFileFolder::canDelete() const { return directoryIsThere(mPath) && depth() >= 2; }

bool PresetFileFolder::canCreateSubfolder() const {
  return directoryIsThere(mPath) && depth() < kDeepestNewSubfolder;
}

void PresetFileFolder::rename(const std::string& newName) {
  if (PresetListController* owner = ownerList()) owner->renameFolder(*this, newName);
}

void PresetFileFolder::performAction(const std::string& label) {
  const std::optional<std::string> deleteLabel = deleteActionLabel();
  if (!deleteLabel || label != *deleteLabel) return;
  if (PresetListController* owner = ownerList()) owner->deleteFolder(*this, false);
}

PresetFolder* PresetFileFolder::addSubfolder(const std::string& name) {
  // The name becomes a directory: one element directly inside ours, or nothing.
  const std::optional<fs::path> directory = childPathInside(mPath, name);
  if (!directory) return nullptr;
  std::unique_ptr<PresetFileFolder> child = makeChildFolder(name, *directory);
  if (!child) return nullptr;
  PresetFolder* added = addChild(std::move(child));
  sortChildrenByName();
  return added;
}

bool PresetFileFolder::createDirectory() {
  std::error_code error;
  if (!directoryIsThere(mPath)) fs::create_directories(mPath, error);
  return !error && fs::is_directory(mPath, error);
}

// ---- PresetFSFolder

PresetFSFolder::PresetFSFolder(std::string name, const fs::path& fileSystemPath, int depth)
    : PresetFileFolder(std::move(name), fileSystemPath), mScanDepth(depth) {}

std::vector<PresetListItem> PresetFSFolder::presets(const PresetFolderQuery& query) {
  (void)query;
  PresetListController* owner = ownerList();
  const bool there =
      owner ? owner->checkFileExists(fileSystemPath(), true) : directoryIsThere(fileSystemPath());
  if (!there) return {};
  std::vector<PresetListItem> items;
  forEachListedFile(fileSystemPath(), listKindOf(*this), [&](const fs::path& file) {
    items.emplace_back(std::int64_t(items.size()), file, treePath(), this);
    return true;
  });
  std::stable_sort(items.begin(), items.end(),
                   [](const PresetListItem& a, const PresetListItem& b) {
                     return AM_STD::compareNamesLogically(a.shownName(), b.shownName()) < 0;
                   });
  return items;
}

std::uint64_t PresetFSFolder::presetCount(const PresetFolderQuery& query) const {
  (void)query;
  std::uint64_t count = 0;
  forEachListedFile(fileSystemPath(), listKindOf(*this), [&](const fs::path&) {
    ++count;
    return true;
  });
  return count;
}

bool PresetFSFolder::hasPresets(const PresetFolderQuery& query) {
  (void)query;
  PresetListController* owner = ownerList();
  const bool there =
      owner ? owner->checkFileExists(fileSystemPath(), true) : directoryIsThere(fileSystemPath());
  if (!there) return false;
  bool found = false;
  forEachListedFile(fileSystemPath(), listKindOf(*this), [&](const fs::path&) {
    found = true;
    return false;
  });
  return found;
}

void PresetFSFolder::attachToTree() {
  // The children are read again anyway; dropping them first keeps a re-hung branch from
  // being read twice per level.
  removeAllChildren();
  PresetFolder::attachToTree();
  scanSubfolders();
}

namespace {

// The sub-directories directly in the directory, links to folders left out: a link to an
// ancestor would never end.
std::vector<fs::path> subdirectoriesOf(const fs::path& directory) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code statusError;
    if (entry->is_symlink(statusError)) continue;
    if (entry->is_directory(statusError) && !statusError) folders.push_back(entry->path());
  }
  return folders;
}

}  // namespace

void PresetFSFolder::scanSubfolders() {
  removeAllChildren();
  if (mScanDepth >= kDeepestScannedLevel) return;
  const std::vector<fs::path> folders = subdirectoriesOf(fileSystemPath());
  for (const fs::path& folder : folders)
    addChild(std::make_unique<PresetFSFolder>(AM_Presets::narrowPath(folder.filename()), folder,
                                              mScanDepth + 1));
  sortChildrenByName();
}

void PresetFSFolder::rescanSubfolders() {
  // With an explicit stack: a deep branch costs no recursion.
  std::vector<PresetFSFolder*> pending{this};
  while (!pending.empty()) {
    PresetFSFolder* folder = pending.back();
    pending.pop_back();
    if (folder->mScanDepth >= kDeepestScannedLevel) {
      folder->removeAllChildren();
      continue;
    }
    std::set<fs::path> onDisk;
    for (const fs::path& path : subdirectoriesOf(folder->fileSystemPath())) onDisk.insert(path);
    std::vector<PresetFolder*> gone;
    for (const auto& child : folder->children()) {
      auto* known = dynamic_cast<PresetFSFolder*>(child.get());
      if (!known || !onDisk.erase(known->fileSystemPath())) {
        gone.push_back(child.get());
        continue;
      }
      pending.push_back(known);
    }
    for (PresetFolder* child : gone) folder->removeChild(child);
    // What is left on disk is new, and is read whole as it is hung.
    for (const fs::path& path : onDisk)
      folder->addChild(std::make_unique<PresetFSFolder>(AM_Presets::narrowPath(path.filename()),
                                                        path, folder->mScanDepth + 1));
    folder->sortChildrenByName();
  }
}

std::unique_ptr<PresetFileFolder> PresetFSFolder::makeChildFolder(const std::string& name,
                                                                  const fs::path& directory) {
  return std::make_unique<PresetFSFolder>(name, directory, mScanDepth + 1);
}
