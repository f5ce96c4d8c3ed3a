// The folder trees of a preset library: writing a tree into main.dirCache and restoring it, the
// check of the stored table, the reload after another process changed the library, the walk of
// the folders and the rebuild of the scan folder tree from the disk.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetFormat.h"
#include "AM_PresetUtilities.h"
#include "PresetDirCacheNode.h"

namespace fs = std::filesystem;

namespace {

// Deeper rows of a stored table are dropped: no folder on disk is this deep, and the trees are
// walked recursively.
constexpr std::int64_t kMaxStoredDepth = 2048;

}  // namespace

PresetDirCacheNode::PresetDirCacheNode() {
  makeBackslashPath(fsPath);
  makeBackslashPath(dbPath);
  makeBackslashPath(canonical);
}

PresetDirCacheNode::PresetDirCacheNode(fs::path fs, fs::path db, fs::path canonicalPath)
    : fsPath(std::move(fs)), dbPath(std::move(db)), canonical(std::move(canonicalPath)) {}

int PresetDirCacheNode::store(const AM_Sqlite::Database& connection, bool timing) const {
  const std::uint64_t start = monotonicNanoseconds();
  // Immediate: another connection's commit between the existence test and the DELETE would
  // otherwise make SQLite refuse the DELETE.
  AM_Sqlite::TransactionGuard transaction(connection,
                                          AM_Sqlite::TransactionGuard::Begin::Immediate);
  try {
    if (AM_Sqlite::tableExists(connection, "main.dirCache"))
      AM_Sqlite::exec(connection, "DELETE FROM dirCache;");
    else
      AM_Sqlite::exec(connection,
                      "CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT "
                      "NULL,dbPath TEXT NOT NULL);");
    AM_Sqlite::Statement insert(
        connection, "INSERT INTO main.dirCache (level, fsPath, dbPath) VALUES(?, ?, ?);");
    writeRows(insert, 0);
  } catch (const AM_Sqlite::sqlite_exception&) {
    // The table keeps the tree it held: half a tree would hide folders until the next walk.
    transaction.rollback();
    throw;
  }
  if (timing) AM_Presets::logTiming("update directory cache", start);
  transaction.end();
  return 0;
}

void PresetDirCacheNode::writeRows(AM_Sqlite::Statement& insert, int level) const {
  insert.bindInt64(1, level);
  insert.bindText(2, AM_Presets::narrowPath(fsPath));
  insert.bindText(3, AM_Presets::narrowPath(dbPath));
  insert.run();
  for (const PresetDirCacheNode& child : children) child.writeRows(insert, level + 1);
}

bool PresetDirCacheNode::restore(const AM_Sqlite::Database& connection, bool timing) {
  const std::uint64_t start = monotonicNanoseconds();
  clearChildren();
  try {
    AM_Sqlite::Statement query(connection, "SELECT level, fsPath, dbPath FROM main.dirCache");
    // Only the chain from this root to the current parent and the last appended node are
    // held, so appending to the current parent never invalidates a node still in use.
    std::vector<PresetDirCacheNode*> parents;
    PresetDirCacheNode* parent = this;
    PresetDirCacheNode* last = this;
    std::int64_t depth = 0;
    bool tooDeep = false;
    while (query.next()) {
      const std::int64_t level = query.getInt64(0);
      if (level == 0) continue;
      while (level < depth && !parents.empty()) {
        parent = parents.back();
        parents.pop_back();
        --depth;
      }
      if (level > depth) {
        if (depth >= kMaxStoredDepth) {
          tooDeep = true;
          continue;
        }
        parents.push_back(parent);
        parent = last;
        ++depth;
      }
      parent->children.emplace_back(AM_Presets::widePath(query.getString(1)),
                                    AM_Presets::widePath(query.getString(2)), fs::path());
      last = &parent->children.back();
    }
    if (tooDeep)
      AM_STD::debugPrintf("directory cache: folders deeper than %d levels were left out.",
                          int(kMaxStoredDepth));
  } catch (const std::runtime_error& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  if (timing) AM_Presets::logTiming("restore directory cache", start);
  return true;
}

const PresetDirCacheNode* PresetDirCacheNode::findChild(std::string_view name) const {
  const fs::path wanted = AM_Presets::widePath(name);
  for (const PresetDirCacheNode& child : children) {
    const AM_Presets::DatabasePathElements elements =
        AM_Presets::databasePathElements(child.dbPath);
    if (!elements.elements.empty() && AM_Presets::widePath(elements.elements.back()) == wanted)
      return &child;
  }
  return nullptr;
}

bool PresetDirCacheNode::containsCanonical(const fs::path& path) const {
  if (canonical == path) return true;
  return std::any_of(children.begin(), children.end(), [&path](const PresetDirCacheNode& child) {
    return child.containsCanonical(path);
  });
}

bool PresetDirCacheNode::containsFileSystemPath(const fs::path& path) const {
  if (fsPath == path) return true;
  return std::any_of(children.begin(), children.end(), [&path](const PresetDirCacheNode& child) {
    return child.containsFileSystemPath(path);
  });
}

void PresetDirCacheNode::appendFileSystemPaths(std::vector<fs::path>& paths) const {
  for (const PresetDirCacheNode& child : children) {
    paths.push_back(child.fsPath);
    child.appendFileSystemPaths(paths);
  }
}

namespace AM_Presets {

namespace {

void collectCanonicals(const PresetDirCacheNode& node, std::unordered_set<std::string>& out) {
  out.insert(node.canonical.native());
  for (const PresetDirCacheNode& child : node.children) collectCanonicals(child, out);
}

// The folder's entries in the order of their names, so that every walk and every process builds
// the same tree. Listing opens the folder once; a failure is given in error.
std::vector<fs::directory_entry> listFolder(const fs::path& folder, std::error_code& error) {
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename() < b.path().filename();
            });
  return entries;
}

}  // namespace

