#include "AM_FolderWatcher.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "AM_InotifyEvents.h"

namespace AM_Platform {

namespace {

// IN_ONLYDIR makes addWatch fail for a path that is not a folder. IN_UNMOUNT and IN_Q_OVERFLOW are
// absent because the kernel reports them unasked.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  InotifyFolderWatcher() : mDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // The destructor does not run after this throw, so close never sees the negative descriptor.
    if (mDescriptor < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  }
  ~InotifyFolderWatcher() override { ::close(mDescriptor); }
  InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
  InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

  int addWatch(const std::filesystem::path& folder) override {
    const int watch = ::inotify_add_watch(mDescriptor, folder.c_str(), kWatchMask);
    if (watch < 0)
      throw std::system_error(errno, std::generic_category(), "watching " + folder.string());
    return watch;
  }

  // Ending a watch makes the kernel queue IN_IGNORED, which readEvents drops.
  void removeWatch(int watch) override { ::inotify_rm_watch(mDescriptor, watch); }

  std::vector<FolderEvent> readEvents() override {
    std::vector<FolderEvent> events;
    readInotifyEvents(mDescriptor, [&](const inotify_event& raw, std::string_view name) {
      FolderEvent event;
      event.watch = raw.wd;
      event.cookie = raw.cookie;
      event.isFolder = (raw.mask & IN_ISDIR) != 0;
      event.name = name;
      if (raw.mask & IN_Q_OVERFLOW) event.what |= FolderEvent::kOverflow;
      if (raw.mask & IN_CREATE) event.what |= FolderEvent::kCreated;
      if (raw.mask & IN_DELETE) event.what |= FolderEvent::kDeleted;
      if (raw.mask & IN_CLOSE_WRITE) event.what |= FolderEvent::kWritten;
      if (raw.mask & IN_MOVED_FROM) event.what |= FolderEvent::kMovedFrom;
      if (raw.mask & IN_MOVED_TO) event.what |= FolderEvent::kMovedTo;
      if (raw.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
        event.what |= FolderEvent::kFolderGone;
      // IN_IGNORED alone (a watch that ended) carries nothing the owner needs.
      if (event.what != 0) events.push_back(std::move(event));
    });
    return events;
  }

 private:
  int mDescriptor;
};

}  // namespace

std::unique_ptr<FolderWatcher> makeFolderWatcher() {
  return std::make_unique<InotifyFolderWatcher>();
}

int FakeFolderWatcher::addWatch(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    throw std::system_error(std::make_error_code(std::errc::not_a_directory),
                            "watching " + folder.string());
  if (const int existing = watchOf(folder); existing >= 0) return existing;
  mWatches.emplace(mNextId, folder);
  // Ids are not reused: a folder added as 1, removed and added again comes back as 2.
  return mNextId++;
}

void FakeFolderWatcher::removeWatch(int watch) { mWatches.erase(watch); }

std::vector<FolderEvent> FakeFolderWatcher::readEvents() {
  std::vector<FolderEvent> events;
  // The swap empties the queue, so a pushed event is handed out once, whether or not its id is
  // still watched.
  events.swap(mQueued);
  return events;
}

int FakeFolderWatcher::watchOf(const std::filesystem::path& folder) const {
  for (const auto& [id, path] : mWatches)
    if (path == folder) return id;
  return -1;
}

std::vector<std::filesystem::path> FakeFolderWatcher::watchedFolders() const {
  std::vector<std::filesystem::path> folders;
  for (const auto& [id, path] : mWatches) folders.push_back(path);
  return folders;
}

}  // namespace AM_Platform
