#pragma once
// Another process writing the preset library while a test's body runs, as a second instance or
// a scan in another host would: it inserts presets "Other 0", "Other 1", ... of a folder of its
// own, each in its own transaction, as fast as it can. The body starts once the first row is
// in; afterwards every row must be there, beside whatever the body wrote.
//
//   const std::string printed = trx_test::besideOtherLibraryWriter(
//       databasePath(), scratchFolder, writer, [&] { list->moveItems(...); });
//   EXPECT_EQ(printed, "");   // the other process failed nothing
//   EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 300);
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "RunCommand.h"

namespace trx_test {

struct OtherLibraryWriter {
  int rows = 200;
  std::string folder = "/Local/Other";  // the presets' path column
  std::string bank;                     // none when empty
  int tag = 0;                          // a tagMap row per preset when not 0
  bool bumpChangeCount = false;         // raise globals.dbcc with each row, as our writers do
};

template <class Body>
std::string besideOtherLibraryWriter(const std::filesystem::path& database,
                                     const std::filesystem::path& scratch,
                                     const OtherLibraryWriter& writer, Body&& body) {
  static const char* const kScript = R"py(
import sqlite3, sys, pathlib
database, flag, rows, folder, bank, tag, bump = sys.argv[1:8]
db = sqlite3.connect(database, timeout=10)
for i in range(int(rows)):
    cur = db.execute("INSERT INTO presets (name, format, path, last, bank) VALUES (?, 1, ?, 0, ?)",
                     ("Other %d" % i, folder, bank or None))
    if int(tag):
        db.execute("INSERT INTO tagMap (presetID, tagID) VALUES (?, ?)", (cur.lastrowid, int(tag)))
    if bump == "1":
        db.execute("UPDATE globals SET dbcc = dbcc + 1")
    db.commit()
    if i == 0: pathlib.Path(flag).touch()
)py";
  const std::filesystem::path flag = scratch / "other-writer-started";
  std::filesystem::remove(flag);
  std::string printed;
  std::thread other([&] {
    printed = runPython(kScript, {database.string(), flag.string(), std::to_string(writer.rows),
                                  writer.folder, writer.bank, std::to_string(writer.tag),
                                  writer.bumpChangeCount ? "1" : "0"})
                  .output;
  });
  for (int i = 0; i < 1000 && !std::filesystem::exists(flag); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(flag)) << "the other process did not start";
  body();
  other.join();
  return printed;
}

}  // namespace trx_test
