#include "AM_FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "AM_FileOps.h"

namespace {

// A releasing holder deletes the file before it lets the lock go, so a waiter that locked the
// old file sees it gone and opens the new one. Each retry needs another holder to come and go
// in between; a handful is plenty.
constexpr int kMaxAttempts = 16;

// How long a waiting acquire sleeps between two tries.
constexpr std::chrono::milliseconds kRetryPause{2};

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

AM_FileLock::Attempt AM_FileLock::tryAcquire() {
  if (isHeld() || mPath.empty()) return Attempt::Failed;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // A link at the path is not followed (it could make us create or lock a file elsewhere),
    // and a pipe or device is no lock file.
    const int fd =
        ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return Attempt::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Attempt::Failed;
    }
    if (!lockFirstBytes(fd)) {
      const bool held = errno == EAGAIN || errno == EACCES;
      ::close(fd);
      return held ? Attempt::HeldElsewhere : Attempt::Failed;
    }
    std::error_code error;
    const auto locked = AM_Platform::fileIdentity(fd, error);
    const auto current = AM_Platform::fileIdentity(mPath, error);
    if (locked && current && *locked == *current) {
      mDescriptor = fd;
      return Attempt::Acquired;
    }
    ::close(fd);  // the file was deleted or replaced since it was opened
  }
  return Attempt::HeldElsewhere;
}

bool AM_FileLock::acquire() { return tryAcquire() == Attempt::Acquired; }

bool AM_FileLock::acquireWaiting(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    switch (tryAcquire()) {
      case Attempt::Acquired:
        return true;
      case Attempt::Failed:
        return false;
      case Attempt::HeldElsewhere:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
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
