#pragma once
// The folder tree of a preset library, kept in memory and in the table main.dirCache so that
// the browser shows every folder (empty ones too) without walking the disk, and so that another
// process sees the same folders. The root of a tree has all three paths "\"; level 1 holds one
// node per library root, deeper levels the sub-folders in the order a walk listed them.
//
// main.dirCache holds one row (level, fsPath, dbPath) per node in pre-order, the root first as
// (0, "\", "\"). The canonical path is not stored.
//
// Thread: a tree is filled by one thread and then published by the library
// (AM_PresetDatabaseImpl.h), after which it never changes and any thread may read it.
#include <filesystem>
#include <vector>

#include "AM_Sqlite.h"

struct PresetDirCacheNode {
  std::filesystem::path fsPath;     // as the walk reached it (links not resolved)
  std::filesystem::path dbPath;     // database path (AM_LibraryPaths.h)
  std::filesystem::path canonical;  // filled by a walk only
  std::vector<PresetDirCacheNode> children;

  // A tree root: the three paths "\" and no children.
  PresetDirCacheNode();
  PresetDirCacheNode(std::filesystem::path fsPath, std::filesystem::path dbPath,
                     std::filesystem::path canonical);

  // Replaces the rows of main.dirCache (creating the table when missing) by this tree, in one
  // transaction. With the timing flag the "update directory cache" timing line is logged.
  // Errors throw, after the transaction has been ended.
  int store(const AM_Sqlite::Database& connection, bool timing) const;
  // Writes this node at the level and then its descendants.
  void writeRows(AM_Sqlite::Statement& insert, int level) const;
  // Rebuilds this tree (as its root) from main.dirCache. Errors are logged ("sqlite error:...")
  // and answer false; the tree then keeps what was restored so far.
  bool restore(const AM_Sqlite::Database& connection, bool timing);

  // The first child whose database path ends with the name (UTF-8), or null.
  const PresetDirCacheNode* findChild(std::string_view name) const;
  // True when this node or a descendant has the canonical path.
  bool containsCanonical(const std::filesystem::path& path) const;
  // True when this node or a descendant has the file-system path.
  bool containsFileSystemPath(const std::filesystem::path& path) const;
  // Appends the file-system paths of the descendants, in pre-order.
  void appendFileSystemPaths(std::vector<std::filesystem::path>& paths) const;
  void clearChildren() { children.clear(); }
};
