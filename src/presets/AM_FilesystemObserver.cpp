#include "AM_FilesystemObserver.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "AM_FolderWatcher.h"
#include "AM_PresetUtilities.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNamedFailures = 3;

}  // namespace

AM_FilesystemObserver::AM_FilesystemObserver(std::unique_ptr<AM_Platform::FolderWatcher> watcher,
                                             Listener& listener,
                                             std::uint64_t unwrittenCreationDelay)
    : mWatcher(std::move(watcher)),
      mListener(listener),
      mUnwrittenCreationDelay(unwrittenCreationDelay) {}

AM_FilesystemObserver::~AM_FilesystemObserver() {
  std::lock_guard lock(mMutex);
  for (const auto& [watch, folder] : mFolderOfWatch) mWatcher->removeWatch(watch);
}

void AM_FilesystemObserver::refresh(const std::vector<fs::path>& folders) {
  std::lock_guard lock(mMutex);
  const std::set<fs::path> wanted(folders.begin(), folders.end());
  for (auto it = mWatchOfFolder.begin(); it != mWatchOfFolder.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    const int watch = it->second;
    it = mWatchOfFolder.erase(it);
    // A watch serves every path of its folder: it ends with the last of them.
    const auto other = std::find_if(mWatchOfFolder.begin(), mWatchOfFolder.end(),
                                    [watch](const auto& entry) { return entry.second == watch; });
    if (other == mWatchOfFolder.end()) {
      mWatcher->removeWatch(watch);
      mFolderOfWatch.erase(watch);
    } else {
      mFolderOfWatch[watch] = other->first;
    }
  }
  std::vector<std::string> failures;
  for (const fs::path& folder : wanted) {
    if (mWatchOfFolder.count(folder)) continue;
    try {
      const int watch = mWatcher->addWatch(folder);
      mWatchOfFolder.emplace(folder, watch);
      mFolderOfWatch.emplace(watch, folder);
    } catch (const std::system_error& e) {
      failures.push_back(e.what());
    }
  }
  if (failures.empty()) return;
  std::string text = std::to_string(failures.size()) + " folders are not watched (";
  for (std::size_t i = 0; i < failures.size() && i < kNamedFailures; ++i)
    text += (i ? "; " : "") + failures[i];
  throw std::runtime_error(text + (failures.size() > kNamedFailures ? "; ...)" : ")"));
}

std::size_t AM_FilesystemObserver::watchedCount() const {
  std::lock_guard lock(mMutex);
  return mWatchOfFolder.size();
}

void AM_FilesystemObserver::forgetWatch(int watch) {
  mMovedWatches.erase(watch);
  mWatcher->removeWatch(watch);
  mFolderOfWatch.erase(watch);
  std::erase_if(mWatchOfFolder, [watch](const auto& entry) { return entry.second == watch; });
}

namespace {

// The path of a folder at or below `from` once `from` is at `to`; nothing for other folders.
std::optional<fs::path> relocatedPath(const fs::path& path, const fs::path& from,
                                      const fs::path& to) {
  if (path == from) return to;
  const std::string text = path.native();
  const std::string prefix = from.native() + "/";
  if (!text.starts_with(prefix)) return std::nullopt;
  return to / text.substr(prefix.size());
}

}  // namespace

