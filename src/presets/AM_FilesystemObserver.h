#pragma once
// Changes of files and folders below a preset library's roots, told to the library as batches of
// listener calls. The observer watches a set of folders through a platform watcher
// (AM_FolderWatcher.h: inotify on Linux), turns what the system reports into the listener's
// operations, and tells them when its owner asks (the library's timer step), so the listener
// always runs on the editor thread.
//
//   AM_FilesystemObserver observer(AM_Platform::makeFolderWatcher(), library);
//   observer.refresh(folders);    // after every walk of the folder tree
//   observer.deliver();           // each timer step: beginEvents, the changes, endEvents
//
// How reports become calls:
//  - a file created in a watched folder is told as created once it has been written and closed
//    (a copy in progress is not read half-written); a file created without being written (a
//    link) is told after a second;
//  - a file written again is told as modified;
//  - a rename within one folder is told as nameChanged, one to another watched folder as moved;
//    for files it is followed by created for the new path, since a file saved under a temporary
//    name and renamed into place is new to the library; a renamed or moved folder keeps its
//    watches and those of the folders below it, which report under the new paths from then on;
//  - a rename out of the watched folders is told as removed, one into them as created; a rename
//    out and back to the same path before the removal was told is told as created only;
//  - lost events (the system's queue overflowed) or a watched folder that vanished without a
//    watched folder above it (a root) make the batch inconclusive; the calls still waiting are
//    then dropped, since the listener reads the whole library again.
// Every delivery reads all that the system has reported (so its queue does not overflow while
// the listener works), but tells the listener only as many calls as fit into the time it is
// given; the rest waits for the next delivery, in order.
// A folder reached through two paths (a link) is one folder on disk and is told under the path
// it was first watched by.
//
// Thread: refresh and watchedCount from any thread; deliver from the listener's thread (the
// editor). The listener is called without the observer's lock held, so it may refresh.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace AM_Platform {
class FolderWatcher;
}

class AM_FilesystemObserver {
 public:
  enum Kind : int { kFile = 0, kFolder = 1 };

  // What an observer tells; kinds other than kFile and kFolder are ignored by listeners.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void created(const std::filesystem::path& path, int kind) = 0;
    virtual void removed(const std::filesystem::path& path, int kind) = 0;
    virtual void modified(const std::filesystem::path& path, int kind) = 0;
    virtual void nameChanged(const std::filesystem::path& oldPath,
                             const std::filesystem::path& newPath, int kind) = 0;
    virtual void moved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                       int kind) = 0;
    virtual void beginEvents() = 0;
    // inconclusive: the observer lost track of what changed.
    virtual void endEvents(bool inconclusive) = 0;
  };

  // How long a created file that is never written waits before it is told (nanoseconds).
  static constexpr std::uint64_t kUnwrittenCreationDelay = 1000000000ull;

  AM_FilesystemObserver(std::unique_ptr<AM_Platform::FolderWatcher> watcher, Listener& listener,
                        std::uint64_t unwrittenCreationDelay = kUnwrittenCreationDelay);
  // Stops watching; the listener hears nothing more.
  ~AM_FilesystemObserver();
  AM_FilesystemObserver(const AM_FilesystemObserver&) = delete;
  AM_FilesystemObserver& operator=(const AM_FilesystemObserver&) = delete;

  // Watches exactly these folders from now on. Folders that cannot be watched are skipped and
  // named in the std::runtime_error thrown at the end; all others are watched.
  void refresh(const std::vector<std::filesystem::path>& folders);
  // Tells the listener what arrived since the last call, and what earlier deliveries left, as
  // one batch; nothing when nothing is to be told. At least one call is told; after that, no
  // further call once budgetNanoseconds have passed. True when a batch was told.
  bool deliver(std::uint64_t budgetNanoseconds = kUnlimited);
  // Calls read from the system but not told yet.
  std::size_t waitingCount() const;
  // True while a change is still to be told: read and not told yet, a created file not yet
  // written, or a rename whose other half may still come. [the delivery's thread]
  bool holdsUntoldChanges() const;

  static constexpr std::uint64_t kUnlimited = ~std::uint64_t(0);
  std::size_t watchedCount() const;

 private:
  struct Call {
    enum Type { Created, Removed, Modified, NameChanged, Moved } type;
    std::filesystem::path path;
    std::filesystem::path newPath;
    int kind;
  };
  struct PendingMove {
    std::filesystem::path path;
    int kind;
    bool carried;  // already waited through one delivery for its other half
  };

  // Turns the watcher's events into calls (under the lock).
  void translate(std::vector<Call>& calls, bool& inconclusive);
  void forgetWatch(int watch);
  // A folder renamed or moved inside the watched folders: the watches of it and of the folders
  // below it take their new paths.
  void moveWatches(const std::filesystem::path& from, const std::filesystem::path& to);
  void forgetWatchesBelow(const std::filesystem::path& folder);
  // True while the folder was renamed away and its other half may still come.
  bool movingAway(const std::filesystem::path& folder) const;
  void tell(const Call& call);

  mutable std::mutex mMutex;
  std::unique_ptr<AM_Platform::FolderWatcher> mWatcher;
  Listener& mListener;
  std::uint64_t mUnwrittenCreationDelay;
  std::map<std::filesystem::path, int> mWatchOfFolder;
  // The path under which a watch's events are told: a folder reached through two paths is the
  // same folder on disk and is told under the first.
  std::map<int, std::filesystem::path> mFolderOfWatch;
  std::map<std::filesystem::path, std::uint64_t> mUnwritten;  // created, not yet closed: since
  std::map<std::uint32_t, PendingMove> mMovedAway;            // by cookie
  std::map<std::filesystem::path, std::uint32_t> mMovedAwayByPath;  // their cookies by path
  std::set<int> mMovedWatches;  // folders whose move was told, until they report it themselves
  std::deque<Call> mWaiting;    // read, not told yet (the delivery's thread only)
};
