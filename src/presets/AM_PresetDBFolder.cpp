// The folders of a library: the presets of one folder from the library's rows, and the
// sub-folders from the library's folder tree or from the disk.
#include <set>
#include <system_error>
#include <utility>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetManager.h"
#include "PresetDirCacheNode.h"

namespace fs = std::filesystem;

namespace {

// The rows of the folder itself; its tree path is a bound value, whatever characters it holds.
constexpr std::string_view kOwnRows = "p.path = ?1";

}  // namespace

void PresetDBFolder::setTreePath(const fs::path& path) {
  PresetFileFolder::setTreePath(path);
  mRowsPath = AM_Presets::narrowPath(path);
}

std::uint64_t PresetDBFolder::presetCount(const PresetFolderQuery& query) const {
  AM_Presets::Database* usable = usableLibraryOf(*this);
  if (!usable) return 0;
  const std::int32_t count = usable->impl().queryIntBound(
      makeFilteredPresetCountQuery(kOwnRows, query.showJunk, std::nullopt), {mRowsPath});
  return count > 0 ? std::uint64_t(count) : 0;
}

std::vector<PresetListItem> PresetDBFolder::presets(const PresetFolderQuery& query) {
  AM_Presets::Database* usable = usableLibraryOf(*this);
  if (!usable) return {};
  if (PresetListController* owner = ownerList();
      owner && !owner->checkFileExists(fileSystemPath(), true))
    return {};
  AM_Presets::PresetList records = usable->impl().queryPresetListBound(
      makeFilteredPresetListQuery(kOwnRows, query.showJunk, std::nullopt), {mRowsPath}, nullptr);
  orderPresetRecords(records);
  return makePresetListItems(std::move(records), this, {});
}

std::unique_ptr<PresetFileFolder> PresetDBFolder::makeChildFolder(const std::string& name,
                                                                  const fs::path& directory) {
  return std::make_unique<PresetDBFolder>(name, directory);
}

void PresetDBFolder::scanSubfolders() {
  // Depth first with a stack of its own: a deep tree costs no recursion. A link to a folder is
  // followed unless it leads to a folder met before (a link back up would never end).
  removeAllChildren();
  std::set<fs::path> visited;
  std::error_code error;
  if (fs::path self = fs::canonical(fileSystemPath(), error); !error) visited.insert(self);
  std::vector<PresetDBFolder*> pending{this};
  while (!pending.empty()) {
    PresetDBFolder* folder = pending.back();
    pending.pop_back();
    std::error_code walkError;
    for (fs::directory_iterator entry(folder->fileSystemPath(), walkError), end;
         !walkError && entry != end; entry.increment(walkError)) {
      std::error_code statusError;
      if (!entry->is_directory(statusError) || statusError) continue;
      const fs::path canonical = fs::canonical(entry->path(), statusError);
      if (statusError || !visited.insert(canonical).second) continue;
      folder->addChild(std::make_unique<PresetDBFolder>(
          AM_Presets::narrowPath(entry->path().filename()), entry->path()));
    }
    if (walkError)
      AM_STD::debugPrintf("Warning: Can't access directory: %s error: %s\n",
                          AM_Presets::narrowPath(folder->fileSystemPath()).c_str(),
                          walkError.message().c_str());
    folder->sortChildrenByName();
    // The first child is walked first.
    for (auto child = folder->children().rbegin(); child != folder->children().rend(); ++child)
      pending.push_back(static_cast<PresetDBFolder*>(child->get()));
  }
}

void PresetDBFolder::buildFromDirectoryCache(const PresetDirCacheNode* node) {
  removeAllChildren();
  if (!node) return;
  std::vector<std::pair<PresetDBFolder*, const PresetDirCacheNode*>> pending{{this, node}};
  while (!pending.empty()) {
    auto [parent, source] = pending.back();
    pending.pop_back();
    for (const PresetDirCacheNode& child : source->children) {
      std::string name = AM_Presets::narrowPath(child.fsPath.filename());
      if (name.empty()) continue;
      auto* made = static_cast<PresetDBFolder*>(
          parent->addChild(std::make_unique<PresetDBFolder>(std::move(name), child.fsPath)));
      if (!child.children.empty()) pending.emplace_back(made, &child);
    }
    // The cache holds a walk's byte order; the tree shows names in natural order.
    parent->sortChildrenByName();
  }
}
