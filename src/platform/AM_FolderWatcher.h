#pragma once
// Notice of changes inside folders: the files and sub-folders created, deleted, written or
// renamed directly in each watched folder (not further below). The preset library watches the
// folders of its roots this way, so that presets a user copies in with a file manager appear
// without a rescan.
//
//   std::unique_ptr<AM_Platform::FolderWatcher> watcher = AM_Platform::makeFolderWatcher();
//   const int id = watcher->addWatch("/home/me/Presets/Bass");
//   for (const AM_Platform::FolderEvent& event : watcher->readEvents()) ...   // never waits
//
// makeFolderWatcher gives the Linux implementation on one inotify descriptor, read without
// blocking. FakeFolderWatcher is the fake for tests: it records the watched folders and hands
// out the events the test queued.
//
// Thread: one thread at a time per watcher (its owner serialises the calls).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AM_Platform {

struct FolderEvent {
  enum What : std::uint32_t {
    kCreated = 1u << 0,
    kDeleted = 1u << 1,
    kWritten = 1u << 2,     // a file opened for writing was closed
    kMovedFrom = 1u << 3,   // renamed away; cookie pairs it with its kMovedTo
    kMovedTo = 1u << 4,     // renamed to this name
    kFolderGone = 1u << 5,  // the watched folder itself was deleted, moved or unmounted
    kOverflow = 1u << 6,    // events were lost; watch is -1
  };

  int watch = -1;  // the id addWatch answered
  std::uint32_t what = 0;
  bool isFolder = false;
  std::uint32_t cookie = 0;
  std::string name;  // the entry's name in the watched folder as on disk; empty for the last two
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Starts watching the folder (a link to a folder is followed) and answers its id; a folder
  // reached through two paths has one id. Throws std::system_error when the folder cannot be
  // watched (it is missing or not a folder, no permission, the user's watch limit is reached).
  virtual int addWatch(const std::filesystem::path& folder) = 0;
  // Stops watching; an unknown id is ignored.
  virtual void removeWatch(int watch) = 0;
  // The events that arrived since the last call, in the order they happened. Never waits.
  virtual std::vector<FolderEvent> readEvents() = 0;
};

// The watcher of this system (inotify). Throws std::system_error when the system refuses one.
std::unique_ptr<FolderWatcher> makeFolderWatcher();

class FakeFolderWatcher final : public FolderWatcher {
 public:
  // Fails like the system for a path that is not a folder; ids count from 1.
  int addWatch(const std::filesystem::path& folder) override;
  void removeWatch(int watch) override;
  std::vector<FolderEvent> readEvents() override;

  // Queues an event for the next readEvents.
  void push(FolderEvent event) { mQueued.push_back(std::move(event)); }
  // The id of a watched folder, or -1.
  int watchOf(const std::filesystem::path& folder) const;
  std::vector<std::filesystem::path> watchedFolders() const;

 private:
  std::map<int, std::filesystem::path> mWatches;
  int mNextId = 1;
  std::vector<FolderEvent> mQueued;
};

}  // namespace AM_Platform
