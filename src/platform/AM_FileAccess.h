#pragma once
// File-system questions that Windows answers through its security API: may this process
// write into a folder, and what does a shortcut point to. On Linux a shortcut is a symbolic
// link, and the write test is the kernel's own answer for the effective user and groups.
#include <filesystem>
#include <optional>
#include <string>

namespace AM_Platform {

// [any] The path itself when it is an existing folder, else the nearest existing folder above
// it; when none of its folders exists, the path's topmost element (for a relative path the
// first component). Links to folders count as folders.
std::filesystem::path nearestExistingFolder(const std::filesystem::path& path);

// [any] True when the effective user may create files in nearestExistingFolder(path)
// (faccessat with W_OK and AT_EACCESS; a read-only file system answers false).
bool canWriteNearestFolder(const std::filesystem::path& path);

// The answer of readShortcut: the target when the path is a link, else the reason.
struct ShortcutTarget {
  std::optional<std::filesystem::path> target;  // absolute when the link's text was relative
  std::string error;                            // set when there is no target
};

// [any] Reads the symbolic link at path. A relative link text counts from the link's folder.
// The target need not exist.
ShortcutTarget readShortcut(const std::filesystem::path& path);

}  // namespace AM_Platform
