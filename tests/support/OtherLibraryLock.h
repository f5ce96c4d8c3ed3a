#pragma once
// Another process holding the preset library's write lock (an exclusive transaction) while a
// test's body runs, as a second host in the middle of a long write would: the body starts once
// the lock is held, and the lock goes only after the body has returned, however long the body
// waited for it.
//
//   const std::string printed = trx_test::besideOtherLibraryLock(
//       databasePath(), scratchFolder, [&] { EXPECT_FALSE(list->renamePreset(...)); });
//   EXPECT_EQ(printed, "released\n");   // the other process held the lock and let it go
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RunCommand.h"

namespace trx_test {

template <class Body>
std::string besideOtherLibraryLock(const std::filesystem::path& database,
                                   const std::filesystem::path& scratch, Body&& body) {
  // It lets go when the release file appears, or after a minute (a test that failed to make it).
  static const char* const kScript = R"py(
import sqlite3, sys, time, pathlib
database, held, release = sys.argv[1:4]
db = sqlite3.connect(database, timeout=10, isolation_level=None)
db.execute('BEGIN EXCLUSIVE')
pathlib.Path(held).touch()
deadline = time.monotonic() + 60
while not pathlib.Path(release).exists() and time.monotonic() < deadline:
    time.sleep(0.01)
db.execute('ROLLBACK')
print('released')
)py";
  const std::filesystem::path held = scratch / "other-lock-held";
  const std::filesystem::path release = scratch / "other-lock-release";
  std::filesystem::remove(held);
  std::filesystem::remove(release);
  std::string printed;
  std::thread other([&] {
    printed = runPython(kScript, {database.string(), held.string(), release.string()}).output;
  });
  for (int i = 0; i < 1000 && !std::filesystem::exists(held); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool locked = std::filesystem::exists(held);
  EXPECT_TRUE(locked) << "the other process did not take the lock";
  if (locked) body();
  std::ofstream(release).close();
  other.join();
  return printed;
}

}  // namespace trx_test
