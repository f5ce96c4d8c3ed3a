#pragma once
// The preset library's side of a sound-set install: the archive code reaches the library only
// through AM_FileArchive::InstallLibrary, and this bridge implements it on a library object.
//
//   auto library = std::make_shared<ArchiveLibraryBridge>(impl);
//   AM_FileArchive::startInstallJob(jobs, library, sources, context, progress);
//
// Thread: markBusy and markReady [editor]; applyFileChanges [the install's worker], which uses
// the library's own locking. The library must outlive the bridge.
#include "AM_InstallJob.h"
#include "AM_PresetDatabaseImpl.h"

class ArchiveLibraryBridge final : public AM_FileArchive::InstallLibrary {
 public:
  explicit ArchiveLibraryBridge(AM_Presets::Database::Impl& library) : mLibrary(library) {}

  // Throws std::runtime_error when the library is not ready (a scan, another owner).
  void markBusy() override;
  void applyFileChanges(const std::vector<std::filesystem::path>& changedFiles,
                        const std::vector<std::filesystem::path>& newFiles,
                        const std::function<void(int last, int current)>& progress) override;
  void markReady() override;

 private:
  AM_Presets::Database::Impl& mLibrary;
};
