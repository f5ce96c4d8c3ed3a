#pragma once
// Moving files and folders to the desktop's recycle bin. Linux: the freedesktop.org Trash in
// the user's data folder ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash): the item
// goes to Trash/files and a Trash/info/<name>.trashinfo record tells the desktop where it came
// from and when, so the desktop's trash shows it and can put it back. An item on another file
// system (a second disk, a USB stick) goes to that file system's own trash in its top folder,
// "$topdir/.Trash/<uid>" when an administrator made "$topdir/.Trash" (sticky, no link), else
// "$topdir/.Trash-<uid>", with the record's path relative to the top folder; only where neither
// can be used (no right to make it, or something not the user's own stands there) is it copied
// into the home trash. Tests either point the home trash at a temporary folder or install the
// fake, which only records.
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace AM_Platform {

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;
  // [any] Moves the file, link or folder (with everything below it) into the bin. No error
  // means the item is gone from its place and is in the bin.
  virtual std::error_code moveToBin(const std::filesystem::path& path) = 0;
};

class FreedesktopTrash final : public RecycleBin {
 public:
  // The trash folder is looked up from the environment on every call.
  FreedesktopTrash() = default;
  // Uses the given folder as the home trash (holding files/ and info/, created when missing).
  explicit FreedesktopTrash(std::filesystem::path trashFolder)
      : mTrashFolder(std::move(trashFolder)) {}

  std::error_code moveToBin(const std::filesystem::path& path) override;

  // $XDG_DATA_HOME/Trash when that variable holds an absolute path, else $HOME/.local/share/Trash;
  // nothing without HOME.
  static std::optional<std::filesystem::path> homeTrashFolder();

  // The value of a "Path=" line: the absolute path with every byte other than letters,
  // digits, "-", "_", ".", "~" and "/" written as %XX.
  static std::string escapePath(const std::string& path);

 private:
  std::optional<std::filesystem::path> mTrashFolder;
};

// Test fake: keeps every path it was asked to trash (it moves nothing) and answers a set error.
class FakeRecycleBin final : public RecycleBin {
 public:
  std::error_code moveToBin(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> trashedPaths() const;
  void failWith(std::error_code error);

 private:
  mutable std::mutex mMutex;
  std::vector<std::filesystem::path> mTrashed;
  std::error_code mError;
};

// [any] The recycle bin in use.
RecycleBin& recycleBin();
// [any] Installs a recycle bin (not owned); null restores the freedesktop trash.
void installRecycleBin(RecycleBin* bin);

}  // namespace AM_Platform
