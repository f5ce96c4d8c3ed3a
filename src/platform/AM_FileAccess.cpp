/*
 * Finds the closest folder that exists for a path, tests whether it can be written to, and reads
 * where a symbolic link points.
 */
#include "AM_FileAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace AM_Platform {

namespace fs = std::filesystem;

fs::path nearestExistingFolder(const fs::path& path) {
  fs::path current = path;
  std::error_code ec;
  // If only /a exists, /a/b/c is shortened to /a/b and then to /a.
  while (!fs::is_directory(current, ec)) {
    fs::path parent = current.parent_path();
    // The root's parent is the root itself: stop there as on an empty parent.
    if (parent.empty() || parent == current) break;
    current = std::move(parent);
  }
  return current;
}

bool canWriteNearestFolder(const fs::path& path) {
  if (path.empty()) return false;
  const fs::path folder = nearestExistingFolder(path);
  std::error_code ec;
  // The search can end on something that is no folder, such as "x" for a missing relative "x/y".
  if (!fs::is_directory(folder, ec)) return false;
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

ShortcutTarget readShortcut(const fs::path& path) {
  ShortcutTarget result;
  std::error_code ec;
  fs::path text = fs::read_symlink(path, ec);
  if (ec) {
    result.error = ec.message();
    return result;
  }
  if (text.empty()) {
    result.error = "empty link";
    return result;
  }
  // Joined without normalizing: /a/link holding "../x" gives /a/../x.
  result.target = text.is_relative() ? path.parent_path() / text : text;
  return result;
}

}  // namespace AM_Platform