void AM_FilesystemObserver::moveWatches(const fs::path& from, const fs::path& to) {
  // The watches stay on the folders (inotify follows them): only their paths change, so later
  // events inside them are told under the new paths.
  std::vector<std::pair<fs::path, int>> moved;
  for (auto it = mWatchOfFolder.begin(); it != mWatchOfFolder.end();) {
    if (const std::optional<fs::path> now = relocatedPath(it->first, from, to)) {
      moved.emplace_back(*now, it->second);
      if (mFolderOfWatch[it->second] == it->first) mFolderOfWatch[it->second] = *now;
      it = mWatchOfFolder.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [path, watch] : moved) mWatchOfFolder[path] = watch;
  // The moved folder reports its own move after this; that report is no news.
  if (const auto watch = mWatchOfFolder.find(to); watch != mWatchOfFolder.end())
    mMovedWatches.insert(watch->second);
}

void AM_FilesystemObserver::forgetWatchesBelow(const fs::path& folder) {
  std::set<int> watches;
  for (const auto& [path, watch] : mWatchOfFolder)
    if (relocatedPath(path, folder, folder)) watches.insert(watch);
  for (const int watch : watches) forgetWatch(watch);
}

bool AM_FilesystemObserver::movingAway(const fs::path& folder) const {
  const auto found = mMovedAwayByPath.find(folder);
  return found != mMovedAwayByPath.end() && mMovedAway.at(found->second).kind == kFolder;
}

void AM_FilesystemObserver::translate(std::vector<Call>& calls, bool& inconclusive) {
  const std::vector<AM_Platform::FolderEvent> events = mWatcher->readEvents();
  using Event = AM_Platform::FolderEvent;

  // A rename whose other half did not arrive by now went out of the watched folders. Told
  // first, since it happened before everything read now.
  // One that comes back to its old path (moved out and back) is no removal either.
  std::set<std::uint32_t> arriving;
  std::set<fs::path> arrivingPaths;
  for (const Event& event : events) {
    if (!(event.what & Event::kMovedTo)) continue;
    arriving.insert(event.cookie);
    if (const auto folder = mFolderOfWatch.find(event.watch); folder != mFolderOfWatch.end())
      arrivingPaths.insert(folder->second / fs::path(event.name));
  }
  for (auto it = mMovedAway.begin(); it != mMovedAway.end();) {
    if (it->second.carried && !arriving.count(it->first) && !arrivingPaths.count(it->second.path)) {
      calls.push_back({Call::Removed, it->second.path, {}, it->second.kind});
      // A folder gone out of the library would go on reporting under its old path.
      if (it->second.kind == kFolder) forgetWatchesBelow(it->second.path);
      mMovedAwayByPath.erase(it->second.path);
      it = mMovedAway.erase(it);
    } else {
      ++it;
    }
  }

  for (const Event& event : events) {
    if (event.what & Event::kOverflow) {
      inconclusive = true;
      continue;
    }
    const auto folder = mFolderOfWatch.find(event.watch);
    if (folder == mFolderOfWatch.end()) continue;  // a watch dropped since
    if (event.what & Event::kFolderGone) {
      // The folder itself was moved or deleted. Its move inside the watched folders was told
      // (and its watches follow it); a move out waits for its other half.
      if (mMovedWatches.erase(event.watch) || movingAway(folder->second)) continue;
      // Deleted: the watched folder above it told the removal. Only a folder without one (a
      // root) leaves the listener without word of what happened.
      if (!mWatchOfFolder.count(folder->second.parent_path())) inconclusive = true;
      forgetWatch(event.watch);
      continue;
    }
    const fs::path path = folder->second / fs::path(event.name);
    const int kind = event.isFolder ? kFolder : kFile;
    if (event.what & Event::kCreated) {
      if (kind == kFolder)
        calls.push_back({Call::Created, path, {}, kind});
      else
        mUnwritten.emplace(path, monotonicNanoseconds());
    }
    if (event.what & Event::kWritten)
      calls.push_back({mUnwritten.erase(path) ? Call::Created : Call::Modified, path, {}, kFile});
    if (event.what & Event::kDeleted) {
      mUnwritten.erase(path);
      calls.push_back({Call::Removed, path, {}, kind});
    }
    if (event.what & Event::kMovedFrom) {
      mUnwritten.erase(path);
      if (const auto earlier = mMovedAway.find(event.cookie); earlier != mMovedAway.end())
        mMovedAwayByPath.erase(earlier->second.path);
      if (const auto samePath = mMovedAwayByPath.find(path); samePath != mMovedAwayByPath.end())
        mMovedAway.erase(samePath->second);
      mMovedAway[event.cookie] = {path, kind, false};
      mMovedAwayByPath[path] = event.cookie;
    }
    if (event.what & Event::kMovedTo) {
      auto from = mMovedAway.find(event.cookie);
      if (from == mMovedAway.end()) {
        // Moved out and back again before its removal was told: the same place, not a new one.
        const auto samePath = mMovedAwayByPath.find(path);
        if (samePath != mMovedAwayByPath.end() && mMovedAway.at(samePath->second).kind == kind) {
          mMovedAway.erase(samePath->second);
          mMovedAwayByPath.erase(samePath);
          if (const auto watch = mWatchOfFolder.find(path); watch != mWatchOfFolder.end())
            mMovedWatches.insert(watch->second);
        }
        calls.push_back({Call::Created, path, {}, kind});
        continue;
      }
      const fs::path oldPath = from->second.path;
      mMovedAwayByPath.erase(oldPath);
      mMovedAway.erase(from);
      calls.push_back(
          {oldPath.parent_path() == path.parent_path() ? Call::NameChanged : Call::Moved, oldPath,
           path, kind});
      if (kind == kFile)
        calls.push_back({Call::Created, path, {}, kind});
      else
        moveWatches(oldPath, path);
    }
  }

  const std::uint64_t now = monotonicNanoseconds();
  for (auto it = mUnwritten.begin(); it != mUnwritten.end();) {
    if (now - it->second >= mUnwrittenCreationDelay) {
      calls.push_back({Call::Created, it->first, {}, kFile});
      it = mUnwritten.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [cookie, move] : mMovedAway) move.carried = true;
}

std::size_t AM_FilesystemObserver::waitingCount() const { return mWaiting.size(); }

bool AM_FilesystemObserver::holdsUntoldChanges() const {
  std::lock_guard lock(mMutex);
  return !mWaiting.empty() || !mUnwritten.empty() || !mMovedAway.empty();
}

bool AM_FilesystemObserver::deliver(std::uint64_t budgetNanoseconds) {
  const std::uint64_t start = monotonicNanoseconds();
  std::vector<Call> calls;
  bool inconclusive = false;
  {
    std::lock_guard lock(mMutex);
    translate(calls, inconclusive);
  }
  if (inconclusive)
    mWaiting.clear();  // the listener reads everything again
  else
    mWaiting.insert(mWaiting.end(), std::make_move_iterator(calls.begin()),
                    std::make_move_iterator(calls.end()));
  if (mWaiting.empty() && !inconclusive) return false;
  mListener.beginEvents();
  try {
    while (!mWaiting.empty()) {
      // Taken off first: a call that throws is not told again.
      const Call call = std::move(mWaiting.front());
      mWaiting.pop_front();
      tell(call);
      if (monotonicNanoseconds() - start >= budgetNanoseconds) break;
    }
  } catch (...) {
    // The batch is closed whatever happened: a batch left open would stop the folder-cache
    // rebuilds of the listener for good.
    mListener.endEvents(true);
    throw;
  }
  mListener.endEvents(inconclusive);
  return true;
}

void AM_FilesystemObserver::tell(const Call& call) {
  switch (call.type) {
    case Call::Created:
      mListener.created(call.path, call.kind);
      break;
    case Call::Removed:
      mListener.removed(call.path, call.kind);
      break;
    case Call::Modified:
      mListener.modified(call.path, call.kind);
      break;
    case Call::NameChanged:
      mListener.nameChanged(call.path, call.newPath, call.kind);
      break;
    case Call::Moved:
      mListener.moved(call.path, call.newPath, call.kind);
      break;
  }
}
