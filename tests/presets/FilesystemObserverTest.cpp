// The file-system observer: how the system's reports about watched folders become batches of
// listener calls (scripted through the fake watcher), and which folders it watches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_FilesystemObserver.h"
#include "AM_FolderWatcher.h"
#include "PresetTestSupport.h"

namespace filesystem_observer_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using Event = AM_Platform::FolderEvent;

// Drives the observer with hand-made folder events and compares the listener calls that come out,
// in order, as short strings. The fixture hands a fake watcher to the observer and keeps a raw
// pointer to it, so that tests can queue events. Recorder is the listener: it writes each call as
// text with paths relative to the test folder. deliver() joins the two by pushing events, running
// the observer once and returning what was recorded. State carries over between deliveries, so the
// steps of a table depend on the ones before them.
class Recorder final : public AM_FilesystemObserver::Listener {
 public:
  explicit Recorder(const fs::path& base) : mBase(base.string()) {}
  std::vector<std::string> calls;

  void created(const fs::path& path, int kind) override { add("created", path, {}, kind); }
  void removed(const fs::path& path, int kind) override { add("removed", path, {}, kind); }
  void modified(const fs::path& path, int kind) override { add("modified", path, {}, kind); }
  void nameChanged(const fs::path& from, const fs::path& to, int kind) override {
    add("nameChanged", from, to, kind);
  }
  void moved(const fs::path& from, const fs::path& to, int kind) override {
    add("moved", from, to, kind);
  }
  void beginEvents() override { calls.push_back("begin"); }
  void endEvents(bool inconclusive) override {
    calls.push_back(inconclusive ? "end inconclusive" : "end");
  }

 private:
  // The extra 1 skips the separator after the base, so "<base>/A/Deep.qvp" becomes "A/Deep.qvp".
  // Paths that do not start with the base are kept whole.
  std::string relative(const fs::path& path) const {
    std::string text = path.string();
    return text.starts_with(mBase) ? text.substr(mBase.size() + 1) : text;
  }
  // The folder slash is added once, at the very end, so a renamed folder reads "nameChanged A/Old
  // > A/New/" with no slash after the old name.
  void add(const char* what, const fs::path& path, const fs::path& to, int kind) {
    std::string call = std::string(what) + " " + relative(path);
    if (!to.empty()) call += " > " + relative(to);
    calls.push_back(call + (kind == AM_FilesystemObserver::kFolder ? "/" : ""));
  }
  std::string mBase;
};

class FilesystemObserverTest : public trx_test::PresetFolderTest {
 protected:
  // A and B must exist before refresh(), which throws for folders it cannot watch. The raw pointer
  // is taken before the move, because the observer owns the fake afterwards; use mFake only while
  // mObserver lives.
  FilesystemObserverTest() : mRecorder(folder()) {
    fs::create_directories(folder() / "A");
    fs::create_directories(folder() / "B");
    auto fake = std::make_unique<AM_Platform::FakeFolderWatcher>();
    mFake = fake.get();
    mObserver = std::make_unique<AM_FilesystemObserver>(std::move(fake), mRecorder, 0);
    mObserver->refresh({folder() / "A", folder() / "B"});
  }
  // The watch is looked up when the event is built, not when it is delivered. Two halves of a move
  // are given the same non-zero cookie.
  Event event(const char* watched, std::uint32_t what, const char* name, bool isFolder = false,
              std::uint32_t cookie = 0) {
    Event e;
    e.watch = mFake->watchOf(folder() / watched);
    e.what = what;
    e.name = name;
    e.isFolder = isFolder;
    e.cookie = cookie;
    return e;
  }
  // Queues the events, delivers, and answers the calls of that delivery.
  std::vector<std::string> deliver(std::vector<Event> events) {
    for (Event& e : events) mFake->push(std::move(e));
    // Clearing just before the delivery keeps calls from earlier steps out of the answer. An empty
    // answer therefore means that not even "begin" was called.
    mRecorder.calls.clear();
    mObserver->deliver();
    return mRecorder.calls;
  }

