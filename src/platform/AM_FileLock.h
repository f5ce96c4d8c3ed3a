#pragma once
// An exclusive lock file: lets one owner at a time, in this process or another, hold a
// resource on disk (the preset library decides this way which instance maintains a preset
// database). The owner sets the path (the resource's path with ".lock" appended), then tries
// acquire(); destroying the object releases the lock and deletes the file.
//
// Linux: the file is opened (created when missing) and its first 4 bytes are locked with an
// open-file-description lock (fcntl F_OFD_SETLK). Such locks belong to the open file, not to
// the process, so two AM_FileLock objects of one process also exclude each other, and a lock
// dies with its holder, so a file left by a crashed process does not block. After locking,
// the locked file must still be the one at the path; a holder that opened a file that its
// previous holder has just deleted tries again with the new one. Only a plain file is used as
// the lock file: a symbolic link, pipe or device at the path makes acquiring fail and is left as
// it is.
//
// Thread: one owner at a time calls acquire() and destroys the object ([any] thread).
#include <chrono>
#include <filesystem>

class AM_FileLock {
 public:
  AM_FileLock() = default;
  explicit AM_FileLock(std::filesystem::path path) : mPath(std::move(path)) {}
  virtual ~AM_FileLock();

  AM_FileLock(const AM_FileLock&) = delete;
  AM_FileLock& operator=(const AM_FileLock&) = delete;

  // Set before the first acquire; not changed while held.
  void setPath(std::filesystem::path path);
  const std::filesystem::path& path() const { return mPath; }

  // True when this object now holds the lock. False when it already holds it (a second
  // acquire through the same object), when another holder has it, or when the file cannot be
  // opened; the object is then not holding anything.
  bool acquire();
  // The same, but while another holder has the lock, tries again until it is free or the
  // timeout has passed. Fails at once when the file cannot be opened.
  bool acquireWaiting(std::chrono::milliseconds timeout);
  bool isHeld() const { return mDescriptor >= 0; }

  // Unlocks and deletes the file when held; otherwise leaves the file alone.
  void release();

 private:
  enum class Attempt { Acquired, HeldElsewhere, Failed };
  Attempt tryAcquire();

  std::filesystem::path mPath;
  int mDescriptor = -1;
};
