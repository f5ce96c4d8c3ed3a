#include "AM_FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "AM_FileOps.h"

namespace {

// A releasing holder deletes the file before it lets the lock go, so a waiter that locked the
// old file sees it gone and opens the new one. Each retry needs another holder to come and go
// in between; a handful is plenty.
constexpr int kMaxAttempts = 16;

bool lockFirstBytes(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 4;
  lock.l_pid = 0;  // must be 0 for open-file-description locks
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

AM_FileLock::~AM_FileLock() { release(); }

void AM_FileLock::setPath(std::filesystem::path path) {
  if (!isHeld()) mPath = std::move(path);
}

bool AM_FileLock::acquire() {
  if (isHeld() || mPath.empty()) return false;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const int fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (!lockFirstBytes(fd)) {
      ::close(fd);
      return false;
    }
    std::error_code error;
    const auto locked = AM_Platform::fileIdentity(fd, error);
    const auto current = AM_Platform::fileIdentity(mPath, error);
    if (locked && current && *locked == *current) {
      mDescriptor = fd;
      return true;
    }
    ::close(fd);  // the file was deleted or replaced since it was opened
  }
  return false;
}

void AM_FileLock::release() {
  if (!isHeld()) return;
  // Delete first and only then let the lock go, and only the file this object locked: a
  // file that someone else put at the path belongs to its own holder.
  std::error_code error;
  const auto locked = AM_Platform::fileIdentity(mDescriptor, error);
  const auto current = AM_Platform::fileIdentity(mPath, error);
  if (locked && current && *locked == *current) ::unlink(mPath.c_str());
  ::close(mDescriptor);  // closing the last descriptor of the description drops the lock
  mDescriptor = -1;
}