  Recorder mRecorder;
  AM_Platform::FakeFolderWatcher* mFake = nullptr;
  std::unique_ptr<AM_FilesystemObserver> mObserver;
};

using Calls = std::vector<std::string>;

TEST_F(FilesystemObserverTest, ReportsBecomeBatchesOfListenerCalls) {
  struct Step {
    const char* name;
    std::vector<Event> events;
    Calls calls;
  };
  // One observer runs through the whole table. A moved file is told twice, as the move and then as
  // created at its new place, while a renamed folder gives the name change alone. A moved-to half
  // without a partner counts as created. A moved-from half without one is held back: cookie 11
  // yields nothing in its own delivery and "removed B/Out.qvp" in the next, empty one.
  const Step steps[] = {
      {"nothing arrived: no batch", {}, {}},
      {"a file copied in: told once written",
       {event("A", Event::kCreated, "Deep.qvp"), event("A", Event::kWritten, "Deep.qvp")},
       {"begin", "created A/Deep.qvp", "end"}},
      {"written again",
       {event("A", Event::kWritten, "Deep.qvp")},
       {"begin", "modified A/Deep.qvp", "end"}},
      {"renamed in its folder",
       {event("A", Event::kMovedFrom, "Deep.qvp", false, 7),
        event("A", Event::kMovedTo, "Dark.qvp", false, 7)},
       {"begin", "nameChanged A/Deep.qvp > A/Dark.qvp", "created A/Dark.qvp", "end"}},
      {"moved to the other folder",
       {event("A", Event::kMovedFrom, "Dark.qvp", false, 8),
        event("B", Event::kMovedTo, "Dark.qvp", false, 8)},
       {"begin", "moved A/Dark.qvp > B/Dark.qvp", "created B/Dark.qvp", "end"}},
      {"a folder renamed",
       {event("A", Event::kMovedFrom, "Old", true, 9), event("A", Event::kMovedTo, "New", true, 9)},
       {"begin", "nameChanged A/Old > A/New/", "end"}},
      {"moved in from outside",
       {event("B", Event::kMovedTo, "In.qvp", false, 10)},
       {"begin", "created B/In.qvp", "end"}},
      {"deleted", {event("B", Event::kDeleted, "In.qvp")}, {"begin", "removed B/In.qvp", "end"}},
      {"a folder made",
       {event("B", Event::kCreated, "Pads", true)},
       {"begin", "created B/Pads/", "end"}},
      {"moved out: nothing yet", {event("B", Event::kMovedFrom, "Out.qvp", false, 11)}, {}},
      {"...its other half never came", {}, {"begin", "removed B/Out.qvp", "end"}},
      {"lost events", {Event{-1, Event::kOverflow, false, 0, ""}}, {"begin", "end inconclusive"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(deliver(step.events), step.calls);
  }
}

TEST_F(FilesystemObserverTest, AWatchedFolderThatWentAwayEndsItsWatch) {
  // Here no watched parent explains why A vanished, so the batch ends inconclusive. B's watch is
  // unaffected and goes on reporting.
  EXPECT_EQ(deliver({event("A", Event::kFolderGone, "")}), (Calls{"begin", "end inconclusive"}));
  EXPECT_EQ(mObserver->watchedCount(), 1u);
  EXPECT_EQ(mFake->watchOf(folder() / "A"), -1);
  EXPECT_EQ(deliver({event("B", Event::kCreated, "x", true)}),
            (Calls{"begin", "created B/x/", "end"}));
}

// A watched folder renamed, moved out and back, and deleted, each reported by the folder above
// it and by the folder itself, as the system does. Expected: exact calls, never an inconclusive
// batch, and the watches of the folder and its sub-folder report under the new path.
TEST_F(FilesystemObserverTest, WatchesFollowAFolderRenamedMovedOutAndBackOrDeleted) {
  fs::create_directories(folder() / "A" / "Old" / "Sub");
  // The list given to refresh() replaces the earlier one, so A and B have to be named again beside
  // the new folders.
  mObserver->refresh(
      {folder() / "A", folder() / "B", folder() / "A" / "Old", folder() / "A" / "Old" / "Sub"});
  const auto self = [&](const char* watched) {
    Event e = event(watched, Event::kFolderGone, "");
    return e;
  };
  // These events keep the watch numbers found under the original paths and are reused after the
  // renames. That is how the steps show that a watch survives a move and reports under the new
  // path.
  const Event oldSelf = self("A/Old");
  const Event subCreated = event("A/Old/Sub", Event::kCreated, "x.qvp");
  const Event subWritten = event("A/Old/Sub", Event::kWritten, "x.qvp");
  struct Step {
    const char* name;
    std::vector<Event> events;
    Calls calls;
  };
  // The parent's report accounts for the folder's own "gone" event, so no batch is inconclusive.
  // Leaving and returning carry different cookies (23 and 24, then 25 and 26), yet the return
  // gives a single "created" with no "removed" before it. In the last step both the folder itself
  // and its parent report each deletion, which must still be told once, sub-folder first.
  const Step steps[] = {
      {"renamed",
       {event("A", Event::kMovedFrom, "Old", true, 21),
        event("A", Event::kMovedTo, "New", true, 21), oldSelf},
       {"begin", "nameChanged A/Old > A/New/", "end"}},
      {"a file written in its sub-folder",
       {subCreated, subWritten},
       {"begin", "created A/New/Sub/x.qvp", "end"}},
      {"moved into the other folder",
       {event("A", Event::kMovedFrom, "New", true, 22),
        event("B", Event::kMovedTo, "New", true, 22), oldSelf},
       {"begin", "moved A/New > B/New/", "end"}},
      {"moved out and back in one read",
       {event("B", Event::kMovedFrom, "New", true, 23), oldSelf,
        event("B", Event::kMovedTo, "New", true, 24), oldSelf},
       {"begin", "created B/New/", "end"}},
      {"moved out", {event("B", Event::kMovedFrom, "New", true, 25), oldSelf}, {}},
      {"...and back in the next read",
       {event("B", Event::kMovedTo, "New", true, 26), oldSelf},
       {"begin", "created B/New/", "end"}},
      {"its sub-folder still reports", {subWritten}, {"begin", "modified B/New/Sub/x.qvp", "end"}},
      {"deleted",
       {self("A/Old/Sub"), event("A/Old", Event::kDeleted, "Sub", true), oldSelf,
        event("B", Event::kDeleted, "New", true)},
       {"begin", "removed B/New/Sub/", "removed B/New/", "end"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(deliver(step.events), step.calls);
  }
  // Four folders were watched; A and B are left.
  EXPECT_EQ(mObserver->watchedCount(), 2u) << "the deleted folders' watches ended";
}

TEST_F(FilesystemObserverTest, RefreshWatchesExactlyTheFoldersGivenAndNamesThoseItCannot) {
  fs::create_directories(folder() / "C");
  // A is no longer listed and loses its watch, B stays and C is added.
  mObserver->refresh({folder() / "B", folder() / "C"});
  EXPECT_EQ(mFake->watchedFolders(), (std::vector<fs::path>{folder() / "B", folder() / "C"}));
  try {
    mObserver->refresh({folder() / "C", folder() / "Missing", folder() / "A"});
    // Reached only if refresh() returns normally, which would mean the missing folder went
    // unreported.
    ADD_FAILURE() << "a folder that cannot be watched is reported";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("1 folders are not watched"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos) << e.what();
  }
  // The exception does not undo the rest of the call: B is dropped, C stays, and A, listed after
  // the missing folder, is watched again.
  EXPECT_EQ(mFake->watchedFolders(), (std::vector<fs::path>{folder() / "C", folder() / "A"}));
  EXPECT_EQ(mObserver->watchedCount(), 2u);
}

}  // namespace

}  // namespace
}  // namespace filesystem_observer_test_cpp
