#pragma once
// File-system calls that std::filesystem does not offer: a rename that never replaces its
// target, whole-file replacement through a temporary file, and the identity (device and inode)
// of a file, and a private folder beside a file for writers that can only write to a path. Used by
// the file-system routines (moves, volume checks), the lock file and the NKS file writer. Paths
// are UTF-8 byte paths.
//
// Thread: [any]. No state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace AM_Platform {

// Renames from to to on one file system. Fails with errc::file_exists when anything (also a
// dangling link) stands at to, and with errc::cross_device_link when the two are on different
// file systems; the caller copies then. Where the file system cannot refuse a replacement
// atomically, the target is checked first.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes bytes as the new content of file: into a new temporary file beside it (never through
// something already standing there), synced, then renamed over the target. A reader sees the old
// file or the complete new one; on failure the temporary file is removed and the old file stays.
std::error_code replaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// Creates a new, empty folder beside file (in its parent folder, named after it with a random
// suffix), readable and writable by the owner only, so that nothing can stand inside it before
// the caller writes there; the caller removes it. Nothing (and the error) when it cannot.
std::optional<std::filesystem::path> makePrivateFolderBeside(const std::filesystem::path& file,
                                                             std::error_code& error);

// What makes a file the same file: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names, following links. Nothing (and the error) when the
// path cannot be examined.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path, std::error_code& error);

// The identity of an open descriptor.
std::optional<FileIdentity> fileIdentity(int descriptor, std::error_code& error);

}  // namespace AM_Platform
