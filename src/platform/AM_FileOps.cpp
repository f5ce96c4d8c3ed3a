#include "AM_FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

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

std::optional<std::filesystem::path> makePrivateFolderBeside(const std::filesystem::path& file,
                                                             std::error_code& error) {
  const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
  std::string pattern = (parent / ("." + file.filename().string() + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    error = lastError();
    return std::nullopt;
  }
  error.clear();
  return std::filesystem::path(pattern);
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

std::error_code replaceFileContents(const std::filesystem::path& file, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::error_code(errno, std::generic_category());
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  int failure = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temp.c_str(), file.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temp.c_str());
    return std::error_code(failure, std::generic_category());
  }
  return {};
}

}  // namespace AM_Platform
