#pragma once
// Test support of the preset library: a folder with the sample tag list and NKS map, the two
// roots "Local" and "User", a library on "Trommelux_Presets.presetsdb" there, a listener that
// records what the library tells it, helpers that write preset files and read the database from
// outside, and a check run in a second process while another process holds the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_TimerLoop.h"
#include "InChildProcess.h"
#include "RunCommand.h"
#include "TagsTestSupport.h"

namespace trx_test {

// How long a test waits for the library to reach a state (a scan's end, a stored walk, a copied
// log): thousands of presets scanned under the sanitizers on a loaded machine have taken over
// 20 s. A state that is reached ends the wait at once.
inline constexpr std::chrono::seconds kLibraryWait{120};

// Records every call as a short text ("state 6", "presets", "folders true", ...).
class RecordingList : public AM_Presets::DatabaseUpdatesDelegate {
 public:
  std::vector<std::string> calls;
  AM_Presets::Database* lastDatabase = nullptr;

  void databaseStateChanged(AM_Presets::Database* db, int status, bool flag) override {
    record(db, "state " + std::to_string(status) + (flag ? " true" : ""));
  }
  void databasePresetsChanged(AM_Presets::Database* db) override { record(db, "presets"); }
  void databaseFolderContentsChanged(AM_Presets::Database* db) override { record(db, "contents"); }
  void databaseFoldersChanged(AM_Presets::Database* db, bool rebuild) override {
    record(db, rebuild ? "folders true" : "folders false");
  }
  void databaseTagsChanged(AM_Presets::Database* db) override { record(db, "tags"); }
  void databaseMetaFieldChanged(AM_Presets::Database* db, int field) override {
    record(db, "field " + std::to_string(field));
  }
  void databaseSearchesChanged(AM_Presets::Database* db) override { record(db, "searches"); }
  void databaseSearchUpdated(AM_Presets::Database* db) override { record(db, "search updated"); }
  void databaseClosing(AM_Presets::Database* db) override { record(db, "closing"); }
  void databaseContentInstalled(AM_Presets::Database* db) override { record(db, "installed"); }

  std::size_t count(const std::string& call) const {
    return std::size_t(std::count(calls.begin(), calls.end(), call));
  }

 protected:
  virtual void record(AM_Presets::Database* db, std::string call) {
    lastDatabase = db;
    calls.push_back(std::move(call));
  }
};

class LibraryTest : public TagsFolderTest {
 protected:
  LibraryTest() {
    write(tagList().filename(), kSampleTagList);
    write(nksMap().filename(), kSampleNksMap);
    std::filesystem::create_directories(local());
    std::filesystem::create_directories(user());
  }
  ~LibraryTest() override { closeLibrary(); }

  std::filesystem::path databasePath() const { return folder() / "Trommelux_Presets.presetsdb"; }
  std::filesystem::path local() const { return folder() / "Local"; }
  std::filesystem::path user() const { return folder() / "User"; }

  // Makes the library object with the two roots (no set-up).
  AM_Presets::Database::Impl& openLibrary() {
    closeLibrary();
    mLibrary = std::make_shared<AM_Presets::Database>(databasePath());
    mLibrary->addRoot("\\Local", local());
    mLibrary->addRoot("\\User", user());
    return mLibrary->impl();
  }
  // Makes and sets up the library; a full scan started by the set-up is run to its end.
  AM_Presets::Database::Impl& setUpLibrary(bool scanOnStartup = false) {
    AM_Presets::Database::Impl& library = openLibrary();
    library.setUp(tagList(), nksMap(), false, scanOnStartup, false);
    waitForScan();
    return library;
  }
  void closeLibrary() {
    if (mLibrary) mLibrary->impl().abortScanAndWait();
    mLibrary.reset();
  }
  // Closes the library and removes its database and both roots' contents.
  void startAfresh() {
    closeLibrary();
    std::filesystem::remove_all(local());
    std::filesystem::remove_all(user());
    std::filesystem::remove(databasePath());
    std::filesystem::create_directories(local());
    std::filesystem::create_directories(user());
  }
  AM_Presets::Database::Impl& library() { return mLibrary->impl(); }
  AM_Presets::Database* handle() { return mLibrary.get(); }

