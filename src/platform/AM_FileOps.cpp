#include "AM_FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace AM_Platform {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

FileIdentity identityOf(const struct stat& st) {
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

}  // namespace

std::error_code renameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return {error, std::generic_category()};
  // The file system cannot refuse atomically (some network and FUSE file systems): check,
  // then rename. EINVAL also means "moving a folder into itself"; rename reports that again.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
  return {};
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path,
                                         std::error_code& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = lastError();
    return std::nullopt;
  }
  error.clear();
  return identityOf(st);
}

std::optional<FileIdentity> fileIdentity(int descriptor, std::error_code& error) {
  struct stat st;
  if (::fstat(descriptor, &st) != 0) {
    error = lastError();
    return std::nullopt;
  }
  error.clear();
  return identityOf(st);
}

}  // namespace AM_Platform
