#include "AM_FileManager.h"

#include <atomic>

#include "AM_DetachedProcess.h"

namespace AM_Platform {

std::error_code XdgOpenFileManager::showFolder(const std::filesystem::path& folder) {
  // "--" is not understood by xdg-open; a folder whose name starts with "-" is made
  // unambiguous by giving it as an absolute path instead.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(folder, error);
  if (error) return error;
  return spawnDetached({mProgram, absolute.string()});
}

std::error_code FakeFileManager::showFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(mMutex);
  mShown.push_back(folder);
  return mError;
}

std::vector<std::filesystem::path> FakeFileManager::shownFolders() const {
  std::lock_guard lock(mMutex);
  return mShown;
}

void FakeFileManager::failWith(std::error_code error) {
  std::lock_guard lock(mMutex);
  mError = error;
}

namespace {
XdgOpenFileManager gXdgOpen;
std::atomic<FileManager*> gManager{nullptr};
}  // namespace

FileManager& fileManager() {
  FileManager* m = gManager.load(std::memory_order_acquire);
  return m ? *m : gXdgOpen;
}

void installFileManager(FileManager* manager) {
  gManager.store(manager, std::memory_order_release);
}

}  // namespace AM_Platform
