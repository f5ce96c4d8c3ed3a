#include "AM_RecycleBin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "AM_FileOps.h"
#include "AM_XdgBaseDirs.h"

namespace fs = std::filesystem;

namespace AM_Platform {

namespace {

// Names tried per item before giving up: "name", "name.2", ... "name.9999".
constexpr int kMaxNameTries = 9999;

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code makeFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
      return error ? error : std::make_error_code(std::errc::not_a_directory);
    return {};
  }
  return lastError();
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
      return lastError();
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

}  // namespace

std::optional<fs::path> FreedesktopTrash::homeTrashFolder() {
  if (auto data = xdgDataHome()) return *data / "Trash";
  return std::nullopt;
}

std::string FreedesktopTrash::escapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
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
  if (::lstat(item.c_str(), &st) != 0) return lastError();

  const auto trash = mTrashFolder ? mTrashFolder : homeTrashFolder();
  if (!trash) return std::make_error_code(std::errc::no_such_file_or_directory);
  if ((error = makeTrashFolders(*trash))) return error;

  const std::string record =
      "[Trash Info]\nPath=" + escapePath(item.string()) + "\nDeletionDate=" + deletionDate() + "\n";

  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    const std::string name = candidateName(item, attempt);
    const fs::path infoPath = *trash / "info" / (name + ".trashinfo");
    const fs::path target = *trash / "files" / name;
    // The info file is made first and exclusively: it claims the name against other
    // programs trashing at the same time, as the trash's rules require.
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return lastError();
    }
    error = writeAll(fd, record);
    if (::close(fd) != 0 && !error) error = lastError();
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
std::atomic<RecycleBin*> gBin{nullptr};
}  // namespace

RecycleBin& recycleBin() {
  RecycleBin* b = gBin.load(std::memory_order_acquire);
  return b ? *b : gTrash;
}

void installRecycleBin(RecycleBin* bin) { gBin.store(bin, std::memory_order_release); }

}  // namespace AM_Platform