bool Database::Impl::walkFolder(PresetDirCacheNode& node, const fs::path& folder,
                                const fs::path& databaseFolder, const fs::path& rootFolder,
                                const fs::path& rootDatabasePath, bool collectFiles,
                                const PresetDirCacheNode& treeRoot) {
  // The walk keeps its own stack instead of recursing (a deep tree cannot overflow the thread's
  // stack) and visits folders and files exactly in the order a recursive walk would.
  struct Frame {
    PresetDirCacheNode* node;
    fs::path databaseFolder;
    std::vector<fs::directory_entry> entries;
    std::size_t next = 0;
  };
  // Folders met so far, by canonical path: a link to one of them is not followed again (a link
  // back up the tree would otherwise be walked until the path grew too long).
  std::unordered_set<std::string> visited;
  collectCanonicals(treeRoot, visited);
  std::vector<Frame> stack;

  // What cannot be read (a folder without read permission, a link that points to itself) is
  // passed over with a log line; the walk goes on with the rest. The scan keeps the marks of
  // presets in a folder it could not read.
  const auto skip = [&](const fs::path& path, const fs::path& databasePath,
                        const std::string& reason) {
    AM_STD::debugPrintf(
        "%s", fmt::format("skipping '{}' in the preset folders: {}", narrowPath(path), reason));
    if (collectFiles) mUnreadFolders.push_back(databasePath);
  };
  // A folder's canonical path is its parent's with its name appended, unless it is a link:
  // resolving every path anew would read each of its elements again, for every folder.
  const auto enter = [&](PresetDirCacheNode& parent, const fs::path& path,
                         const fs::path& databasePath, bool isLink, bool parentResolved) {
    std::error_code error;
    const fs::path canonical =
        parentResolved && !isLink ? parent.canonical / path.filename() : fs::canonical(path, error);
    if (error) return skip(path, databasePath, error.message());
    if (isLink && visited.count(canonical.native())) return;
    std::vector<fs::directory_entry> entries = listFolder(path, error);
    if (error) return skip(path, databasePath, error.message());
    visited.insert(canonical.native());
    parent.children.emplace_back(path, databasePath, canonical);
    stack.push_back({&parent.children.back(), databasePath, std::move(entries)});
  };

  std::error_code linkError;
  enter(node, folder, databaseFolder, fs::is_symlink(folder, linkError), false);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.entries.size()) {
      stack.pop_back();
      if (!stack.empty() && mAbortRequest) return false;
      continue;
    }
    // The entries live in the frame's own buffer, which stays where it is when frames move.
    const fs::directory_entry& entry = frame.entries[frame.next++];
    std::error_code error;
    const bool isFile = entry.is_regular_file(error);
    const bool isFolder = !error && !isFile && entry.is_directory(error);
    if (error) {
      skip(entry.path(),
           appendToDatabasePath(frame.databaseFolder, {narrowPath(entry.path().filename())}),
           error.message());
    } else if (collectFiles && isFile) {
      if (isPresetFile(entry.path()) && isNotAppleDoubleFile(entry.path()))
        collectPresetFile(entry.path(), rootDatabasePath, rootFolder);
    } else if (isFolder) {
      const fs::path child =
          appendToDatabasePath(frame.databaseFolder, {narrowPath(entry.path().filename())});
      const std::size_t depth = stack.size();
      // May move the frames: frame is not used after this.
      enter(*frame.node, entry.path(), child, entry.is_symlink(error), true);
      // A folder entered is walked first; the stop request is looked at after it.
      if (stack.size() > depth) continue;
    }
    if (mAbortRequest) return false;
  }
  return true;
}

// ---- Publishing trees

std::shared_ptr<const PresetDirCacheNode> Database::Impl::storedFolderTree() const {
  std::lock_guard lock(mTreeMutex);
  return mStoredTree;
}