  // Ticks the library's timer until no scan runs and the ready status is published.
  void waitForScan() {
    const auto deadline = std::chrono::steady_clock::now() + kLibraryWait;
    while (std::chrono::steady_clock::now() < deadline) {
      library().onTimer();
      if (!library().scanRunning() && library().publishedStatus() == library().status() &&
          !library().hasScanThread())
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the scan did not end";
  }

  // A whole-product text preset with a meta comment.
  std::filesystem::path writePreset(const std::filesystem::path& file, const std::string& meta) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "/*@Meta\n\n"
                                          << meta << "\n*/\n#AM=Trommelux\n#cm=main\n";
    return file;
  }

  // What the SQLite shell prints for the SQL on the main database. It waits for locks as the
  // library's own connections do: the owner's scan may be writing.
  std::string mainShell(const std::string& sql) const {
    const AM_Platform::ChildResult result = AM_Platform::runChildProcess(
        {"sqlite3", "-batch", "-cmd", ".timeout 10000", databasePath().string(), sql});
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << sql;
    return result.output;
  }

  // Another process runs the Python script with the database and a flag file as its arguments;
  // the script touches the flag once it has begun writing. Waits for the flag and answers the
  // thread that waits for the process; join it before reading output.
  std::thread startOtherProcess(const std::string& script, std::string& output) const {
    const std::filesystem::path flag = folder() / "other-process-started";
    std::filesystem::remove(flag);
    std::thread process([script, flag, &output, database = databasePath()] {
      output = runPython(script, {database.string(), flag.string()}).output;
    });
    for (int i = 0; i < 1000 && !std::filesystem::exists(flag); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(flag)) << "the other process did not start";
    return process;
  }

  // One integer from the main database through a connection of its own.
  std::int64_t outside(const std::string& sql) const {
    const AM_Sqlite::Database db = AM_Sqlite::openDatabase(databasePath());
    AM_Sqlite::setBusyTimeout(db, 10000);
    return AM_Sqlite::queryInt64(db, sql.c_str());
  }
  void outsideExec(const std::string& sql) const {
    const AM_Sqlite::Database db = AM_Sqlite::openDatabase(databasePath());
    AM_Sqlite::setBusyTimeout(db, 10000);
    AM_Sqlite::exec(db, sql.c_str());
  }

  // For each way another process holds the library, it owns it (state 4) or replaces its rows
  // (state 5), sets the main database's scan flag as that holder leaves it and expects check(the
  // library a second process opens beside this one: both roots, set up, its status published) to
  // answer true in that process once the library tells that state. The flag is cleared after.
  template <class Check>
  void expectWhileAnotherProcessHolds(Check&& check) {
    const struct {
      int scanFlag;
      int status;
    } cases[] = {{0, AM_Presets::kStatusOtherOwner}, {1, AM_Presets::kStatusReplacing}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.status);
      outsideExec("UPDATE globals SET scan=" + std::to_string(c.scanFlag) + ";");
      EXPECT_EQ(runInChild([&] {
                  auto other = std::make_shared<AM_Presets::Database>(databasePath());
                  other->addRoot("\\Local", local());
                  other->addRoot("\\User", user());
                  other->impl().setUp(tagList(), nksMap(), false, false, false);
                  other->impl().publishStatus();
                  return other->impl().publishedStatus() == c.status && check(other);
                }),
                ChildOutcome::Passed);
    }
    outsideExec("UPDATE globals SET scan=0;");
  }

  // Inserts a preset row through the library and answers its ID.
  std::int64_t insertRow(const std::string& name, const std::string& folder,
                         const std::string& bank = "") {
    return library().insertPresetRow(name, 1, AM_Presets::widePath(folder), 1, "", "", "", bank,
                                     std::nullopt);
  }

  std::shared_ptr<AM_Presets::Database> mLibrary;
};

// The depth of a folder tree: the levels below the root of its deepest node.
inline int treeDepth(const PresetDirCacheNode& root) {
  int deepest = 0;
  std::vector<std::pair<const PresetDirCacheNode*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const PresetDirCacheNode& child : node->children) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace trx_test
