// The folder trees of a preset library: writing a tree into main.dirCache and restoring it, the
// check of the stored table, the reload after another process changed the library, and the
// rebuild of the scan folder tree from the disk.
#include <fmt/format.h>

#include <algorithm>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"
#include "PresetDirCacheNode.h"

namespace fs = std::filesystem;

PresetDirCacheNode::PresetDirCacheNode() {
  makeBackslashPath(fsPath);
  makeBackslashPath(dbPath);
  makeBackslashPath(canonical);
}

PresetDirCacheNode::PresetDirCacheNode(fs::path fs, fs::path db, fs::path canonicalPath)
    : fsPath(std::move(fs)), dbPath(std::move(db)), canonical(std::move(canonicalPath)) {}

int PresetDirCacheNode::store(const AM_Sqlite::Database& connection, bool timing) const {
  const std::uint64_t start = monotonicNanoseconds();
  AM_Sqlite::TransactionGuard transaction(connection);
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
  const int result = insert.step();
  insert.reset();
  if (result != SQLITE_DONE) AM_Sqlite::throwError(result);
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
    while (query.step() == SQLITE_ROW) {
      const std::int64_t level = query.getInt64(0);
      if (level == 0) continue;
      while (level < depth && !parents.empty()) {
        parent = parents.back();
        parents.pop_back();
        --depth;
      }
      if (level > depth) {
        parents.push_back(parent);
        parent = last;
        ++depth;
      }
      parent->children.emplace_back(AM_Presets::widePath(query.getString(1)),
                                    AM_Presets::widePath(query.getString(2)), fs::path());
      last = &parent->children.back();
    }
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

namespace AM_Presets {

bool Database::Impl::walkFolder(PresetDirCacheNode& node, const fs::path& folder,
                                const fs::path& databaseFolder,
                                const PresetDirCacheNode& treeRoot) {
  const fs::path canonical = fs::canonical(folder);
  // A link to a folder met before (the tree's root or any walked folder) is not followed: a
  // link back up the tree would otherwise be walked forever.
  if (fs::is_symlink(folder) && treeRoot.containsCanonical(canonical)) return true;
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) entries.push_back(entry);
  // Listed by name, so every process and every walk builds the same tree.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename() < b.path().filename();
            });
  node.children.emplace_back(folder, databaseFolder, canonical);
  PresetDirCacheNode& child = node.children.back();
  for (const fs::directory_entry& entry : entries) {
    if (entry.is_directory()) {
      const std::string name = narrowPath(entry.path().filename());
      if (!walkFolder(child, entry.path(), appendToDatabasePath(databaseFolder, {name}), treeRoot))
        return false;
    }
    if (mAbortRequest) return false;
  }
  return true;
}

bool Database::Impl::rebuildFolderCache() {
  if (mEventBatch) return false;
  std::lock_guard lock(mLibraryMutex);
  mScanTreeValid = false;
  mScanTree.clearChildren();
  for (const LibraryRoot& root : mRoots) {
    std::error_code error;
    const fs::path folder = fs::absolute(root.fileSystemPath, error);
    if (error || !fs::is_directory(folder, error)) continue;
    try {
      walkFolder(mScanTree, folder, root.databasePath, mScanTree);
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("%s", fmt::format("ERROR: during recreating folder cache '{}' - {}",
                                            narrowPath(root.fileSystemPath), e.what()));
      AM_STD::debugPrintf(
          "       some folders and presets might be missing in the preset browser.");
    }
  }
  mScanTree.store(mConnection, false);
  mScanTreeValid = true;
  mStoredTreeValid = false;
  mStoredTree.restore(mConnection, false);
  mStoredTreeValid = true;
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
      rootRowWrong = query.step() == SQLITE_ROW && query.getString(0) != "\\";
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
  mStoredTree.restore(mConnection, timing);
  mStoredTreeValid = true;
  return true;
}

void Database::Impl::reloadDirCaches() {
  if (mEventBatch) return;
  std::lock_guard lock(mLibraryMutex);
  mStoredTreeValid = false;
  mStoredTree.restore(mConnection, false);
  mStoredTreeValid = true;
  mScanTreeValid = false;
  mScanTree.restore(mConnection, false);
  mScanTreeValid = true;
}

bool Database::Impl::dirCacheContains(const fs::path& fileSystemPath) const {
  return mScanTree.containsFileSystemPath(fileSystemPath);
}

}  // namespace AM_Presets
