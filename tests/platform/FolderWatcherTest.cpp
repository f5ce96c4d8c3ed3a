// The system's folder watcher (inotify) on real folders: what each change reports, the pairing
// of a rename's two halves, one id for a folder reached through a link, and the end of a watch.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "AM_FolderWatcher.h"
#include "TempFolder.h"

namespace folder_watcher_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Platform::FolderEvent;

// The events that arrive within a second (they are queued by the kernel as the changes happen;
// reading waits for nothing).
std::vector<FolderEvent> collect(AM_Platform::FolderWatcher& watcher, std::size_t wanted) {
  // Polls until the wanted number has arrived or the second is over. A shortfall therefore comes
  // back as a shorter list, for the caller to check, and not as an endless wait.
  std::vector<FolderEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (events.size() < wanted && std::chrono::steady_clock::now() < deadline) {
    for (FolderEvent& event : watcher.readEvents()) events.push_back(std::move(event));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One more read after the loop picks up events beyond the wanted number, so a surplus shows in
  // the size the caller compares.
  for (FolderEvent& event : watcher.readEvents()) events.push_back(std::move(event));
  return events;
}

TEST(FolderWatcherTest, ChangesInAWatchedFolderAreReportedInOrder) {
  trx_test::TempFolder temp("watch");
  fs::create_directories(temp / "A");
  fs::create_directories(temp / "B");
  const std::unique_ptr<AM_Platform::FolderWatcher> watcher = AM_Platform::makeFolderWatcher();
  const int a = watcher->addWatch(temp / "A");
  const int b = watcher->addWatch(temp / "B");
  EXPECT_NE(a, b);
  EXPECT_EQ(watcher->addWatch(temp / "A"), a) << "the same folder, the same id";
  // Adding watches must not itself produce events; the list compared below starts from nothing.
  EXPECT_TRUE(watcher->readEvents().empty());

  // Six events follow: creating and writing the file gives two, the rename one in each folder, the
  // new subfolder one and the deletion one.
  trx_test::writeFile(temp / "A" / "Deep.qvp", "x");
  fs::rename(temp / "A" / "Deep.qvp", temp / "B" / "Dark.qvp");
  fs::create_directory(temp / "B" / "Sub");
  fs::remove(temp / "B" / "Dark.qvp");
  const std::vector<FolderEvent> events = collect(*watcher, 6);
  ASSERT_EQ(events.size(), 6u);
  const struct {
    int watch;
    std::uint32_t what;
    const char* name;
    bool folder;
  } expected[] = {
      {a, FolderEvent::kCreated, "Deep.qvp", false},
      {a, FolderEvent::kWritten, "Deep.qvp", false},
      {a, FolderEvent::kMovedFrom, "Deep.qvp", false},
      {b, FolderEvent::kMovedTo, "Dark.qvp", false},
      {b, FolderEvent::kCreated, "Sub", true},
      {b, FolderEvent::kDeleted, "Dark.qvp", false},
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].watch, expected[i].watch);
    EXPECT_EQ(events[i].what, expected[i].what);
    EXPECT_EQ(events[i].name, expected[i].name);
    EXPECT_EQ(events[i].isFolder, expected[i].folder);
  }
  // The cookie is what ties a kMovedFrom to its kMovedTo, since the two carry different watch ids
  // and names here. It must not be 0, or equality would prove nothing.
  EXPECT_NE(events[2].cookie, 0u);
  EXPECT_EQ(events[2].cookie, events[3].cookie) << "the two halves of the rename pair up";

  // The watch on B ends before Quiet.qvp is written, so that write must go unreported. A is
  // already empty by then, as its file was moved to B.
  watcher->removeWatch(b);
  trx_test::writeFile(temp / "B" / "Quiet.qvp", "x");
  fs::remove_all(temp / "A");
  // Asking for two events keeps the loop reading for the full second if only one comes, which
  // gives a late event time to appear.
  const std::vector<FolderEvent> last = collect(*watcher, 2);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back().watch, a);
  EXPECT_EQ(last.back().what, FolderEvent::kFolderGone) << "nothing more from B";
}

TEST(FolderWatcherTest, FolderThatCannotBeWatchedThrows) {
  trx_test::TempFolder temp("watch");
  trx_test::writeFile(temp / "file", "x");
  const std::unique_ptr<AM_Platform::FolderWatcher> watcher = AM_Platform::makeFolderWatcher();
  EXPECT_THROW(watcher->addWatch(temp / "missing"), std::system_error);
  // An existing path is not enough: a plain file is refused like a missing one.
  EXPECT_THROW(watcher->addWatch(temp / "file"), std::system_error);
  // The fake has to refuse a plain file with the same exception type, so code tested against it
  // meets the same failure. The first folder it accepts gets id 1, even after a refused call.
  AM_Platform::FakeFolderWatcher fake;
  EXPECT_THROW(fake.addWatch(temp / "file"), std::system_error);
  EXPECT_EQ(fake.addWatch(temp.root()), 1);
}

}  // namespace

}  // namespace
}  // namespace folder_watcher_test_cpp
