/*
 * Passes the steps of an install on to the library object; file changes and the closing call go
 * through unchanged, while a refused start becomes an exception.
 */
#include "ArchiveLibraryBridge.h"

#include <stdexcept>

void ArchiveLibraryBridge::markBusy() {
  if (!mLibrary.beginInstallUpdate())
    throw std::runtime_error("the preset library is not ready for an install");
}

void ArchiveLibraryBridge::applyFileChanges(
    const std::vector<std::filesystem::path>& changedFiles,
    const std::vector<std::filesystem::path>& newFiles,
    const std::function<void(int last, int current)>& progress) {
  mLibrary.applyFileChanges(changedFiles, newFiles, progress);
}

void ArchiveLibraryBridge::markReady() { mLibrary.endInstallUpdate(); }
