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

namespace fs = std::filesystem;

namespace {

// Longer chains of links than the kernel follows are taken for loops.
constexpr int kMaxLinkHops = 40;

std::error_code lastFileError() { return {errno, std::generic_category()}; }

FileIdentity identityOf(const struct stat& st) {
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

class FileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int condition) const override {
    switch (FileError(condition)) {
      case FileError::NotARegularFile:
        return "not a regular file";
      case FileError::TooLarge:
        return "the file is too large";
    }
    return "unknown file error";
  }
};

// The file that a write to path lands in: path itself, or the end of the chain of symbolic
// links it starts (a relative link counts from its own folder). exists tells whether something
// stands there; st then holds its status.
std::error_code followLinks(const fs::path& path, fs::path& target, bool& exists, struct stat& st) {
  target = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return lastFileError();
      exists = false;
      return {};
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return {};
    }
    std::error_code error;
    const fs::path text = fs::read_symlink(target, error);
    if (error) return error;
    target = text.is_absolute() ? text : target.parent_path() / text;
  }
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

std::error_code writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastFileError();
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::error_code makeFileError(FileError error) {
  static const FileErrorCategory category;
  return {int(error), category};
}

std::error_code renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return {error, std::generic_category()};
  // The file system cannot refuse atomically (some network and FUSE file systems): check,
  // then rename. EINVAL also means "moving a folder into itself"; rename reports that again.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return lastFileError();
  return {};
}

std::optional<std::filesystem::path> makePrivateFolderBeside(const std::filesystem::path& file,
                                                             std::error_code& error) {
  const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
  std::string pattern = (parent / ("." + file.filename().string() + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    error = lastFileError();
    return std::nullopt;
  }
  error.clear();
  return std::filesystem::path(pattern);
}

std::optional<FileIdentity> fileIdentity(const fs::path& path, std::error_code& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = lastFileError();
    return std::nullopt;
  }
  error.clear();
  return identityOf(st);
}

std::optional<FileIdentity> fileIdentity(int descriptor, std::error_code& error) {
  struct stat st;
  if (::fstat(descriptor, &st) != 0) {
    error = lastFileError();
    return std::nullopt;
  }
  error.clear();
  return identityOf(st);
}

namespace {

// The new content is written by fill into the open temporary file.
template <class Fill>
std::error_code replaceWith(const fs::path& file, const Fill& fill) {
  fs::path target;
  bool exists = false;
  struct stat st {};
  if (const std::error_code error = followLinks(file, target, exists, st)) return error;
  if (exists && !S_ISREG(st.st_mode)) return makeFileError(FileError::NotARegularFile);

  static std::atomic<unsigned> counter{0};
  fs::path temp = target;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  // A new file gets what the umask allows; an existing one its own mode, set below.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        exists ? 0600 : 0666);
  if (fd < 0) return lastFileError();
  std::error_code failure;
  if (exists) {
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      // Owner and group are kept where the process may set them (as root); elsewhere the file
      // becomes the writer's. The mode is kept always.
      const int ownerKept = ::fchown(fd, st.st_uid, st.st_gid);
      static_cast<void>(ownerKept);
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) failure = lastFileError();
  }
  if (!failure) failure = fill(fd);
  if (!failure && ::fsync(fd) != 0) failure = lastFileError();
  if (::close(fd) != 0 && !failure) failure = lastFileError();
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = lastFileError();
  if (failure) ::unlink(temp.c_str());
  return failure;
}

}  // namespace

std::error_code replaceFileContents(const fs::path& file, std::string_view bytes) {
  return replaceWith(file, [&](int fd) { return writeAll(fd, bytes); });
}

std::error_code replaceFileContentsFrom(const fs::path& file, const fs::path& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return lastFileError();
  struct stat st;
  std::error_code failure;
  if (::fstat(in, &st) != 0)
    failure = lastFileError();
  else if (!S_ISREG(st.st_mode))
    failure = makeFileError(FileError::NotARegularFile);
  if (!failure) {
    failure = replaceWith(file, [&](int out) {
      char chunk[65536];
      for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastFileError();
        if (n == 0) return std::error_code();
        if (const std::error_code error = writeAll(out, std::string_view(chunk, std::size_t(n))))
          return error;
      }
    });
  }
  ::close(in);
  return failure;
}

std::error_code readRegularFile(const fs::path& path, std::uint64_t maxBytes,
                                std::vector<char>& bytes) {
  bytes.clear();
  // O_NONBLOCK: opening a pipe without a writer returns at once instead of waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return lastFileError();
  std::error_code failure;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    failure = lastFileError();
  } else if (!S_ISREG(st.st_mode)) {
    failure = makeFileError(FileError::NotARegularFile);
  } else if (std::uint64_t(st.st_size) > maxBytes) {
    failure = makeFileError(FileError::TooLarge);
  } else {
    // The size is a hint: the file may grow or shrink while it is read.
    bytes.reserve(std::size_t(st.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        failure = lastFileError();
        break;
      }
      if (n == 0) break;
      if (bytes.size() + std::size_t(n) > maxBytes) {
        failure = makeFileError(FileError::TooLarge);
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  if (failure) {
    bytes.clear();
    bytes.shrink_to_fit();
  }
  return failure;
}

}  // namespace AM_Platform
