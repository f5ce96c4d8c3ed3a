#pragma once
// File-system calls that std::filesystem does not offer: a rename that never replaces its
// target, whole-file replacement through a temporary file, reading a whole regular file without
// ever blocking on a pipe or device, the identity (device and inode) of a file, and a private
// folder beside a file for writers that can only write to a path. Used by the file-system
// routines (moves, volume checks), the lock file, the key store, the file views and the NKS file
// writer. Paths are UTF-8 byte paths.
//
// Thread: [any]. No state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace AM_Platform {

// Failures of these routines that the system has no error number for.
enum class FileError {
  NotARegularFile = 1,  // a folder, pipe, socket or device stands where a file is expected
  TooLarge,             // the file holds more bytes than the reader takes
};
std::error_code makeFileError(FileError error);

// Renames from to to on one file system. Fails with errc::file_exists when anything (also a
// dangling link) stands at to, and with errc::cross_device_link when the two are on different
// file systems; the caller copies then. Where the file system cannot refuse a replacement
// atomically, the target is checked first.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes bytes as the new content of file: into a new temporary file beside it (never through
// something already standing there), synced, then renamed over the target. A reader sees the old
// file or the complete new one; on failure the temporary file is removed and the old file stays.
// A symbolic link at file is written through: the file at the end of its chain gets the bytes
// and the link stays (a dangling link's target is created). An existing file keeps its mode
// (and its owner and group where the process may set them); a new one gets 0666 less the umask.
// Anything but a regular file at the end of the chain is refused (FileError::NotARegularFile)
// and left as it is; a chain of more than 40 links fails with errc::too_many_symbolic_link_levels.
std::error_code replaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// replaceFileContents with the bytes of the regular file source as the new content, for writers
// that can only write a whole file to a path (source is left as it is; the caller removes it).
// Links at file, the mode and the owner are kept the same way.
std::error_code replaceFileContentsFrom(const std::filesystem::path& file,
                                        const std::filesystem::path& source);

// Reads the whole regular file at path (links followed) into bytes. The file is opened without
// blocking, so a pipe or device at the path is refused (FileError::NotARegularFile) instead of
// waiting for a writer. A file of more than maxBytes bytes fails with FileError::TooLarge. On
// failure bytes is empty.
std::error_code readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                std::vector<char>& bytes);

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
