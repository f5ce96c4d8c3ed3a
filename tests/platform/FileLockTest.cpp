#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AM_FileLock.h"

namespace fs = std::filesystem;

namespace {

class FileLockTest : public testing::Test {
 protected:
  FileLockTest() {
    static int counter = 0;
    mDir = fs::temp_directory_path() /
           ("trx-lock-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(mDir);
    mPath = mDir / "presets.db.lock";
  }
  ~FileLockTest() override {
    std::error_code ec;
    fs::remove_all(mDir, ec);
  }

  // Whether a lock on the path can be taken in a child process (which exits at once).
  bool otherProcessAcquires() {
    const pid_t child = ::fork();
    if (child == 0) {
      AM_FileLock lock(mPath);
      ::_exit(lock.acquire() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

  fs::path mDir;
  fs::path mPath;
};

}  // namespace

TEST_F(FileLockTest, TwoObjectsOnOnePathExcludeEachOther) {
  auto first = std::make_unique<AM_FileLock>(mPath);
  AM_FileLock second(mPath);
  EXPECT_TRUE(first->acquire());
  EXPECT_TRUE(fs::exists(mPath));
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.isHeld());

  first.reset();  // releasing deletes the file
  EXPECT_FALSE(fs::exists(mPath));
  EXPECT_TRUE(second.acquire());
  EXPECT_TRUE(fs::exists(mPath));
}

TEST_F(FileLockTest, ASecondAcquireThroughOneObjectFailsAndKeepsTheLock) {
  AM_FileLock lock(mPath);
  EXPECT_TRUE(lock.acquire());
  EXPECT_FALSE(lock.acquire());
  EXPECT_TRUE(lock.isHeld());
  AM_FileLock other(mPath);
  EXPECT_FALSE(other.acquire());
}

TEST_F(FileLockTest, AnotherProcessCannotTakeAHeldLock) {
  {
    AM_FileLock lock(mPath);
    ASSERT_TRUE(lock.acquire());
    EXPECT_FALSE(otherProcessAcquires());
  }
  EXPECT_TRUE(otherProcessAcquires());
  // The child ended without releasing, as a crashed holder would: its file stays, its lock
  // is gone with it.
  EXPECT_TRUE(fs::exists(mPath));
  AM_FileLock again(mPath);
  EXPECT_TRUE(again.acquire());
}

TEST_F(FileLockTest, AFileLeftBehindDoesNotBlock) {
  std::ofstream(mPath) << "stale";
  AM_FileLock lock(mPath);
  EXPECT_TRUE(lock.acquire());
}

TEST_F(FileLockTest, OnlyAHolderDeletesTheFile) {
  AM_FileLock holder(mPath);
  ASSERT_TRUE(holder.acquire());
  { AM_FileLock idle(mPath); }  // never acquired: leaves the holder's file alone
  EXPECT_TRUE(fs::exists(mPath));

  // Someone put another file at the path: the holder's release must not delete it.
  std::ofstream(mDir / "new") << "other";
  fs::rename(mDir / "new", mPath);
  holder.release();
  EXPECT_TRUE(fs::exists(mPath));
}

TEST_F(FileLockTest, UnusablePathsFail) {
  AM_FileLock noPath;
  EXPECT_FALSE(noPath.acquire());
  AM_FileLock missingFolder(mDir / "missing" / "x.lock");
  EXPECT_FALSE(missingFolder.acquire());
  EXPECT_FALSE(missingFolder.isHeld());
}
