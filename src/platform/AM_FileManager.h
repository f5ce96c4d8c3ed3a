#pragma once
// Showing files and folders in the desktop's file manager. Linux:
//  - an item is shown selected in its folder through the freedesktop file manager service
//    (org.freedesktop.FileManager1.ShowItems on the session bus, asked with "dbus-send"); where
//    there is no session bus, no dbus-send or no file manager that offers the service, its
//    folder is opened instead;
//  - a folder is opened with "xdg-open <folder>", started as a detached program.
// Every helper program is run from an argument vector (no shell), so a name is never read as a
// command. Tests install the fake, which only records what it was asked.
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace AM_Platform {

class FileManager {
 public:
  virtual ~FileManager() = default;
  // [any] Opens the folder in the file manager. Answers once the request is on its way; an
  // error when it could not be made (no file manager program, no process).
  virtual std::error_code showFolder(const std::filesystem::path& folder) = 0;
  // [any, not the audio thread] Shows the file or folder selected in the folder that holds it,
  // or at least opens that folder. Waits for the file manager service to answer (a few seconds
  // at most); an error when not even the folder could be opened.
  virtual std::error_code showItem(const std::filesystem::path& item) = 0;
};

class XdgOpenFileManager final : public FileManager {
 public:
  // How long the file manager service may take to answer (it may have to start first).
  static constexpr int kServiceTimeoutMs = 5000;

  // The programs that open a folder and call the service; looked up in PATH unless given.
  explicit XdgOpenFileManager(std::string program = "xdg-open",
                              std::string busProgram = "dbus-send")
      : mProgram(std::move(program)), mBusProgram(std::move(busProgram)) {}
  std::error_code showFolder(const std::filesystem::path& folder) override;
  std::error_code showItem(const std::filesystem::path& item) override;

  // "file://" and the absolute path with every byte other than letters, digits, "-", "_", ".",
  // "~" and "/" written as %XX.
  static std::string fileUri(const std::filesystem::path& absolutePath);

 private:
  std::string mProgram;
  std::string mBusProgram;
};

// Test fake: keeps every folder and item it was asked to show, and answers a set error.
class FakeFileManager final : public FileManager {
 public:
  std::error_code showFolder(const std::filesystem::path& folder) override;
  std::error_code showItem(const std::filesystem::path& item) override;
  std::vector<std::filesystem::path> shownFolders() const;
  std::vector<std::filesystem::path> shownItems() const;
  void failWith(std::error_code error);

 private:
  mutable std::mutex mMutex;
  std::vector<std::filesystem::path> mShown;
  std::vector<std::filesystem::path> mShownItems;
  std::error_code mError;
};

// [any] The file manager in use.
FileManager& fileManager();
// [any] Installs a file manager (not owned); null restores xdg-open.
void installFileManager(FileManager* manager);

}  // namespace AM_Platform
