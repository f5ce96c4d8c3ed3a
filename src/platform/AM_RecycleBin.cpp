#include "AM_RecycleBin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "AM_FileOps.h"
#include "AM_ServiceSlot.h"
#include "AM_UriList.h"
#include "AM_XdgBaseDirs.h"

namespace fs = std::filesystem;

namespace AM_Platform {

namespace {

// Names tried per item before giving up: "name", "name.2", ... "name.9999".
constexpr int kMaxNameTries = 9999;

std::error_code lastBinError() { return {errno, std::generic_category()}; }

std::error_code makeFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
      return error ? error : std::make_error_code(std::errc::not_a_directory);
    return {};
  }
  return lastBinError();
}

std::error_code makeTrashFolders(const fs::path& trash) {
  std::error_code error;
  if (trash.has_parent_path()) fs::create_directories(trash.parent_path(), error);
  if (error) return error;
  if ((error = makeFolder(trash))) return error;
  if ((error = makeFolder(trash / "files"))) return error;
  return makeFolder(trash / "info");
}

std::string candidateName(const fs::path& original, int attempt) {
  if (attempt == 1) return original.filename().string();
  return original.stem().string() + "." + std::to_string(attempt) + original.extension().string();
}

std::string deletionDate() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

std::error_code writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastBinError();
    }
    done += std::size_t(n);
  }
  return {};
}

// A move to another file system: copy into the trash, then remove the original. A failed
// copy leaves the original alone and removes the partial copy.
std::error_code copyThenRemove(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const auto status = fs::symlink_status(from, error);
  if (error) return error;
  if (fs::is_symlink(status))
    fs::copy_symlink(from, to, error);
  else if (fs::is_directory(status))
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  else
    fs::copy_file(from, to, fs::copy_options::none, error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return error;
  }
  // Should removal fail half way, the complete copy in the trash is kept.
  fs::remove_all(from, error);
  return error;
}

// Whether the folder (or, while it does not exist yet, the nearest folder above it) is on the
// device.
bool onDevice(const fs::path& folder, dev_t device) {
  struct stat st;
  for (fs::path at = folder;; at = at.parent_path()) {
    if (::stat(at.c_str(), &st) == 0) return st.st_dev == device;
    if (at == at.parent_path() || at.empty()) return false;
  }
}

// A trash folder that is ours: a real folder (no link) of this user.
bool isOwnFolder(const fs::path& folder) {
  struct stat st;
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The folder made for this user when missing, and then checked to be the user's own.
bool ownFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isOwnFolder(folder);
}

struct TopTrash {
  fs::path folder;     // the trash: holds files/ and info/
  fs::path topFolder;  // the top folder of the file system it serves
};

// The trash of the file system an item lives on: the file system's top folder is the highest
// folder above the item on the same device; its trash is ".Trash/<uid>" when an administrator
// made ".Trash" (a real folder with the sticky bit), else ".Trash-<uid>".
std::optional<TopTrash> topFolderTrash(const fs::path& item, dev_t device) {
  fs::path top = item.parent_path();
  struct stat st;
  while (top.has_parent_path() && top.parent_path() != top) {
    const fs::path up = top.parent_path();
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  const std::string uid = std::to_string(::geteuid());
  const fs::path shared = top / ".Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
      ownFolder(shared / uid))
    return TopTrash{shared / uid, top};
  if (ownFolder(top / (".Trash-" + uid))) return TopTrash{top / (".Trash-" + uid), top};
  return std::nullopt;
}

// Moves the item into the trash folder with a record that names it by recordPath.
std::error_code placeInTrash(const fs::path& trash, const fs::path& item,
                             const std::string& recordPath) {
  if (std::error_code error = makeTrashFolders(trash)) return error;
  const std::string record = "[Trash Info]\nPath=" + FreedesktopTrash::escapePath(recordPath) +
                             "\nDeletionDate=" + deletionDate() + "\n";
  struct stat st;
  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    const std::string name = candidateName(item, attempt);
    const fs::path infoPath = trash / "info" / (name + ".trashinfo");
    const fs::path target = trash / "files" / name;
    // The info file is made first and exclusively: it claims the name against other
    // programs trashing at the same time, as the trash's rules require.
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return lastBinError();
    }
    std::error_code error = writeAll(fd, record);
    if (::close(fd) != 0 && !error) error = lastBinError();
    if (error) {
      ::unlink(infoPath.c_str());
      return error;
    }
    error = renameNoReplace(item, target);
    if (error == std::errc::cross_device_link) {
      if (::lstat(target.c_str(), &st) == 0) {
        ::unlink(infoPath.c_str());
        continue;
      }
      error = copyThenRemove(item, target);
    }
    if (!error) return {};
    if (error == std::errc::file_exists) {  // a stray entry in files/ without its record
      ::unlink(infoPath.c_str());
      continue;
    }
    // The item was not moved: its claim goes. When a cross-device copy is complete but the
    // original could not be removed in full, the copy stays listed in the trash.
    if (::lstat(target.c_str(), &st) != 0) ::unlink(infoPath.c_str());
    return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

}  // namespace

std::optional<fs::path> FreedesktopTrash::homeTrashFolder() {
  if (auto data = xdgDataHome()) return *data / "Trash";
  return std::nullopt;
}

std::string FreedesktopTrash::escapePath(const std::string& path) {
  return percentEncodedPath(path);
}

std::error_code FreedesktopTrash::moveToBin(const fs::path& path) {
  std::error_code error;
  fs::path item = fs::absolute(path, error);
  if (error) return error;
  if (!item.has_filename()) item = item.parent_path();  // "dir/" names dir
  const fs::path name = item.filename();
  if (name.empty() || name == "." || name == "..")
    return std::make_error_code(std::errc::invalid_argument);
  // The record keeps a clean original location; the item itself (maybe a link) is not
  // resolved.
  item = fs::weakly_canonical(item.parent_path(), error) / name;
  if (error) return error;
  struct stat st;
  if (::lstat(item.c_str(), &st) != 0) return lastBinError();

  const auto home = mTrashFolder ? mTrashFolder : homeTrashFolder();
  // An item on another file system than the home trash goes to its own file system's trash,
  // so that nothing is copied; where that trash cannot be had, it is copied home.
  if (!home || !onDevice(*home, st.st_dev)) {
    if (const auto top = topFolderTrash(item, st.st_dev)) {
      error = placeInTrash(top->folder, item, item.lexically_relative(top->topFolder).string());
      if (!error || !home) return error;
    }
    if (!home) return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return placeInTrash(*home, item, item.string());
}

std::error_code FakeRecycleBin::moveToBin(const fs::path& path) {
  std::lock_guard lock(mMutex);
  mTrashed.push_back(path);
  return mError;
}

std::vector<fs::path> FakeRecycleBin::trashedPaths() const {
  std::lock_guard lock(mMutex);
  return mTrashed;
}

void FakeRecycleBin::failWith(std::error_code error) {
  std::lock_guard lock(mMutex);
  mError = error;
}

namespace {
FreedesktopTrash gTrash;
ServiceSlot<RecycleBin, &gTrash> gBin;
}  // namespace

RecycleBin& recycleBin() { return gBin.get(); }

void installRecycleBin(RecycleBin* bin) { gBin.install(bin); }

}  // namespace AM_Platform
