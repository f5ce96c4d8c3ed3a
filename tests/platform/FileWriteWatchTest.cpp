// The system's file write watch (inotify) on real files: writes of any descriptor or path
// count, reads and writes of other files do not, a file that goes breaks the watch, and a
// watch of a missing file is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "AM_FileWriteWatch.h"
#include "TempFolder.h"

namespace file_write_watch_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

// Appends through a descriptor of its own, as another process's connection writes.
void append(const fs::path& file, const std::string& text) {
  // Without O_CREAT a missing file is an error instead of being created. A failing ASSERT here
  // returns from append only; the calling test is marked as failed but goes on.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::write(descriptor, text.data(), text.size()), ssize_t(text.size()));
  ::close(descriptor);
}

TEST(FileWriteWatchTest, WritesOfTheWatchedFilesAreTakenOnce) {
  trx_test::TempFolder temp("write-watch");
  for (const char* name : {"lib.db", "lib.db-wal", "other"}) trx_test::writeFile(temp / name, "x");
  // A hard link is a second name for the same inode, so writing to "linked" changes lib.db-wal
  // without using the watched path. It is made before the watch starts, so its creation is not
  // among the changes observed.
  fs::create_hard_link(temp / "lib.db-wal", temp / "linked");
  const std::unique_ptr<AM_Platform::FileWriteWatch> watch =
      AM_Platform::makeFileWriteWatch({temp / "lib.db", temp / "lib.db-wal"});
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->takeWritten()) << "nothing read yet: the first call says so";
  EXPECT_FALSE(watch->takeWritten());

  const struct {
    const char* what;
    std::function<void()> change;
    bool written;
  } cases[] = {
      {"another file written", [&] { append(temp / "other", "y"); }, false},
      {"a watched file read", [&] { std::ifstream(temp / "lib.db").get(); }, false},
      {"the log appended to", [&] { append(temp / "lib.db-wal", "y"); }, true},
      {"the database written twice",
       [&] {
         // Two writes between calls count as one: the next takeWritten returns true and the one
         // after it false.
         append(temp / "lib.db", "y");
         append(temp / "lib.db", "z");
       },
       true},
      {"the log written through another name", [&] { append(temp / "linked", "y"); }, true},
      {"the log truncated", [&] { fs::resize_file(temp / "lib.db-wal", 0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(watch->takeWritten(), c.written);
    // The second call also shows that nothing is left over, so each case starts with no pending
    // write and cannot be passed by the one before.
    EXPECT_FALSE(watch->takeWritten()) << "taken";
    EXPECT_FALSE(watch->isBroken());
  }
}

TEST(FileWriteWatchTest, AFileThatGoesBreaksTheWatch) {
  trx_test::TempFolder temp("write-watch");
  for (const char* name : {"a", "b"}) trx_test::writeFile(temp / name, "x");
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away" : "deleted");
    const std::unique_ptr<AM_Platform::FileWriteWatch> watch =
        AM_Platform::makeFileWriteWatch({temp / "a", temp / "b"});
    ASSERT_TRUE(watch);
    // Takes the true that a new watch reports on its first call, so that the true expected below
    // must come from the file's disappearance.
    watch->takeWritten();
    if (moved)
      fs::rename(temp / "b", temp / "c");
    else
      fs::remove(temp / "b");
    EXPECT_TRUE(watch->takeWritten());
    EXPECT_TRUE(watch->isBroken());
    EXPECT_TRUE(watch->takeWritten()) << "broken, it says written until replaced";
    // The next round needs both files to exist before it can make its watch. The new "b" does not
    // mend the old one, which ends with this round.
    trx_test::writeFile(temp / "b", "x");
  }
  // One missing file is enough for a null result, even though "a" exists and could be watched.
  EXPECT_FALSE(AM_Platform::makeFileWriteWatch({temp / "a", temp / "missing"}));
  EXPECT_FALSE(AM_Platform::makeFileWriteWatch({temp / "missing"}));
}

}  // namespace

}  // namespace
}  // namespace file_write_watch_test_cpp
