#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AM_FileLock.h"

namespace file_lock_test_cpp {
namespace {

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

// A link at the lock's path is not ours: following it would create or lock a file elsewhere
// (maybe one the user cares about). A pipe is no lock file either.
TEST_F(FileLockTest, WhatIsNoPlainFileAtThePathIsLeftAlone) {
  const fs::path elsewhere = mDir / "elsewhere";
  fs::create_symlink(elsewhere, mPath);
  AM_FileLock dangling(mPath);
  EXPECT_FALSE(dangling.acquire());
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));

  std::ofstream(elsewhere) << "precious";
  AM_FileLock linked(mPath);
  EXPECT_FALSE(linked.acquire());
  linked.release();
  EXPECT_TRUE(fs::is_symlink(mPath));
  std::ifstream in(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");

  const fs::path pipe = mDir / "pipe.lock";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  AM_FileLock onPipe(pipe);
  EXPECT_FALSE(onPipe.acquire());
  onPipe.release();
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// The key store's writers wait for each other: a waiting acquire gets the lock once the process
// that holds it lets it go, and gives up at its timeout while the lock stays taken.
TEST_F(FileLockTest, AWaitingAcquireGetsTheLockOnceAnotherProcessLetsItGo) {
  int held[2];
  int go[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AM_FileLock lock(mPath);
    const char answer = lock.acquire() ? 'y' : 'n';
    if (::write(held[1], &answer, 1) != 1) ::_exit(2);
    ::close(go[1]);
    char c;
    while (::read(go[0], &c, 1) > 0) {
    }
    ::_exit(0);  // the lock dies with the process
  }
  ::close(go[0]);
  char answer = 0;
  ASSERT_EQ(::read(held[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  AM_FileLock waiting(mPath);
  EXPECT_FALSE(waiting.acquireWaiting(std::chrono::milliseconds(50)));
  ::close(go[1]);  // lets the holder end
  EXPECT_TRUE(waiting.acquireWaiting(std::chrono::seconds(20)));
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(held[0]);
  ::close(held[1]);

  // A lock file that cannot be made is no reason to wait.
  AM_FileLock missing(mDir / "missing" / "x.lock");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(missing.acquireWaiting(std::chrono::seconds(30)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace file_lock_test_cpp
