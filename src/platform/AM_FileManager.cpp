#include "AM_FileManager.h"

#include <cstdlib>

#include "AM_ChildProcess.h"
#include "AM_DetachedProcess.h"
#include "AM_ServiceSlot.h"
#include "AM_UriList.h"

namespace AM_Platform {

namespace {

// Whether the session has a bus to ask: its address, or the bus socket of the user's runtime
// folder. Without one, dbus-send would try to start a bus of its own.
bool hasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return false;
  std::error_code error;
  return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

std::string XdgOpenFileManager::fileUri(const std::filesystem::path& absolutePath) {
  // The escaping keeps "," out of the text, which dbus-send would take for a list separator.
  return AM_Platform::fileUri(absolutePath);
}

std::error_code XdgOpenFileManager::showFolder(const std::filesystem::path& folder) {
  // "--" is not understood by xdg-open; a folder whose name starts with "-" is made
  // unambiguous by giving it as an absolute path instead.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(folder, error);
  if (error) return error;
  return spawnDetached({mProgram, absolute.string()});
}

std::error_code XdgOpenFileManager::showItem(const std::filesystem::path& item) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(item, error);
  if (error) return error;
  if (!absolute.has_filename()) absolute = absolute.parent_path();  // "folder/" names the folder
  if (hasSessionBus() && !findProgram(mBusProgram).empty()) {
    const ChildResult run =
        runChildProcess({mBusProgram, "--session", "--print-reply",
                         "--reply-timeout=" + std::to_string(kServiceTimeoutMs),
                         "--dest=org.freedesktop.FileManager1", "--type=method_call",
                         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                         "array:string:" + fileUri(absolute), "string:"});
    if (!run.startError && run.exited && run.exitStatus == 0) return {};
  }
  return showFolder(absolute.parent_path());
}

std::error_code FakeFileManager::showFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(mMutex);
  mShown.push_back(folder);
  return mError;
}

std::error_code FakeFileManager::showItem(const std::filesystem::path& item) {
  std::lock_guard lock(mMutex);
  mShownItems.push_back(item);
  return mError;
}

std::vector<std::filesystem::path> FakeFileManager::shownFolders() const {
  std::lock_guard lock(mMutex);
  return mShown;
}

std::vector<std::filesystem::path> FakeFileManager::shownItems() const {
  std::lock_guard lock(mMutex);
  return mShownItems;
}

void FakeFileManager::failWith(std::error_code error) {
  std::lock_guard lock(mMutex);
  mError = error;
}

namespace {
XdgOpenFileManager gXdgOpen;
ServiceSlot<FileManager, &gXdgOpen> gManager;
}  // namespace

FileManager& fileManager() { return gManager.get(); }

void installFileManager(FileManager* manager) { gManager.install(manager); }

}  // namespace AM_Platform