std::shared_ptr<const PresetDirCacheNode> Database::Impl::scanFolderTree() const {
  std::lock_guard lock(mTreeMutex);
  return mScanTree;
}

void Database::Impl::publishScanTree(std::shared_ptr<const PresetDirCacheNode> tree) {
  {
    std::lock_guard lock(mTreeMutex);
    mScanTree.swap(tree);
    ++mTreeGeneration;
  }
  mScanTreeValid = true;
  // The old tree is freed here, outside the lock.
}

void Database::Impl::publishStoredTree(std::shared_ptr<const PresetDirCacheNode> tree) {
  {
    std::lock_guard lock(mTreeMutex);
    mStoredTree.swap(tree);
    ++mTreeGeneration;
  }
  mStoredTreeValid = true;
}

std::shared_ptr<PresetDirCacheNode> Database::Impl::restoredTree(bool timing) {
  auto tree = std::make_shared<PresetDirCacheNode>();
  tree->restore(mConnection, timing);  // errors logged; the tree keeps what was read
  return tree;
}

bool Database::Impl::dirCacheContains(const fs::path& fileSystemPath) const {
  return scanFolderTree()->containsFileSystemPath(fileSystemPath);
}

// ---- Rebuild, check and reload

bool Database::Impl::rebuildFolderCache() {
  if (mEventBatch) return false;
  std::unique_lock lock(mLibraryMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // A scan holds the library (and walks the folders itself): rebuilt by the timer step once
    // it has ended, instead of stopping the editor for the whole scan.
    mRebuildWaiting = true;
    return false;
  }
  mScanTreeValid = false;
  auto tree = std::make_shared<PresetDirCacheNode>();
  for (const LibraryRoot& root : mRoots) {
    std::error_code error;
    const fs::path folder = fs::absolute(root.fileSystemPath, error);
    if (error || !fs::is_directory(folder, error)) continue;
    try {
      walkFolder(*tree, folder, root.databasePath, folder, root.databasePath, false, *tree);
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("%s", fmt::format("ERROR: during recreating folder cache '{}' - {}",
                                            narrowPath(root.fileSystemPath), e.what()));
      AM_STD::debugPrintf(
          "       some folders and presets might be missing in the preset browser.");
    }
  }
  publishScanTree(tree);
  tree->store(mConnection, false);
  mStoredTreeValid = false;
  publishStoredTree(restoredTree(false));
  refreshWatchedFolders();
  bumpChangeCounter();
  return true;
}

bool Database::Impl::validateDirCache(bool timing) {
  std::lock_guard lock(mLibraryMutex);
  try {
    if (!AM_Sqlite::tableExists(mConnection, "main.dirCache")) return false;
    bool rootRowWrong = false;
    {
      AM_Sqlite::Statement query(mConnection, "SELECT fsPath FROM main.dirCache WHERE level=0");
      rootRowWrong = query.next() && query.getString(0) != "\\";
    }
    if (rootRowWrong) {
      // Written by another program: emptied, the next walk writes it anew.
      AM_Sqlite::exec(mConnection, "DELETE FROM dirCache");
      return false;
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  mStoredTreeValid = false;
  publishStoredTree(restoredTree(timing));
  return true;
}

void Database::Impl::reloadDirCaches() {
  if (mEventBatch) return;
  std::unique_lock lock(mLibraryMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    mReloadWaiting = true;
    return;
  }
  reloadDirCachesLocked();
}

void Database::Impl::reloadDirCachesLocked() {
  mStoredTreeValid = false;
  publishStoredTree(restoredTree(false));
  mScanTreeValid = false;
  publishScanTree(restoredTree(false));
  refreshWatchedFolders();
}

void Database::Impl::runWaitingFolderWork() {
  if (mScanRunning || mStatus != kStatusReady || mEventBatch) return;
  const bool rebuild = mRebuildWaiting.exchange(false);
  const bool reload = mReloadWaiting.exchange(false);
  if (!rebuild && !reload) return;
  if (rebuild) {
    // A rebuild also reloads the stored tree.
    if (!rebuildFolderCache()) return;
  } else {
    reloadDirCaches();
    if (mReloadWaiting) return;  // the library was held again (by applyFileChanges)
  }
  notifyFoldersRebuilt();
}

// ---- The watched folders

void Database::Impl::refreshWatchedFolders() {
  if (!mObserver) return;
  const std::uint64_t generation = mTreeGeneration;
  const std::shared_ptr<const PresetDirCacheNode> tree =
      mScanTreeValid ? scanFolderTree() : storedFolderTree();
  std::vector<fs::path> folders;
  if (tree) tree->appendFileSystemPaths(folders);
  mWatchedGeneration = generation;
  try {
    mObserver->refresh(folders);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("%s",
                        fmt::format("ERROR: during update of filesystem obsercer: {}", e.what()));
    AM_STD::debugPrintf("       browser database will require manual updates.");
  }
}

}  // namespace AM_Presets
