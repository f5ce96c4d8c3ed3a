#pragma once
// Showing a folder in the desktop's file manager. Linux: "xdg-open <folder>" started as a
// detached program with an argument vector (no shell), so a folder name is never read as a
// command. Tests install the fake, which only records what it was asked.
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace AM_Platform {

class FileManager {
 public:
  virtual ~FileManager() = default;
  // [any] Opens the folder in the file manager. Answers once the request is on its way; an
  // error when it could not be made (no file manager program, no process).
  virtual std::error_code showFolder(const std::filesystem::path& folder) = 0;
};

class XdgOpenFileManager final : public FileManager {
 public:
  // The program that opens a folder; "xdg-open" from PATH unless given.
  explicit XdgOpenFileManager(std::string program = "xdg-open") : mProgram(std::move(program)) {}
  std::error_code showFolder(const std::filesystem::path& folder) override;

 private:
  std::string mProgram;
};

// Test fake: keeps every folder it was asked to show, and answers a set error.
class FakeFileManager final : public FileManager {
 public:
  std::error_code showFolder(const std::filesystem::path& folder) override;
  std::vector<std::filesystem::path> shownFolders() const;
  void failWith(std::error_code error);

 private:
  mutable std::mutex mMutex;
  std::vector<std::filesystem::path> mShown;
  std::error_code mError;
};

// [any] The file manager in use.
FileManager& fileManager();
// [any] Installs a file manager (not owned); null restores xdg-open.
void installFileManager(FileManager* manager);

}  // namespace AM_Platform
